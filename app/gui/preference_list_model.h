// The drawer table's data source: every question goes to the controller.
#pragma once

#include <QAbstractTableModel>

class controller;

namespace tolva {

class PreferenceListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PreferenceListModel(const controller& owner, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // reloadData: the table asks again for everything.
    void reloadData();

private:
    const controller& owner_;
};

}  // namespace tolva
