#include "gui/input_discarder.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace tolva {

InputDiscarder::InputDiscarder(QWidget* window) : window_(window)
{
    qApp->installEventFilter(this);
}

InputDiscarder::~InputDiscarder()
{
    qApp->removeEventFilter(this);
}

bool InputDiscarder::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    case QEvent::Close:
        // The window manager's close button, or a close of the main window.
        if (event->spontaneous() || (window_ && (receiver == window_ || receiver == window_->windowHandle()))) {
            event->ignore();
            return true;
        }
        return false;
    default:
        // Mouse, key, wheel, touch, tablet and context menu events.
        return event->isInputEvent();
    }
}

}  // namespace tolva
