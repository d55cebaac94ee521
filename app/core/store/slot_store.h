// The store as an object the window watches: the twelve slots, their names,
// each slot's preference list and the current slot, kept in step with the
// three files in the install folder. Every change is written at once, and
// told through a signal.
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "core/backup/engine.h"
#include "core/store/store.h"

namespace tolva {

// What the user configured: every slot's key and name, the lists, the
// current slot. Kept before a change so the change can be taken back.
struct Configuration {
    StringList slotKeys;
    StringList slotNames;
    StringListMap preferenceLists;
    std::optional<std::string> currentKey;

    bool operator==(const Configuration&) const = default;
};

class SlotStore : public QObject {
    Q_OBJECT

public:
    explicit SlotStore(std::string installFolder, QObject* parent = nullptr);

    // Reads the three files (see loadStore); the notes go to the log.
    LoadOutcome load(UnusableFile unusable = UnusableFile::KeepAside);
    // Writes the three files now. A file that cannot be written is logged
    // and told through writeFailed; answers whether all three were written.
    bool write();

    const std::string& installFolder() const { return installFolder_; }
    const StoreData& data() const { return data_; }
    // Slots are numbered from 1 to kSlotCount.
    const std::string& slotKey(int slot) const;
    const std::string& slotName(int slot) const;
    const std::optional<std::string>& currentKey() const { return data_.currentKey; }
    // The current slot's preference list; empty when there is none.
    const StringList& currentList() const;

    // The key of the assigned slot whose backup folder has that name
    // ("03-Safari"); kUnassigned when no slot has it any more.
    std::string slotKeyWithBackupFolder(const std::string& slotFolderName) const;
    // The slot has no application and nothing listed under the word for
    // none: a save, restore or delete has nothing to work on. (A list kept
    // under that word is worked on as any other.)
    bool hasNothingToWorkOn(int slot) const;
    // What an operation on the slot works on, copied now: the install
    // folder, the slot's key and list, and the home folder.
    SlotContext contextOf(int slot) const;
    // Every assigned slot's listed items, by slot backup folder name.
    ListedItems listedItems() const;
    // Makes the slot's key the current one.
    void makeCurrent(int slot);
    // Gives the slot the application at `path`: a new key with an empty
    // list, made current. Another key's list stays in the store.
    void assignApplication(int slot, const std::string& path);
    // Keeps a slot's name; the caller has checked it can be stored.
    void renameSlot(int slot, const std::string& name);
    // Replaces the current slot's preference list; nothing without one.
    void setCurrentList(const StringList& list);
    // Replaces the list of the slot's key, whichever slot is current (the
    // command line changes a slot without making it current).
    void setSlotList(int slot, const StringList& list);
    // The slot has no application any more and its name is the default
    // again; its saves stay, and its list stays in the list file as another
    // key's does. The current slot stays current, now without an application.
    void unassignSlot(int slot);
    // The configuration as it stands, and one put in its place (written at
    // once, each changed slot told, then configurationReplaced).
    Configuration configuration() const;
    void replaceConfiguration(const Configuration& configuration);
    // Every slot unassigned, every list gone, no current slot; names stay.
    void resetSlots();

signals:
    void slotChanged(int slot);
    void slotsReset();
    // Keys and names may all have changed: show every slot afresh.
    void configurationReplaced();
    void currentSlotChanged();
    // The current slot's list changed, or another slot became current.
    void currentListChanged();
    // One line per file that could not be written.
    void writeFailed(const QString& reason);

private:
    // Both slot lists always hold kSlotCount entries (see loadStore).
    static bool validSlot(int slot) { return slot >= 1 && slot <= kSlotCount; }

    std::string installFolder_;
    StoreData data_;
};

}  // namespace tolva
