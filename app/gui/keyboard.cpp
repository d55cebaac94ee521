#include "gui/keyboard.h"

#include <QAbstractButton>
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

}  // namespace

void clickOnReturn(QAbstractButton* button)
{
    static ReturnClicks* filter = new ReturnClicks;
    if (button)
        button->installEventFilter(filter);
}

}  // namespace tolva
