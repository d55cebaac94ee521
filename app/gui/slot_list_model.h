// The twelve slots as every tab shows them: a row per slot with the name
// shown under its button, the application's icon, and a tool tip of the
// name and the slot key. One model feeds the four tabs.
//
// The name shown is not always the stored one: a newly chosen application
// shows its own name until the user edits the field.
#pragma once

#include <QAbstractListModel>
#include <QIcon>

#include <array>

#include "core/store/store.h"

namespace tolva {

class SlotStore;

class SlotListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit SlotListModel(SlotStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every slot shows its stored name and its application's icon.
    void showStoredSlots();
    // Slot `slot` (from 1) shows `name` and the icon of the item at `path`.
    void showApplication(int slot, const QString& name, const std::string& path);
    void showName(int slot, const QString& name);
    QString shownName(int slot) const;

private:
    void clearSlots();
    void changed(int slot);

    SlotStore& store_;
    std::array<QString, kSlotCount> names_;
    std::array<QIcon, kSlotCount> icons_;
};

}  // namespace tolva
