// Input the engine refuses to act on. A slot file or preference list can be
// edited by hand, and a wrong entry here could make a save remove a folder
// outside the backup tree, or copy the backup tree into itself.
#pragma once

#include <optional>
#include <string>

#include "core/base/reason.h"

namespace tolva {

// Why a slot backup folder name (made from slotKey) must not be used, or
// none when it is fine: empty, ".", "..", holding "/" or a NUL, starting
// with the engine's temporary prefix, or made from a key under 3 characters.
std::optional<Reason> refusalOfSlotFolder(const std::string& slotKey, const std::string& folderName);

// Why a listed item must not be copied, restored or removed, or none: not
// absolute, "." or ".." components, "/", the home folder or one of its
// ancestors, inside the backup folder or holding it. Checked by name and by
// identity (device and inode), so another spelling through a link is caught.
std::optional<Reason> refusalOfItem(const std::string& item, const std::string& homeFolder,
                                    const std::string& backupFolder);

// True when a part of path between slashes is "." or "..": such a path may
// name anything, whatever it starts with.
bool hasDotComponent(const std::string& path);

// "/a//b/" gives "/a/b"; relative paths keep no leading "/".
std::string normalizedPath(const std::string& path);

// True when path is folder or lies inside it; both normalized.
bool isSameOrBelow(const std::string& path, const std::string& folder);

}  // namespace tolva
