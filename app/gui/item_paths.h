// Where the file choosers start, and which chosen paths can be stored.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tolva {

// Where the application chooser starts: the system's applications folder.
QString applicationsFolder();

// Where the settings chooser starts: Library/Preferences in the home
// folder, else the home folder itself, where the dotfiles are.
QString preferencesFolder();

// A path as bytes, or none when Qt could not give its name exactly or an
// XML property list could not keep it.
std::optional<std::string> storablePath(const QString& path);

}  // namespace tolva
