// Undo entries: what a restore replaced, a delete removed or an undo put
// back over, kept in the slot's history (history.h) so that the operation can
// be taken back. An entry holds each item that stood there before, nested by
// absolute path as in a backup, and a record ".tolva-undo" written before the
// first item moves in: what the entry is ("Restore of Safari") and every item
// with whether it stood there before the operation. An item listed as there
// but without its copy in the entry (the operation was killed before it got to
// it, or could not keep it) is left as it is by an undo.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/history.h"
#include "core/backup/listed_items.h"
#include "core/backup/report.h"
#include "core/error.h"

namespace tolva {

inline const std::string kUndoRecordName = ".tolva-undo";

struct UndoItem {
    std::string path;        // the live item's absolute path
    bool wasThere = false;   // it existed before the operation: its copy is in the entry
};

struct UndoEntry {
    HistoryEntry entry;
    std::string description;  // "Restore of Safari", "Delete of Safari", "Undo Restore of Safari"
    std::vector<UndoItem> items;
    // Only while an undo fills this entry: the name of the entry it takes
    // back. Found at the next operation, it means that undo was cut off: it
    // is rolled back, so that the entry it took back is the latest again.
    std::string undoing = {};
};

// What an undo may do, besides its entry.
struct UndoOptions {
    // The entry acts only on the listed items of its own slot now (or on
    // entries inside them): a record is not an order.
    ListedItems listed = {};
    // What the undo replaces or removes is kept in an entry of its own; an
    // item whose version cannot be kept (the data folder is full) is left as
    // it is. False: such an item goes back anyway, and cannot be undone.
    bool keepUndo = true;
    std::function<void(std::size_t, std::size_t, const std::string&)> progress = nullptr;
};

// The newest undo entry of the slots that have listed items, or none.
// Entries of a slot the store no longer has are passed over.
std::optional<UndoEntry> latestUndoEntry(const std::string& installFolder, const ListedItems& listed);
// Which way an entry runs when taken back: an entry of an undo ("Undo Restore
// of Safari") is redone, any other is undone; what is the operation itself
// ("Restore of Safari"), with every "Undo " of the chain taken off.
struct UndoDirection {
    bool redo = false;
    std::string what;
};
UndoDirection undoDirectionOf(const std::string& description);

// The entry's record; an error when it cannot be read.
Result<UndoEntry> readUndoEntry(const HistoryEntry& entry);

// Puts every item of the entry back as it was before its operation, each by
// the same careful copy and swap as a restore: an item that was there gets
// its copy back, one that was not is removed. What it replaces or removes
// becomes an undo entry of its own ("Undo " + description), so an undo can be
// undone. The entry goes once every item went back; it stays otherwise.
// An entry of no slot in options.listed, or an item that is not a listed
// item of its slot now, is refused and left as it is.
Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const UndoOptions& options = {});

class Journal;
// Rolls back every undo cut off midway (UndoEntry::undoing): each item it put
// back gets the version its entry kept, what it removed comes back, and its
// entry goes; the entry it was taking back stays, whole. Each operation does
// this after the journal's own recovery. What could not be settled is
// returned; such an entry stays marked, to be tried again.
std::vector<Problem> rollBackInterruptedUndos(const std::string& installFolder, const std::string& homeFolder,
                                              const ListedItems& listed, Journal& journal);

}  // namespace tolva
