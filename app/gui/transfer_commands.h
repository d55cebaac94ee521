// File › Export Slots…: the chosen slots' saves into one file for another
// machine or home. File › Import…: such a file's saves made saves of slots
// here, shown where they land first; no live item is touched.
#pragma once

#include <QObject>

namespace tolva {

class Dialogs;
class EditHistory;
class SlotStore;

class TransferCommands : public QObject {
    Q_OBJECT

public:
    // The slots an import assigns, names and lists are one change Edit ›
    // Undo can take back, kept in `edits`.
    TransferCommands(SlotStore& store, Dialogs& dialogs, EditHistory& edits, QObject* parent = nullptr);

    // Asks what to export and where, writes the file off the window's
    // thread with its progress, and says how it went.
    void exportSlots();
    // Asks for the file (and its passphrase when it is encrypted), checks it
    // whole off the window's thread, shows where its slots land, and on
    // Import makes their saves and gives the slots their applications,
    // names and lists.
    void importSlots();

signals:
    // An import changed the slots and their saves: their statuses and what
    // can be undone may have changed.
    void finished();

private:
    SlotStore& store_;
    Dialogs& dialogs_;
    EditHistory& edits_;
};

}  // namespace tolva
