// Where the application lives: its bundle and the install folder beside it.
#pragma once

#include <string>

namespace tolva {

// The nearest ancestor folder of `executablePath` whose name ends in ".app",
// else the executable's own folder.
std::string bundlePathFor(const std::string& executablePath);

// The running application's bundle path, or the one a test set.
std::string bundlePath();

// The folder that holds the bundle: the configuration files and the backup
// folder lie in it.
std::string installFolder();

// For tests only: make bundlePath() answer `path` (empty restores the real one).
void overrideBundlePath(const std::string& path);

// The user's home folder.
std::string homeDirectory();

}  // namespace tolva
