#include "gui/keyboard.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace tolva {
namespace {

class ReturnClicks : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->animateClick();
        return true;
    }
};

class ShiftF10Menus : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier || !widget)
            return false;
        const QPoint center = widget->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, center, widget->mapToGlobal(center));
        QCoreApplication::sendEvent(widget, &menu);
        return true;
    }
};

}  // namespace

void contextMenuOnShiftF10(QWidget* widget)
{
    static ShiftF10Menus* filter = new ShiftF10Menus;
    if (widget)
        widget->installEventFilter(filter);
}

void clickOnReturn(QAbstractButton* button)
{
    static ReturnClicks* filter = new ReturnClicks;
    if (button)
        button->installEventFilter(filter);
}

}  // namespace tolva
