/*
 * Thin helpers that treat a dock widget as a drawer. Each does nothing when given a null drawer.
 * The min and max width and offset helpers also skip a drawer with no content widget, and they act
 * on that content rather than on the dock itself.
 */
#include "gui/drawer.h"

#include <QDockWidget>
#include <QMainWindow>

namespace tolva::drawer {

void open(QDockWidget* drawer)
{
    if (drawer)
        drawer->show();
}

void close(QDockWidget* drawer)
{
    if (drawer)
        drawer->hide();
}

bool isOpen(const QDockWidget* drawer)
{
    // A drawer counts as open whenever it is not explicitly hidden; isHidden does not look at
    // whether its window is shown.
    return drawer && !drawer->isHidden();
}

void setMinContentWidth(QDockWidget* drawer, int width)
{
    if (drawer && drawer->widget())
        drawer->widget()->setMinimumWidth(width);
}

void setMaxContentWidth(QDockWidget* drawer, int width)
{
    if (drawer && drawer->widget())
        drawer->widget()->setMaximumWidth(width);
}

void setContentWidth(QDockWidget* drawer, int width)
{
    if (!drawer)
        return;
    // Inside a QMainWindow the window's dock layout decides the dock's size, so resizeDocks is
    // asked; outside one, the dock is resized directly.
    if (auto* window = qobject_cast<QMainWindow*>(drawer->parentWidget()))
        window->resizeDocks({drawer}, {width}, Qt::Horizontal);
    else
        drawer->resize(width, drawer->height());
}

void setOffsets(QDockWidget* drawer, int leading, int trailing)
{
    if (drawer && drawer->widget()) {
        // Only the top and bottom margins are replaced; left and right keep their current values.
        QMargins margins = drawer->widget()->contentsMargins();
        margins.setTop(leading);
        margins.setBottom(trailing);
        drawer->widget()->setContentsMargins(margins);
    }
}

}  // namespace tolva::drawer
