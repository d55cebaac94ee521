// What the program says of itself: its version and its desktop id, the one
// place the window, the command line and the About box take them from.
#pragma once

#include <QString>

namespace tolva {

// The reverse-DNS id of the desktop entry, the icon and the metainfo.
inline constexpr char kApplicationId[] = "org.tolva.Tolva";

// The version as CMake's project() gives it.
QString applicationVersion();

}  // namespace tolva
