// File › Export Slots…: the chosen slots' saves into one file for another
// machine or home.
#pragma once

#include <QObject>

namespace tolva {

class Dialogs;
class SlotStore;

class TransferCommands : public QObject {
    Q_OBJECT

public:
    TransferCommands(SlotStore& store, Dialogs& dialogs, QObject* parent = nullptr);

    // Asks what to export and where, writes the file off the window's
    // thread with its progress, and says how it went.
    void exportSlots();

private:
    SlotStore& store_;
    Dialogs& dialogs_;
};

}  // namespace tolva
