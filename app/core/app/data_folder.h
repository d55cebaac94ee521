// Where the application lives and where it keeps its files: the data folder
// (the configuration files, the backup folder, the lock and the history).
#pragma once

#include <string>

#include "core/base/error.h"

namespace tolva {

// Whose the data folder is, which says how it can be moved elsewhere.
enum class DataFolderKind {
    Portable,  // the folder holding the ".app" folder: moving the application moves it
    Own,       // --data-dir's, or the user's data folder: Tolva's own, made when missing
};

struct DataFolderPlace {
    std::string path;
    DataFolderKind kind = DataFolderKind::Own;
};

// The path of the executable running now.
std::string runningExecutablePath();

// Where the data folder of the executable at that path is: the one
// overrideDataFolder set (--data-dir); else, portable, the folder holding the
// nearest ".app" folder the executable sits in; else (installed) the user's
// data folder, $XDG_DATA_HOME/Tolva. Nothing is made here.
DataFolderPlace locateDataFolder(const std::string& executablePath);

// That folder's path, made when it is Tolva's own and missing; an error
// naming it when it cannot be.
Result<std::string> dataFolder(const std::string& executablePath);

// Makes the data folder the one at `path`, an absolute path (--data-dir);
// empty restores the rules above.
void overrideDataFolder(const std::string& path);

// The user's home folder.
std::string homeDirectory();

}  // namespace tolva
