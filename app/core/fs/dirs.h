// Making the folder a copy needs: find the deepest part of the path that
// exists, then make each missing level below it, top down.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fd.h"

namespace tolva {

// Folders below the backup folder are made and entered one level at a time
// without following a link: a link planted in the backup tree must not lead
// what Tolva writes elsewhere. root itself may be a link (a backup tree kept
// on another disk). path must lie below root, with no "." or ".." part.

// The folder at path, opened, root and each missing level below it made first.
// ELOOP or ENOTDIR naming the part that is a link or no folder; nothing is
// made below it.
Result<UniqueFd> makeRealFolders(const std::string& root, const std::string& path);
// The folder at path, opened the same way; nothing is made.
Result<UniqueFd> openRealFolders(const std::string& root, const std::string& path);
// Succeeds when each part of path below root that exists is a real folder;
// the parts missing do not matter. path may be root itself.
Result<void> realFoldersBelow(const std::string& root, const std::string& path);

// False when a missing level could not be made, else true. An existing
// folder, writable or not, and an existing plain file are left as they are.
bool createWritableDirectory(const std::string& path);

// The deepest member of path's chain (path, its parent, ...) that exists;
// the empty string when none of a relative path exists; none for none.
std::optional<std::string> existingPath(const std::optional<std::string>& path);

// The components leading from fromDir down to path, top first; empty when
// either is none, when they are equal, or when fromDir is not in path's chain.
std::vector<std::string> directoriesToAdd(const std::optional<std::string>& path,
                                          const std::optional<std::string>& fromDir);

// True when a folder stands at path at the end: there already, or made now.
bool ensureDirectory(const std::string& path);

}  // namespace tolva
