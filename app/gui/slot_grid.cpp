/*
 * Builds one tab's grid of slot cells (button, name field, status label) under a hint label, four
 * to a row, and fills the cells from an item model's first twelve rows. setMode builds the widgets
 * once, and setModel then connects the model so that dataChanged and modelReset rewrite only the
 * affected rows through showRows. Button presses go through the QButtonGroup, whose ids are the
 * slot numbers, out as slotClicked. Arrow keys reach the event filter on each button and move the
 * focus among the buttons. On the tabs other than Configure, a name too long for its read-only
 * field is drawn shortened, with the whole name in its tool tip.
 */
#include "gui/slot_grid.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/keyboard.h"
#include "gui/slot_list_model.h"

namespace tolva {
namespace {

// Cells per row: also the step of the Up and Down keys in eventFilter and the span of the hint
// label.
constexpr int kColumns = 4;

struct ModeNames {
    const char* suffix;  // of object names
    QString buttonName;  // the buttons' accessible names, "%1" the slot's number
};

// Configure leaves the switch for the shared return, so its buttons and fields get no suffix in
// their object names.
ModeNames namesOf(SlotGrid::Mode mode)
{
    switch (mode) {
    case SlotGrid::Mode::Save: return {"save", SlotGrid::tr("Save slot %1")};
    case SlotGrid::Mode::Restore: return {"restore", SlotGrid::tr("Restore slot %1")};
    case SlotGrid::Mode::Delete: return {"delete", SlotGrid::tr("Delete slot %1")};
    case SlotGrid::Mode::Configure: break;
    }
    return {"", SlotGrid::tr("Configure slot %1")};
}

// A slot's name where it is read only: a name longer than the field shows
// its beginning and "…", the whole name in its tool tip, unless the field
// has the focus (a click), where the user selects and copies the text.
class NameField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Only read-only fields are touched; a name that now fits clears the tool tip, so a name that
    // got shorter loses its old tip.
    void showWholeNameInToolTip()
    {
        if (isReadOnly())
            setToolTip(fits() ? QString() : text());
    }

protected:
    // Draws the panel and the shortened text only for a read-only, unfocused field whose text is
    // too wide; otherwise QLineEdit paints the whole text, which can then be selected and
    // scrolled.
    void paintEvent(QPaintEvent* event) override
    {
        if (!isReadOnly() || hasFocus() || fits()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionFrame option;
        initStyleOption(&option);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        painter.setPen(palette().color(QPalette::Text));
        const QRect area = textArea();
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    // A new width can change whether the name fits, so the tool tip is worked out again; text
    // changes come through the textChanged connection made in setMode.
    void resizeEvent(QResizeEvent* event) override
    {
        QLineEdit::resizeEvent(event);
        showWholeNameInToolTip();
    }
    // A new font changes the text's width, and with it whether the name fits.
    void changeEvent(QEvent* event) override
    {
        QLineEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            showWholeNameInToolTip();
    }

private:
    // Where QLineEdit draws its text: inside the frame, less its margins.
    QRect textArea() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        constexpr int kLineEditMargin = 2;  // QLineEdit's own, on either side
        return style()
            ->subElementRect(QStyle::SE_LineEditContents, &option, this)
            .marginsRemoved(textMargins())
            .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    }
    // Compares the text's width in pixels with the text area: a name 120 px wide in an area 110 px
    // wide does not fit and is drawn shortened.
    bool fits() const { return fontMetrics().horizontalAdvance(text()) <= textArea().width(); }
};

}  // namespace

// The group is a child of the grid; the id that idClicked carries is the one given in addButton,
// the slot number from 1 to 12.
SlotGrid::SlotGrid(QWidget* parent) : QWidget(parent), buttons_(new QButtonGroup(this))
{
    connect(buttons_, &QButtonGroup::idClicked, this, &SlotGrid::slotClicked);
}

void SlotGrid::setMode(Mode mode)
{
    // The first call installs the grid layout on this widget, so every later call returns here and
    // mode_ stays as the first call set it.
    if (layout())
        return;
    mode_ = mode;
    const ModeNames names = namesOf(mode);
    const QString suffix = QString::fromLatin1(names.suffix);
    const bool editable = mode == Mode::Configure;
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    // Above the slots, shown only while there is something to say.
    hint_ = new QLabel(this);
    // The hint and the cells get "configure" on the Configure tab, where the buttons and name
    // fields get no suffix at all.
    hint_->setObjectName(QStringLiteral("hint") + (editable ? QStringLiteral("configure") : suffix));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMargin(12);
    hint_->setAccessibleName(tr("Where to begin"));
    hint_->hide();
    // The hint takes row 0 across every column, so the slots begin at row 1.
    grid->addWidget(hint_, 0, 0, 1, kColumns);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        // Two digits with a leading zero: slot 3 gives "03", hence object names such as
        // "btn03save".
        const QString number = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("slot") + number + (editable ? QStringLiteral("configure") : suffix));
        auto* column = new QVBoxLayout(cell);
        column->setSpacing(4);
        column->setContentsMargins(0, 0, 0, 0);

