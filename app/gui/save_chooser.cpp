#include "gui/save_chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/date_text.h"

namespace tolva {
namespace {

enum Column { Saved, Items, Size, Missing, ColumnCount };

QString slotTitle(const SlotEntry& entry)
{
    return SaveChooser::tr("Slot %1: %2").arg(entry.slot).arg(entry.name);
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

}  // namespace

SaveChooser::SaveChooser(QWidget* parent, SaveChoice choice) : QDialog(parent), choice_(std::move(choice))
{
    setWindowTitle(QStringLiteral("Tolva"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(tr("Restore an Earlier Save"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    if (choice_.slotChoosable) {
        auto* form = new QFormLayout;
        slots_ = new QComboBox(this);
        slots_->setObjectName(QStringLiteral("saveSlot"));
        slots_->setAccessibleName(tr("Slot"));
        for (const SlotEntry& entry : choice_.offered)
            slots_->addItem(slotTitle(entry), entry.slot);
        auto* label = new QLabel(tr("&Slot:"), this);
        label->setBuddy(slots_);
        form->addRow(label, slots_);
        layout->addLayout(form);
    } else {
        for (const SlotEntry& entry : choice_.offered)
            if (entry.slot == choice_.slot)
                layout->addWidget(new QLabel(slotTitle(entry), this));
    }

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("saveList"));
    table_->setAccessibleName(tr("Saves of the slot, newest first"));
    table_->setHorizontalHeaderLabels({tr("Saved"), tr("Items"), tr("Size"), tr("Missing at that save")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);  // Tab goes on to the buttons
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(600, 220);
    layout->addWidget(table_);

    empty_ = new QLabel(tr("This slot has no save yet."), this);
    layout->addWidget(empty_);

    auto* buttons = new QDialogButtonBox(this);
    restore_ = buttons->addButton(tr("&Restore"), QDialogButtonBox::AcceptRole);
    restore_->setObjectName(QStringLiteral("restoreSaveButton"));
    restore_->setAccessibleName(tr("Restore the selected save"));
    restore_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_, &QTableWidget::doubleClicked, this, [this] {
        if (restore_->isEnabled())
            accept();
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { restore_->setEnabled(!table_->selectionModel()->selectedRows().isEmpty()); });
    layout->addWidget(buttons);

    if (slots_) {
        slots_->setCurrentIndex(std::max(0, slots_->findData(choice_.slot)));
        connect(slots_, &QComboBox::currentIndexChanged, this,
                [this](int index) { showSlot(slots_->itemData(index).toInt()); });
    }
    showSlot(choice_.slot);
    table_->setFocus();
}

std::optional<ChosenSave> SaveChooser::chosen() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.front().row() >= int(saves_.size()))
        return std::nullopt;
    return ChosenSave{slot_, saves_[rows.front().row()].path};
}

void SaveChooser::showSlot(int slot)
{
    slot_ = slot;
    saves_ = choice_.savesOf ? choice_.savesOf(slot) : std::vector<SaveListing>{};
    table_->clearContents();
    table_->setRowCount(int(saves_.size()));
    for (int row = 0; row < int(saves_.size()); ++row)
        fillRow(row, saves_[row]);
    table_->resizeColumnsToContents();
    empty_->setVisible(saves_.empty());
    restore_->setEnabled(false);
    if (!saves_.empty())
        table_->selectRow(0);
}

void SaveChooser::fillRow(int row, const SaveListing& save)
{
    const QLocale locale;
    QString when = shownDate(save.time);
    if (save.path.empty())
        when += tr(" (latest)");
    QTableWidgetItem* whenCell = cell(when);
    if (save.beingChecked) {
        whenCell->setText(when + tr(" (being checked)"));
        whenCell->setToolTip(tr("Tolva is still reading this save's copies to record what they hold. "
                                "Until it has, the save is not called intact and its files are not restored."));
    }
    table_->setItem(row, Saved, whenCell);
    table_->setItem(row, Items, cell(locale.toString(qulonglong(save.itemCount)), Qt::AlignRight | Qt::AlignVCenter));
    table_->setItem(row, Size, cell(locale.formattedDataSize(qint64(save.bytes)), Qt::AlignRight | Qt::AlignVCenter));

    QString missing;
    QString tip;
    if (!save.problem.isEmpty()) {
        missing = tip = save.problem;
    } else if (!save.recorded) {
        missing = tr("Not recorded");
        tip = tr("This save was made before Tolva recorded what each save holds.");
    } else if (save.missingItems.isEmpty()) {
        missing = tr("None");
    } else {
        QStringList names;
        for (const QString& item : save.missingItems)
            names << QFileInfo(item).fileName();
        missing = names.join(QStringLiteral(", "));
        tip = save.missingItems.join(QLatin1Char('\n'));
    }
    QTableWidgetItem* missingCell = cell(missing);
    missingCell->setToolTip(tip);
    table_->setItem(row, Missing, missingCell);
}

}  // namespace tolva
