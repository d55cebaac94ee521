/*
 * Builds the import preview dialog from an ImportPreview: a form of where the export came from, a
 * tree with a top-level row per exported slot and a child row per item, optional lists of
 * rewritten and refused paths, and Import and Cancel buttons. Import is enabled and made the
 * default only when preview.saves is above zero. fitToTable runs last in the constructor, once
 * every row exists, because it sizes the columns and the dialog from the row texts.
 */
#include "gui/import_preview.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tolva {
namespace {

// The tree's column order; ColumnCount sets the column count and sizes fitToTable's width array.
enum Column { SlotColumn, SavesColumn, LatestColumn, SizeColumn, LandingColumn, ColumnCount };

// A label a screen reader reads whole, the field's name with its value.
QLabel* valueLabel(const QString& field, const QString& value, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The field and value joined by a space: "Machine:" with "desk" reads "Machine: desk".
    label->setAccessibleName(QStringLiteral("%1 %2").arg(field, value));
    return label;
}

// A short list under its heading, both left out when there is nothing to list.
QListWidget* addList(QVBoxLayout* layout, const QString& heading, const QString& name, const QStringList& lines,
                     QWidget* parent)
{
    // Returns nullptr and adds neither heading nor list when there are no lines; the constructor
    // ignores the result.
    if (lines.isEmpty())
        return nullptr;
    auto* label = new QLabel(heading, parent);
    label->setWordWrap(true);
    auto* list = new QListWidget(parent);
    list->addItems(lines);
    list->setAccessibleName(name);
    label->setBuddy(list);
    // A few lines show; more scroll.
    const int rows = int(std::min<qsizetype>(lines.size(), 4));
    list->setFixedHeight(rows * list->sizeHintForRow(0) + 2 * list->frameWidth() + 4);
    layout->addWidget(label);
    layout->addWidget(list);
    return list;
}

QString itemLanding(const ImportPreviewItem& item)
{
    // The refusal comes first, then outside the home, then the path here.
    if (!item.refusal.isEmpty())
        return QCoreApplication::translate("tolva::ImportPreviewDialog", "Left out: %1").arg(item.refusal);
    if (item.outsideHome)
        return QCoreApplication::translate("tolva::ImportPreviewDialog", "The same path (outside the home)");
    return item.here;
}

}  // namespace

