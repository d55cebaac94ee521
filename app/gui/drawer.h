// The drawer beside the window: a dock widget on the window's left side that
// only the program opens and closes.
#pragma once

class QDockWidget;

namespace tolva::drawer {

void open(QDockWidget* drawer);
void close(QDockWidget* drawer);
bool isOpen(const QDockWidget* drawer);
void setMinContentWidth(QDockWidget* drawer, int width);
void setMaxContentWidth(QDockWidget* drawer, int width);
void setContentWidth(QDockWidget* drawer, int width);
// Distances from the two ends of the side the drawer is attached to.
void setOffsets(QDockWidget* drawer, int leading, int trailing);

}  // namespace tolva::drawer
