// What lets an operation killed at any instant be rolled back at the next
// one. Before the engine makes a temporary name beside a live item (or beside
// a slot backup folder), it records the live path and the two temporary
// paths it may use in a journal file in the backup folder. Recovery then acts
// on recorded names only, so a user's file that merely looks like one of ours
// is never touched:
//   - an "old" copy (a live item put aside) goes back in place when the live
//     item is missing, and is removed only when the live item is there;
//   - a "new" copy (made but not yet swapped in, or the previous content
//     after an exchange) is removed.
// A copy that cannot be removed (an immutable file in it, a mount point) is
// renamed "<live>.tolva-leftover" and reported once; a record is kept for
// the next time only while a user's item is still put aside.
//
// Records are not orders: a data folder copied from another machine brings
// records that name other paths. Recovery acts on a record only where the
// operation that wrote it could have: its temporary names beside its live
// path, the live path a listed item (or inside one) or inside this backup
// folder, and a kept copy going into this backup folder's history, with no
// link on the way inside the backup folder. Any other record is reported
// once, dropped, and nothing it names is touched.
//
// A record may also name where the previous version is kept (an undo entry,
// or the history for an earlier save) and which file it is, by its device
// and inode: that copy, found under either temporary name once the live item
// is in place, is moved there instead of being removed.
#pragma once

#include <string>
#include <vector>

#include "core/backup/places/listed_items.h"
#include "core/base/error.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"

namespace tolva {

struct JournalRecord {
    std::string live;
    std::string newCopy;
    std::string oldCopy;
    std::string keepIn = {};        // where the previous version goes; empty: it is removed
    std::string keepIdentity = {};  // identityOf() the previous version before the operation
};

class Journal {
public:
    // backupFolder: the folder holding the slot backup folders. It may not
    // exist; the journal then stays unusable and records are not kept.
    explicit Journal(std::string backupFolder);

    // Rolls back what an interrupted operation left, then forgets it. A
    // record acts only on the listed items given and inside the backup
    // folder (see above); the scope is kept for finish().
    std::vector<Problem> recover(const ListedItems& listed);

    // Makes a record durable before its temporary names are used. An error
    // when it could not be written (nothing is left of the attempt), or when
    // a path of it inside the backup folder passes through a link; the caller
    // may go on without it.
    Result<void> add(const JournalRecord& record);

    // Settles this operation's own records the same way and removes the
    // journal when nothing is left over. Records found from before are held
    // to the scope recover() was given (none: the backup folder only).
    std::vector<Problem> finish();

    const std::string& path() const { return path_; }

private:
    Result<std::vector<JournalRecord>> read() const;
    // Settles every record; reports the problems of those from firstReported
    // on. Those before it (all when recovering) are held to the scope first.
    std::vector<Problem> settleFrom(std::size_t firstReported, bool recovering);
    Result<void> rewrite(const std::vector<JournalRecord>& records) const;
    Result<void> openForAdding();

    std::string backupFolder_;
    std::string path_;
    ListedItems listed_;
    UniqueFd fd_;
    std::size_t recordsBefore_ = 0;
    bool createdHere_ = false;  // the journal file was made by this operation
};

struct SettledRecord {
    std::vector<Problem> problems;
    bool keep = false;  // a user's item is still put aside: recover it again next time
};

// Settles one record as recovery does (see above).
SettledRecord settleRecord(const JournalRecord& record);

// Removes a copy that is no longer needed (the previous version after a
// swap, or one never swapped in). What cannot be removed is renamed
// "<live>.tolva-leftover" so that nothing retries it; the problem names it.
std::vector<Problem> discardCopy(const std::string& copyPath, const std::string& live);

// A copy to discard later, its record still in the journal meanwhile.
struct CopyToDiscard {
    std::string copy;
    std::string live;
};

// "device:inode" of what stands at path (not following a link), empty when
// nothing does.
std::string identityOf(const std::string& path);

// Moves a copy no longer needed in place to keepIn, a path in the history
// that must not exist yet: by rename on one file system, else copied under a
// temporary name there, synced, renamed, then removed here. Missing folders
// on the way are made. On failure the copy is never removed: it is renamed
// "<live>.tolva-kept" beside the live item, and the problem says so.
std::vector<Problem> keepCopy(const std::string& copyPath, const std::string& keepIn, const std::string& live);
// The temporary name keepCopy copies under, across file systems.
std::string keepingName(const std::string& keepIn);
// source copied whole to keepIn (in the history, on another file system):
// under keepingName first, synced, then renamed; nothing is left on failure.
Result<void> copyWholeInto(const std::string& source, const std::string& keepIn);

struct SwapOptions {
    // A file replacing a file is exchanged (or moved aside) too, so that the
    // previous one is still there to be kept.
    bool keepPrevious = false;
    // The live item is moved aside even where the file system can exchange
    // two names, as where it cannot, so that a kill there can be tried.
    bool moveAside = false;
};

// Puts newName in place of liveName in the open folder dirFd. Returns the
// name that now holds the previous live item (newName after an exchange,
// oldName after a move aside), empty when there was none; the caller removes
// it. On failure the live item is as it was.
Result<std::string> swapIntoPlace(int dirFd, const std::string& newName, const std::string& liveName,
                                  const std::string& oldName, const SwapOptions& options = {});

}  // namespace tolva
