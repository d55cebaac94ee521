// Where the application lives and where it keeps its files: the data folder
// (the configuration files, the backup folder, the lock and the history).
#pragma once

#include <optional>
#include <string>

#include "core/base/error.h"

namespace tolva {

// The nearest ancestor folder of `executablePath` whose name ends in ".app",
// else the executable's own folder.
std::string bundlePathFor(const std::string& executablePath);
// The nearest ancestor folder of `executablePath` whose name ends in ".app",
// or none.
std::optional<std::string> appFolderOf(const std::string& executablePath);

// The running application's bundle path, or the one a test set.
std::string bundlePath();

// The data folder for an executable at that path: portable, the folder
// holding the ".app" folder it sits in; installed (no ".app" folder), the
// user's data folder, $XDG_DATA_HOME/Tolva.
std::string dataFolderFor(const std::string& executablePath);

// Where the data folder is: the one overrideDataFolder set (--data-dir), else
// the one for the bundle a test set, else dataFolderFor the running
// executable. Nothing is made here.
std::string installFolder();

// Whether the data folder is the one beside a ".app" folder (moving the
// application moves where its files go) rather than --data-dir's or the user's.
bool dataFolderIsPortable();

// installFolder(), made when it is Tolva's own (the override,
// $XDG_DATA_HOME/Tolva) and missing; an error naming it when it cannot be.
Result<std::string> dataFolder();

// Makes installFolder() answer `path`, an absolute path (--data-dir); empty
// restores the rules above.
void overrideDataFolder(const std::string& path);

// For tests only: make bundlePath() answer `path` (empty restores the real one).
void overrideBundlePath(const std::string& path);

// The user's home folder.
std::string homeDirectory();

}  // namespace tolva
