// The text of known_settings_locations.json, compiled in by the build (see
// app/core/CMakeLists.txt).
#pragma once

#include <string_view>

namespace tolva {

std::string_view knownSettingsLocationsText();

}  // namespace tolva
