/*
 * Keeps a name, an icon and an optional status for each of the twelve slots and serves them as a
 * one-column list model through display, edit, decoration, tool tip and three status roles. Names
 * and icons are cached here and change only through showStoredSlots, showApplication, showName and
 * the store's reset, while the slot key is read from the SlotStore on every data call. The store's
 * slotChanged re-emits dataChanged for that row, and slotsReset clears every cached value in a
 * model reset.
 */
#include "gui/slot_list_model.h"

#include <QFile>

#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "gui/icon_reader.h"
#include "gui/slot_status_text.h"

namespace tolva {
namespace {

// An image file shows itself; anything else shows its icon.
QIcon iconFor(const std::string& path)
{
    // The path is converted from the local file name encoding before it is used as a file name.
    const QString file = QFile::decodeName(path.c_str());
    QIcon image = imageOfFile(file);
    // When no image can be read from the file, the file's icon is used instead.
    return image.isNull() ? iconOfFile(file) : image;
}

}  // namespace

SlotListModel::SlotListModel(SlotStore& store, QObject* parent) : QAbstractListModel(parent), store_(store)
{
    // Until showStoredSlots runs, every name is the store's default word.
    names_.fill(QString::fromStdString(kUnassigned));
    connect(&store, &SlotStore::slotChanged, this, &SlotListModel::changed);
    connect(&store, &SlotStore::slotsReset, this, &SlotListModel::clearSlots);
}

int SlotListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so a valid parent has none.
    return parent.isValid() ? 0 : kSlotCount;
}

QVariant SlotListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= kSlotCount)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return shownName(row + 1);
    case Qt::EditRole: return names_[row];
    case Qt::DecorationRole: return icons_[row];
    // An unassigned slot whose name is still the default word shows only the translated
    // "Unassigned"; one with a name shows that name over "Unassigned".
    case Qt::ToolTipRole: {
        // The name, then the application's path, or the word for none.
        const std::string& key = store_.slotKey(row + 1);
        if (isAssigned(key))
            return shownName(row + 1) + QLatin1Char('\n') + QString::fromStdString(key);
        return names_[row] == QLatin1String(kUnassigned.c_str()) ? tr("Unassigned")
                                                                 : names_[row] + QLatin1Char('\n') + tr("Unassigned");
    }
    // Worked out against the clock at every call, which is why showTimePassing only has to signal
    // a change.
    case SavedRole: return statuses_[row] ? savedText(*statuses_[row], QDateTime::currentDateTime()) : QString();
    case ChangesRole: return statuses_[row] ? changesText(*statuses_[row]) : QString();
    case StatusDetailsRole: return statuses_[row] ? statusDetails(*statuses_[row]) : QString();
    default: return {};
    }
}

void SlotListModel::showStoredSlots()
{
    beginResetModel();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        // Both come from the store, the icon from the path part of the slot's key.
        icons_[slot - 1] = iconFor(pathPart(store_.slotKey(slot)));
        names_[slot - 1] = QString::fromStdString(store_.slotName(slot));
    }
    endResetModel();
}

void SlotListModel::showApplication(int slot, const QString& name, const std::string& path)
{
    if (slot < 1 || slot > kSlotCount)
        return;
    icons_[slot - 1] = iconFor(path);
    names_[slot - 1] = name;
    // Only this slot's row is reported as changed.
    changed(slot);
}

void SlotListModel::showName(int slot, const QString& name)
{
    if (slot < 1 || slot > kSlotCount)
        return;
    names_[slot - 1] = name;
    changed(slot);
}

QString SlotListModel::shownName(int slot) const
{
    if (slot < 1 || slot > kSlotCount)
        return {};
    // The store's default word gives way to the application's name; on a
    // slot without one, it reads in the user's language.
    const std::string shown = shownSlotName(names_[slot - 1].toStdString(), store_.slotKey(slot));
    // An empty result reads as the translated "Unassigned".
    return shown.empty() ? tr("Unassigned") : QString::fromStdString(shown);
}

void SlotListModel::setStatus(int slot, const SlotStatus& status)
{
    if (slot < 1 || slot > kSlotCount)
        return;
    // An unassigned slot has no status line.
    const std::string& key = store_.slotKey(slot);
    // A status given for a slot without an assigned key is discarded, and any earlier one is
    // cleared.
    if (!isAssigned(key))
        statuses_[slot - 1].reset();
    else
        statuses_[slot - 1] = status;
    changed(slot);
}

void SlotListModel::showTimePassing()
{
    // Only these two roles depend on the current time; the changes text does not.
    emit dataChanged(index(0, 0), index(kSlotCount - 1, 0), {SavedRole, StatusDetailsRole});
}

// Connected to the store's slotsReset: every row goes back to no icon, the default name and no
// status.
void SlotListModel::clearSlots()
{
    beginResetModel();
    icons_.fill(QIcon());
    names_.fill(QString::fromStdString(kUnassigned));
    statuses_.fill(std::nullopt);
    endResetModel();
}

void SlotListModel::changed(int slot)
{
    const QModelIndex index = this->index(slot - 1, 0);
    emit dataChanged(index, index);
}

}  // namespace tolva
