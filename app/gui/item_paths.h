// Where the file choosers start (what they give is checked by storablePath).
#pragma once

#include <QString>

namespace tolva {

// Where the application chooser starts: the system's applications folder.
QString applicationsFolder();

// Where the settings chooser starts: Library/Preferences in the home
// folder, else the home folder itself, where the dotfiles are.
QString preferencesFolder();

}  // namespace tolva
