#include "gui/preference_list_model.h"

#include "gui/controller.h"

namespace tolva {

PreferenceListModel::PreferenceListModel(const controller& owner, QObject* parent)
    : QAbstractTableModel(parent), owner_(owner)
{
}

int PreferenceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : owner_.numberOfRowsInTableView();
}

int PreferenceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PreferenceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return owner_.tableView(index.row());
}

void PreferenceListModel::reloadData()
{
    beginResetModel();
    endResetModel();
}

}  // namespace tolva
