/*
 * Shows the store's current list as a flat list model, reading the store on every query and
 * resetting whenever the store reports that its current list changed.
 */
#include "gui/preference_list_model.h"

#include <QFile>

#include "core/store/slot_store.h"

namespace tolva {

PreferenceListModel::PreferenceListModel(const SlotStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store)
{
    // A whole reset, since the signal names no rows; views then ask rowCount and data again.
    connect(&store, &SlotStore::currentListChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PreferenceListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, which keeps the list flat.
    return parent.isValid() ? 0 : static_cast<int>(store_.currentList().size());
}

QVariant PreferenceListModel::data(const QModelIndex& index, int role) const
{
    const StringList& list = store_.currentList();
    if (!index.isValid() || index.row() >= int(list.size()) || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Paths are bytes; the locale's file name encoding shows them.
    return QFile::decodeName(list[index.row()].c_str());
}

}  // namespace tolva
