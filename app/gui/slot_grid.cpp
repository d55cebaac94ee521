#include "gui/slot_grid.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/keyboard.h"
#include "gui/slot_list_model.h"

namespace tolva {
namespace {

constexpr int kColumns = 4;

struct ModeNames {
    const char* suffix;   // of object names
    QString buttonName;  // the buttons' accessible names, "%1" the slot's number
};

ModeNames namesOf(SlotGrid::Mode mode)
{
    switch (mode) {
    case SlotGrid::Mode::Save:
        return {"save", SlotGrid::tr("Save slot %1")};
    case SlotGrid::Mode::Restore:
        return {"restore", SlotGrid::tr("Restore slot %1")};
    case SlotGrid::Mode::Delete:
        return {"delete", SlotGrid::tr("Delete slot %1")};
    case SlotGrid::Mode::Configure:
        break;
    }
    return {"", SlotGrid::tr("Configure slot %1")};
}

}  // namespace

SlotGrid::SlotGrid(QWidget* parent) : QWidget(parent), buttons_(new QButtonGroup(this))
{
    connect(buttons_, &QButtonGroup::idClicked, this, &SlotGrid::slotClicked);
}

void SlotGrid::setMode(Mode mode)
{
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
    hint_->setObjectName(QStringLiteral("hint") + (editable ? QStringLiteral("configure") : suffix));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFrameShape(QFrame::StyledPanel);
    hint_->setMargin(12);
    hint_->setAccessibleName(tr("Where to begin"));
    hint_->hide();
    grid->addWidget(hint_, 0, 0, 1, kColumns);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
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
        clickOnReturn(button);
        buttons_->addButton(button, slot);
        column->addWidget(button, 0, Qt::AlignHCenter);

        auto* field = new QLineEdit(tr("Unassigned"), cell);
        field->setObjectName(QStringLiteral("txt") + number + suffix);
        field->setAlignment(Qt::AlignCenter);
        field->setAccessibleName(tr("Name of slot %1").arg(slot));
        if (editable) {
            // Shown while the field is empty.
            field->setPlaceholderText(QString::number(slot - 1));
            connect(field, &QLineEdit::editingFinished, this, [this, slot, field] { emit nameEdited(slot, field->text()); });
        } else {
            field->setReadOnly(true);
            field->setFrame(false);
        }
        names_[slot - 1] = field;
        column->addWidget(field);

        auto* status = new QLabel(cell);
        status->setObjectName(QStringLiteral("status") + number + suffix);
        status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        status->setWordWrap(true);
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
        grid->addWidget(cell, 1 + (slot - 1) / kColumns, (slot - 1) % kColumns);
    }
}

void SlotGrid::showHint(const QString& text)
{
    if (!hint_)
        return;
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
}

QLabel* SlotGrid::statusLine(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? statuses_[slot - 1] : nullptr;
}

QWidgetList SlotGrid::focusOrder() const
{
    QWidgetList order;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        order << button(slot) << nameField(slot);
    return order;
}

void SlotGrid::setModel(QAbstractItemModel* model)
{
    if (model_)
        model_->disconnect(this);
    model_ = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                showRows(topLeft.row(), bottomRight.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { showRows(0, kSlotCount - 1); });
    showRows(0, kSlotCount - 1);
}

QToolButton* SlotGrid::button(int slot) const
{
    return qobject_cast<QToolButton*>(buttons_->button(slot));
}

QLineEdit* SlotGrid::nameField(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? names_[slot - 1] : nullptr;
}

void SlotGrid::showRows(int first, int last)
{
    for (int row = std::max(first, 0); row <= std::min(last, kSlotCount - 1); ++row) {
        QToolButton* slotButton = button(row + 1);
        if (!slotButton || !model_)
            continue;
        const QModelIndex index = model_->index(row, 0);
        slotButton->setIcon(index.data(Qt::DecorationRole).value<QIcon>());
        slotButton->setToolTip(index.data(Qt::ToolTipRole).toString());
        names_[row]->setText(index.data(Qt::DisplayRole).toString());
        QStringList status{index.data(SlotListModel::SavedRole).toString()};
        if (mode_ == Mode::Restore)
            status << index.data(SlotListModel::ChangesRole).toString();
        status.removeAll(QString());
        statuses_[row]->setText(status.join(QLatin1Char('\n')));
        statuses_[row]->setToolTip(index.data(SlotListModel::StatusDetailsRole).toString());
        slotButton->setAccessibleDescription(status.join(QStringLiteral(", ")));
    }
}

}  // namespace tolva
