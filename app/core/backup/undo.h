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
};

// The newest undo entry of every slot, or none.
std::optional<UndoEntry> latestUndoEntry(const std::string& installFolder);
// The entry's record; an error when it cannot be read.
Result<UndoEntry> readUndoEntry(const HistoryEntry& entry);

// Puts every item of the entry back as it was before its operation, each by
// the same careful copy and swap as a restore: an item that was there gets
// its copy back, one that was not is removed. What it replaces or removes
// becomes an undo entry of its own ("Undo " + description), so an undo can be
// undone. The entry goes once every item went back; it stays otherwise.
// progress as for SlotContext::progress.
Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const std::function<void(std::size_t, std::size_t, const std::string&)>& progress = nullptr);

}  // namespace tolva
