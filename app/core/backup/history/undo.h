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

#include "core/backup/history/history.h"
#include "core/backup/places/listed_items.h"
#include "core/base/error.h"
#include "core/base/report.h"

namespace tolva {

struct UndoItem {
    std::string path;       // the live item's absolute path
    bool wasThere = false;  // it existed before the operation: its copy is in the entry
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

// The newest undo entry of the slots that have listed items, or none.
// Entries of a slot the store no longer has are passed over.
std::optional<UndoEntry> latestUndoEntry(const std::string& installFolder, const ListedItems& listed);
// Which way an entry runs when taken back: an entry of an undo ("Undo Restore
// of Safari") is redone, any other is undone; what is the operation itself
// ("Restore of Safari"), with every "Undo " of the chain taken off.
// The record keeps that as its description, in English: it is read back as
// the operation and its subject, so that the words can be the user's.
enum class UndoneOperation { Restore, Delete, Other };
struct UndoDirection {
    bool redo = false;
    std::string what;
    UndoneOperation operation = UndoneOperation::Other;  // Other: what alone says it
    std::string subject = {};                            // "Safari"
};
UndoDirection undoDirectionOf(const std::string& description);
// The description an entry of that operation keeps: "Restore of Safari".
std::string undoDescription(UndoneOperation operation, const std::string& subject);

// The entry's record; an error when it cannot be read.
Result<UndoEntry> readUndoEntry(const HistoryEntry& entry);

}  // namespace tolva
