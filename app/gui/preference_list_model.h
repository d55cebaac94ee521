// The drawer's list: the current slot's settings files and folders, a row
// each, as the store holds them.
#pragma once

#include <QAbstractListModel>

namespace tolva {

class SlotStore;

class PreferenceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PreferenceListModel(const SlotStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const SlotStore& store_;
};

}  // namespace tolva
