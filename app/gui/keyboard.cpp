/*
 * Lets buttons take Return or Enter and widgets take Shift+F10 through one shared event filter.
 * Both install functions put the same static filter on the widget they are given; it acts only on
 * key presses and returns true only when it handled the key, so every other event reaches the
 * widget.
 */
#include "gui/keyboard.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace tolva {
namespace {

// Return or Enter presses an enabled button; Shift+F10 asks a widget for its
// context menu. One filter serves both, installed where each is wanted.
class KeyboardUse : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)
            return openContextMenu(qobject_cast<QWidget*>(watched));
        // Only Return or Enter with no modifier but Keypad: keypad Enter counts, Ctrl+Return does
        // not.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier))
            return click(qobject_cast<QAbstractButton*>(watched));
        return false;
    }

private:
    static bool click(QAbstractButton* button)
    {
        // A watched object that is no button, or a disabled one, lets the key through.
        if (!button || !button->isEnabled())
            return false;
        button->animateClick();
        return true;
    }

    static bool openContextMenu(QWidget* widget)
    {
        if (!widget)
            return false;
        const QPoint center = widget->rect().center();
        // A keyboard context-menu event at the widget's center, sent at once so that the widget
        // opens its own menu.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, center, widget->mapToGlobal(center));
        QCoreApplication::sendEvent(widget, &menu);
        return true;
    }
};

KeyboardUse* keyboardUse()
{
    // Made on the first call and shared by every widget both functions install it on.
    static KeyboardUse* filter = new KeyboardUse;
    return filter;
}

}  // namespace

void clickOnReturn(QAbstractButton* button)
{
    if (button)
        button->installEventFilter(keyboardUse());
}

void contextMenuOnShiftF10(QWidget* widget)
{
    if (widget)
        widget->installEventFilter(keyboardUse());
}

}  // namespace tolva