ImportPreviewDialog::ImportPreviewDialog(const ImportPreview& preview, QWidget* parent)
    : QDialog(parent), slots_(new QTreeWidget(this))
{
    setWindowTitle(tr("Import Slots"));

    auto* source = new QFormLayout;
    source->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const std::pair<QString, QString> fields[] = {{tr("File:"), preview.file},
                                                  {tr("Machine:"), preview.machine},
                                                  {tr("User:"), preview.user},
                                                  {tr("Home:"), preview.home},
                                                  {tr("Exported:"), preview.date}};
    for (const auto& [field, value] : fields)
        source->addRow(field, valueLabel(field, value, this));

    auto* heading = new QLabel(tr("&Slots in the file, and where they land here:"), this);
    heading->setBuddy(slots_);
    slots_->setAccessibleName(tr("Slots in the file"));
    slots_->setColumnCount(ColumnCount);
    slots_->setHeaderLabels({tr("Slot"), tr("Saves"), tr("Latest save"), tr("Size"), tr("Lands in")});
    slots_->setRootIsDecorated(true);
    slots_->setUniformRowHeights(true);
    slots_->setSelectionMode(QAbstractItemView::SingleSelection);
    slots_->setAllColumnsShowFocus(true);
    slots_->header()->setStretchLastSection(true);
    for (const ImportPreviewSlot& slot : preview.exportedSlots) {
        // The application is added in parentheses only when it is set and differs from the slot's
        // name.
        const QString name = slot.application.isEmpty() || slot.application == slot.name
                                 ? slot.name
                                 : tr("%1 (%2)").arg(slot.name, slot.application);
        auto* row = new QTreeWidgetItem(slots_);
        row->setText(SlotColumn, name);
        row->setText(SavesColumn, QString::number(slot.saves));
        row->setText(LatestColumn, slot.latest.isEmpty() ? tr("never saved") : slot.latest);
        row->setText(SizeColumn, slot.size);
        row->setText(LandingColumn, slot.landing);
        row->setTextAlignment(SavesColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        // A slot number of 0 gets its Lands in cell in italics.
        if (slot.slot == 0) {
            QFont font = row->font(LandingColumn);
            font.setItalic(true);
            row->setFont(LandingColumn, font);
        }
        for (const ImportPreviewItem& item : slot.items) {
            auto* child = new QTreeWidgetItem(row);
            child->setText(SlotColumn, item.exported);
            child->setText(LandingColumn, itemLanding(item));
            child->setToolTip(SlotColumn, item.exported);
            // The landing tooltip shows the path here when there is one, else the same text as the
            // cell.
            child->setToolTip(LandingColumn, item.here.isEmpty() ? itemLanding(item) : item.here);
        }
    }
    slots_->expandAll();
    // The first row is made current so the keyboard starts on a row; an empty table has none.
    if (slots_->topLevelItemCount() > 0)
        slots_->setCurrentItem(slots_->topLevelItem(0));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addSpacing(6);
    layout->addWidget(heading);
    layout->addWidget(slots_, 1);
    addList(layout, tr("Files in the saves whose old home's path becomes this &home's:"), tr("Files to be rewritten"),
            preview.rewritten, this);
    addList(layout, tr("What &cannot be imported, and why:"), tr("What cannot be imported"), preview.refused, this);

    // The note and the Import button both follow preview.saves.
    auto* note = new QLabel(preview.saves > 0
                                ? tr("No live file is changed: once imported, restore a slot to put its settings "
                                     "in place.")
                                : tr("Nothing in this file can be imported."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    import_ = buttons->addButton(tr("&Import"), QDialogButtonBox::AcceptRole);
    // Enabled, default and auto-default together, so Return imports only when something can be.
    import_->setEnabled(preview.saves > 0);
    import_->setDefault(preview.saves > 0);
    import_->setAutoDefault(preview.saves > 0);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fitToTable();
}

void ImportPreviewDialog::fitToTable()
{
    // Wide enough for every column as it reads, but never beyond the screen.
    QHeaderView* header = slots_->header();
    // Each column starts from its header's hinted width and only grows in the loop below.
    std::array<int, ColumnCount> widths{};
    for (int column = 0; column < ColumnCount; ++column)
        widths[std::size_t(column)] = header->sectionSizeHint(column);
    // Measured on the texts themselves: the view measures only the rows it
    // has laid out, none before it is shown.
    const int padding = 2 * fontMetrics().averageCharWidth() + 8;
    int rows = 0;
    for (QTreeWidgetItemIterator it(slots_); *it; ++it, ++rows) {
        // Depth is 1 for slot rows and 2 for item rows; only the Slot column adds that many
        // indentations.
        const int depth = (*it)->parent() ? 2 : 1;
        for (int column = 0; column < ColumnCount; ++column) {
            const int indent = column == SlotColumn ? depth * slots_->indentation() : 0;
            int& width = widths[std::size_t(column)];
            // For example a 200 px text at depth 2, indentation 20 and padding 20 (average char
            // width 6: 2*6+8) needs 260 px.
            width = std::max(width, QFontMetrics((*it)->font(column)).horizontalAdvance((*it)->text(column)) + indent
                                        + padding);
        }
    }
    int width = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        // Capped at 360 px a column and 520 for Lands in; that last width is not set, since the
        // header stretches the last section, but it still counts in the total.
        const int shown = std::min(widths[std::size_t(column)], column == LandingColumn ? 520 : 360);
        if (column != LandingColumn)
            slots_->setColumnWidth(column, shown);
        width += shown;
    }
    width += 2 * slots_->frameWidth() + slots_->verticalScrollBar()->sizeHint().width();
    const int rowHeight = std::max(slots_->sizeHintForRow(0), fontMetrics().height() + 4);
    // Rows are clamped to 3..12: 20 rows of 18 px under a 24 px header ask for 24 + 216 plus the
    // frames.
    const int height = header->sizeHint().height() + std::clamp(rows, 3, 12) * rowHeight + 2 * slots_->frameWidth();
    // The table may shrink to five rows plus the header, below the height wanted here.
    slots_->setMinimumHeight(std::min(height, 5 * rowHeight + header->sizeHint().height()));
    QSize wanted = sizeHint();
    const QMargins margins = layout()->contentsMargins();
    // Never narrower than 560 px, nor than the columns plus the layout's margins.
    wanted.setWidth(std::max({wanted.width(), width + margins.left() + margins.right(), 560}));
    // The table's own size hint is swapped for the height worked out above.
    wanted.setHeight(wanted.height() - slots_->sizeHint().height() + height);
    if (const QScreen* shownOn = screen()) {
        // Nine tenths of the screen's free area: 1920 by 1080 bounds the dialog to 1728 by 972.
        const QSize available = shownOn->availableGeometry().size() * 9 / 10;
        wanted = wanted.boundedTo(available);
    }
    resize(wanted);
}

}  // namespace tolva
