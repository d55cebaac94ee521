// How restore, delete and undo fill an undo entry (undo.h) as they go: each
// item is noted in the entry's record, durably, before it is touched, and
// what it held moves into the entry through the journal (journal.h), so that
// a kill at any instant leaves each item live or in the entry. Private to the
// engine.
#pragma once

#include <string>
#include <vector>

#include "core/backup/history/history.h"
#include "core/backup/history/undo.h"
#include "core/base/reason.h"

namespace tolva {

class Journal;

// The record's bytes, and the record written under a temporary name
// recorded in the journal, synced, then renamed into place.
// With undoing (UndoEntry::undoing) the record is of the second form, which
// names the entry an undo is taking back.
std::string encodeUndoRecord(const std::string& description, const std::vector<UndoItem>& items,
                             const std::string& undoing = {});
Result<void> writeUndoRecord(const std::string& entryPath, const std::string& description,
                             const std::vector<UndoItem>& items, Journal& journal, const std::string& undoing = {});

// Removes a whole entry: renamed to a temporary name recorded in the
// journal, then removed, so that a kill midway leaves no half entry. With
// removeLater the renamed entry is added there instead of being removed now.
struct CopyToDiscard;
std::vector<Problem> removeUndoEntry(const std::string& entryPath, Journal& journal,
                                     std::vector<CopyToDiscard>* removeLater = nullptr);

class UndoKeeper {
public:
    UndoKeeper(std::string installFolder, std::string slotFolderName, EntryKind kind, std::string description,
               Journal& journal);

    // Nothing is kept from now on, for this reason.
    void disable(const Reason& why);
    // The entries this keeper makes are marked as filled by an undo of the
    // entry of that name (UndoEntry::undoing) until finish().
    void markUndoing(const std::string& entryName) { undoing_ = entryName; }
    // Notes the item before it is touched and answers where its previous
    // version goes. Empty when nothing needs keeping (it lies inside an item
    // already done, whose kept copy holds it) or nothing can be kept
    // (unavailable() then says why).
    std::string prepare(const std::string& item, bool wasThere);
    // The item's operation went through.
    void done(const std::string& item);
    // Drops the items that did not go through from the record, and the
    // entry itself when none did; the record loses its undo mark.
    std::vector<Problem> finish();

    const Reason& unavailable() const { return why_; }

private:
    std::string installFolder_;
    std::string slotFolderName_;
    EntryKind kind_;
    std::string description_;
    Journal& journal_;
    std::string path_;  // the current entry; empty until the first item
    std::vector<UndoItem> noted_;
    std::vector<UndoItem> done_;
    Reason why_;
    std::string undoing_;
    std::vector<Problem> problems_;
};

}  // namespace tolva
