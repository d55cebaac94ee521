// Tolva's own icon: the icon theme's "org.tolva.Tolva" where one is
// installed, else the copy built into the program.
#pragma once

#include <QIcon>

namespace tolva {

QIcon applicationIcon();

}  // namespace tolva
