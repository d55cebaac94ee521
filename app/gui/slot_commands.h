// The commands of the Save, Restore and Delete tabs, the restore of an
// earlier save and Reset All Buttons: each confirms, runs on a worker with a
// progress dialog, and reports what went through.
#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace tolva {

class Dialogs;
class SlotStore;
struct SaveListing;

class SlotCommands : public QObject {
    Q_OBJECT

public:
    enum class Command { Save, Restore, Delete };
    Q_ENUM(Command)

    SlotCommands(SlotStore& store, Dialogs& dialogs, QObject* parent = nullptr);

    // Makes the slot current, then asks and runs the command on its list.
    void run(Command command, int slot);
    // Lists the slot's saves; the one chosen is restored as a Restore click
    // restores the latest. With slotChoosable, the list offers every
    // assigned slot, `slot` first when it is one of them.
    void restoreEarlierSave(int slot, bool slotChoosable);
    // Asks, then unassigns every slot and moves the backup tree to the Trash,
    // or removes it where there is no Trash for it.
    void resetAllSlots();

signals:
    // A command ran (or was cancelled): what can be undone may have changed.
    void finished();

private:
    void perform(Command command, int slot, const std::string& fromSave);
    std::vector<SaveListing> savesOf(int slot) const;

    SlotStore& store_;
    Dialogs& dialogs_;
};

}  // namespace tolva