        auto* button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("btn") + number + suffix);
        button->setText(QString::number(slot));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(48, 48));
        button->setMinimumSize(96, 84);
        button->setAccessibleName(names.buttonName.arg(slot));
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        clickOnReturn(button);
        // The id is the slot number, which slotClicked, eventFilter and button() all rely on.
        buttons_->addButton(button, slot);
        column->addWidget(button, 0, Qt::AlignHCenter);

        auto* field = new NameField(tr("Unassigned"), cell);
        field->setObjectName(QStringLiteral("txt") + number + suffix);
        field->setAlignment(Qt::AlignCenter);
        field->setAccessibleName(tr("Name of slot %1").arg(slot));
        if (editable) {
            // Shown while the field is empty.
            field->setPlaceholderText(QString::number(slot - 1));
            // editingFinished comes on Return or on losing the focus; the lambda reads the field's
            // text at that moment.
            connect(field, &QLineEdit::editingFinished, this,
                    [this, slot, field] { emit nameEdited(slot, field->text()); });
        } else {
            field->setReadOnly(true);
            field->setFrame(false);
            // Read, not edited: a click may select it to copy, Tab passes it by.
            field->setFocusPolicy(Qt::ClickFocus);
            connect(field, &QLineEdit::textChanged, field, &NameField::showWholeNameInToolTip);
        }
        // Arrays are indexed from 0: slot 1 is at index 0.
        names_[slot - 1] = field;
        column->addWidget(field);

        auto* status = new QLabel(cell);
        status->setObjectName(QStringLiteral("status") + number + suffix);
        status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // One phrase a line ("Saved 3 minutes ago"), never broken inside:
        // the column is as wide as its longest phrase.
        status->setWordWrap(false);
        status->setForegroundRole(QPalette::PlaceholderText);
        QFont small = status->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        status->setFont(small);
        // Room for its lines from the start, so that the grid does not move
        // when the statuses arrive.
        status->setMinimumHeight(QFontMetrics(small).lineSpacing() * (mode == Mode::Restore ? 2 : 1));
        status->setAccessibleName(tr("Status of slot %1").arg(slot));
        statuses_[slot - 1] = status;
        column->addWidget(status);
        // Slot 5 goes to row 1 + 4 / 4 = 2, column 4 % 4 = 0, the start of the second row of
        // slots.
        grid->addWidget(cell, 1 + (slot - 1) / kColumns, (slot - 1) % kColumns);
    }
}

void SlotGrid::showHint(const QString& text)
{
    // Before setMode there is no hint label, and the text is dropped.
    if (!hint_)
        return;
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
}

QLabel* SlotGrid::statusLine(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? statuses_[slot - 1] : nullptr;
}

// On the Configure tab each button is followed by its name field; on the other tabs the list holds
// the buttons alone.
QWidgetList SlotGrid::focusOrder() const
{
    QWidgetList order;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        order << button(slot);
        if (mode_ == Mode::Configure)
            order << nameField(slot);
    }
    return order;
}

bool SlotGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* pressed = qobject_cast<QToolButton*>(watched);
    // Only key presses on the slot buttons are handled here; everything else goes to the base
    // filter.
    if (!pressed || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key held with any modifier but the keypad one goes on to the button, so shortcuts are left
    // alone.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // In a right-to-left layout the columns run the other way, so Left and Right swap their steps.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left: step = mirrored ? 1 : -1; break;
    case Qt::Key_Right: step = mirrored ? -1 : 1; break;
    case Qt::Key_Up: step = -kColumns; break;
    case Qt::Key_Down: step = kColumns; break;
    default: return false;
    }
    // At an edge of the grid the focus stays where it is.
    const int target = buttons_->id(pressed) + step;
    if (target >= 1 && target <= kSlotCount)
        focusSlot(target);
    return true;
}

void SlotGrid::focusSlot(int slot)
{
    QToolButton* target = button(slot);
    target->setFocus(Qt::TabFocusReason);
    // The grid scrolls when the window is too small for it.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            area->ensureWidgetVisible(target);
            break;
        }
    }
}

void SlotGrid::setModel(QAbstractItemModel* model)
{
    // Drops every connection from the old model to this grid, the two lambdas included, since this
    // is their context.
    if (model_)
        model_->disconnect(this);
    model_ = model;
    // With no model the cells keep whatever they last showed.
    if (!model)
        return;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                showRows(topLeft.row(), bottomRight.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { showRows(0, kSlotCount - 1); });
    // Fills every cell at once, without waiting for the model's first change.
    showRows(0, kSlotCount - 1);
}

QToolButton* SlotGrid::button(int slot) const
{
    // An id the group does not hold gives a null button, so a slot outside 1 to 12, or any slot
    // before setMode, gives nullptr.
    return qobject_cast<QToolButton*>(buttons_->button(slot));
}

QLineEdit* SlotGrid::nameField(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? names_[slot - 1] : nullptr;
}

void SlotGrid::showRows(int first, int last)
{
    // Clamps the rows to 0..11, so a change reported for rows beyond the twelfth slot is ignored.
    for (int row = std::max(first, 0); row <= std::min(last, kSlotCount - 1); ++row) {
        QToolButton* slotButton = button(row + 1);
        // Before setMode there are no buttons, and the rows are skipped.
        if (!slotButton || !model_)
            continue;
        const QModelIndex index = model_->index(row, 0);
        slotButton->setIcon(index.data(Qt::DecorationRole).value<QIcon>());
        slotButton->setToolTip(index.data(Qt::ToolTipRole).toString());
        names_[row]->setText(index.data(Qt::DisplayRole).toString());
        QStringList status{index.data(SlotListModel::SavedRole).toString()};
        if (mode_ == Mode::Restore)
            status << index.data(SlotListModel::ChangesRole).toString();
        // Empty parts are dropped: with no status both roles are empty and the label is cleared,
        // with no blank line left behind.
        status.removeAll(QString());
        statuses_[row]->setText(status.join(QLatin1Char('\n')));
        statuses_[row]->setToolTip(index.data(SlotListModel::StatusDetailsRole).toString());
        // Screen readers get the same lines joined by ", ", such as "Saved 3 days ago, 2 files
        // changed since".
        slotButton->setAccessibleDescription(status.join(QStringLiteral(", ")));
    }
}

QSize SlotScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    // The frame is counted once on each side: a frame width of 1 adds 2 pixels to the width and to
    // the height.
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

}  // namespace tolva
