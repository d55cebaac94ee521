// The desktop's Trash, where Reset All Buttons puts the backup tree so that
// it can still be taken back. The move is QFile::moveToTrash; this predicts
// first, without changing anything, whether that move can succeed here.
#pragma once

#include <optional>
#include <string>

#include "core/base/error.h"

namespace tolva {

// The Trash folder QFile::moveToTrash would move path into (made if need
// be), or none when it could not move it: nothing at path, no Trash folder
// that exists or can be made, a Trash on another file system than path, or
// a folder that cannot be written on the way.
//
// The Trash of a path on the home folder's file system is the home Trash,
// $XDG_DATA_HOME/Trash (~/.local/share/Trash). Elsewhere it is the file
// system's own $topdir/.Trash/$uid, when $topdir/.Trash is a sticky folder
// and not a link, else $topdir/.Trash-$uid, else the home Trash.
std::optional<std::string> trashFolderFor(const std::string& path);
inline bool canMoveToTrash(const std::string& path)
{
    return trashFolderFor(path).has_value();
}

// Moves path into the Trash, as a file manager would, and answers where it
// is now: <trash>/files/<name>, its record in <trash>/info/<name>.trashinfo.
// Tried only when trashFolderFor finds a Trash: where it finds none, Qt 6.4
// would take the current folder for one. The home Trash's $XDG_DATA_HOME is
// made first when it is not there (with its parents, mode 0700).
Result<std::string> moveToTrash(const std::string& path);

}  // namespace tolva
