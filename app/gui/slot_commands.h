// The commands of the Save, Restore and Delete tabs and of Reset All
// Buttons: each confirms, runs on a worker with a progress dialog, and
// reports what went through.
#pragma once

#include <QObject>

namespace tolva {

class Dialogs;
class SlotStore;

class SlotCommands : public QObject {
    Q_OBJECT

public:
    enum class Command { Save, Restore, Delete };
    Q_ENUM(Command)

    SlotCommands(SlotStore& store, Dialogs& dialogs, QObject* parent = nullptr);

    // Makes the slot current, then asks and runs the command on its list.
    void run(Command command, int slot);
    // Asks, then unassigns every slot and removes the backup tree.
    void resetAllSlots();

private:
    SlotStore& store_;
    Dialogs& dialogs_;
};

}  // namespace tolva
