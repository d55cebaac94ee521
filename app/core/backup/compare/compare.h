// What differs between a slot's live items and its latest save (or another
// of its saves): entries added since, removed since, or changed in type,
// permissions, size, time, link target or content. The save's side is read
// from its contents record; a save made before records were kept is walked
// instead. Nothing is written anywhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/record/contents.h"
#include "core/base/error.h"

namespace tolva {

enum class ChangeKind {
    Added,    // live now, not in the save
    Removed,  // in the save, not live now
    Changed,  // in both, different
};

// What a changed entry changed in; several at once are possible.
enum ChangeFlag : unsigned {
    TypeChanged = 1u << 0,        // a link became a file, a file a folder, ...
    ModeChanged = 1u << 1,        // permission bits
    OwnerChanged = 1u << 2,       // uid or gid
    SizeChanged = 1u << 3,        // files only
    TimeChanged = 1u << 4,        // files only: the modification time
    ContentChanged = 1u << 5,     // files: the hash differs (a sure compare only)
    LinkTargetChanged = 1u << 6,  // links only
};

// One side of a difference, as lstat shows it live or the record keeps it
// (a live entry has no hash).
using EntryState = ContentEntry;

struct Difference {
    std::string path;  // the live entry's absolute path
    ChangeKind kind = ChangeKind::Changed;
    unsigned changes = 0;             // ChangeFlag bits; Changed only
    std::optional<EntryState> live;   // none when Removed
    std::optional<EntryState> saved;  // none when Added
    std::string backupCopy;           // where the save holds it; empty when Added
    std::size_t filesWithin = 0;      // an added or removed folder: the files it holds
    bool operator==(const Difference&) const = default;
};

enum class CompareDepth {
    Quick,  // a file whose size and modification time match is taken as unchanged
    Sure,   // such a file is read and its hash checked against the record
};

struct Comparison {
    bool saved = false;         // the slot has a save to compare with
    std::int64_t saveTime = 0;  // when it was made, ms since the epoch (UTC); 0 when not known
    // Every difference, sorted by path (bytewise). An added or removed
    // folder is one difference; what it holds is not listed again.
    std::vector<Difference> differences;
    std::vector<Problem> problems;  // what could not be read, live or saved
    bool cancelled = false;
    // The files that differ: each difference of an entry that is a file on
    // either side, and the files inside added or removed folders. What the
    // "files changed since" of a status counts.
    std::size_t changedFiles() const;
};

// What a slot's status line tells: when it was saved and how much of it
// changed since, by the quick compare.
struct SlotStatus {
    bool saved = false;
    std::int64_t saveTime = 0;  // ms since the epoch (UTC); 0 when not known
    std::size_t changedFiles = 0;
    std::size_t added = 0;  // differences of each kind
    std::size_t removed = 0;
    std::size_t changed = 0;
    std::size_t unreadable = 0;  // problems met on the way
    bool cancelled = false;
    bool operator==(const SlotStatus&) const = default;
};

SlotStatus statusOf(const Comparison& comparison);

// Compares each listed item (slot.items) with its copy in the latest save,
// or in slot.fromSave. An item that was missing at the save and is missing
// now is no difference. A stop set to true ends the walk early (cancelled).
Comparison compareWithSave(const SlotContext& slot, CompareDepth depth, const std::atomic_bool* stop = nullptr);

}  // namespace tolva
