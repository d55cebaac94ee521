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
#include <optional>

#include "core/backup/compare/compare.h"
#include "core/store/store.h"

namespace tolva {

class SlotStore;

class SlotListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Beyond the name, icon and tool tip: the slot's status line, once known.
    enum Role {
        SavedRole = Qt::UserRole + 1,  // "Saved 3 days ago", "Never saved"
        ChangesRole,                   // "2 files changed since"
        StatusDetailsRole,             // the date and the counts
    };

    explicit SlotListModel(SlotStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every slot shows its stored name and its application's icon.
    void showStoredSlots();
    // Slot `slot` (from 1) shows `name` and the icon of the item at `path`.
    void showApplication(int slot, const QString& name, const std::string& path);
    void showName(int slot, const QString& name);
    QString shownName(int slot) const;
    // The slot's status as the status watcher worked it out.
    void setStatus(int slot, const SlotStatus& status);
    // The "3 days ago" of every status moves on with the clock.
    void showTimePassing();

private:
    void clearSlots();
    void changed(int slot);

    SlotStore& store_;
    std::array<QString, kSlotCount> names_;
    std::array<QIcon, kSlotCount> icons_;
    std::array<std::optional<SlotStatus>, kSlotCount> statuses_;
};

}  // namespace tolva
