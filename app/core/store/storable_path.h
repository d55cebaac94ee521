// Which paths the store can keep: the window's choosers and the command line
// take a path only when its bytes are what the user named and the list file
// can carry them.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tolva {

// A path as bytes, or none when Qt could not give its name exactly or an
// XML property list could not keep it.
std::optional<std::string> storablePath(const QString& path);

}  // namespace tolva
