// Earlier saves and undo entries of each slot, kept beside the slot backup
// folders in one hidden folder, never inside a slot backup folder:
//
//   SavedPrefs/.tolva-history/<slot backup folder name>/<entry>
//
// An entry's name is its UTC time and its kind, so names sort by age:
// "20261212-225431-123-save", "-restore", "-delete", "-undo". A save entry
// has exactly the layout of a slot backup folder (it was one, until the next
// save replaced it). An undo entry holds what a restore replaced or a delete
// removed, nested by absolute path in the same way, with a record of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/places/backup_tree.h"
#include "core/base/error.h"
#include "core/fs/fileops.h"

namespace tolva {

class Journal;

inline constexpr int kDefaultHistoryLength = 10;
inline constexpr int kMinimumHistoryLength = 1;
inline constexpr int kMaximumHistoryLength = 100;

// A path for a new entry of that kind, named after time (0: now) or, when
// an entry there is as new, just after it; not taken yet in the slot's
// history folder (the folder itself is not made).
std::string newEntryPath(const std::string& installFolder, const std::string& slotFolderName, EntryKind kind,
                         std::int64_t time = 0);
// When the save in a slot backup folder was made: its record of saved items
// was written then (the folder's own time for a backup without one); 0
// when there is none.
std::int64_t saveTimeOf(const std::string& slotFolder);

// The slot's saves, newest first: the latest (the slot backup folder, when
// it holds a save) then the earlier ones in the history.
// Each one's files are named; a save that holds the same as the next and is
// as new as it (one an interrupted save left) is that save, and not listed.
std::vector<HistoryEntry> listSaves(const std::string& installFolder, const std::string& slotFolderName);
// The folder holding the copies of the slot's save at path (see
// HistoryEntry::files): path itself unless it holds the same as the next.
std::string filesOfSave(const std::string& installFolder, const std::string& slotFolderName, const std::string& path);
// Why path may not be restored from as one of the slot's saves (it is not
// one listSaves gives, or a link stands on the way), or none.
std::optional<std::string> refusalOfSave(const std::string& installFolder, const std::string& slotFolderName,
                                         const std::string& path);
// Undo entries (restore, delete, undo), newest first, of one slot or, with an
// empty slotFolderName, of every slot.
std::vector<HistoryEntry> listUndoEntries(const std::string& installFolder, const std::string& slotFolderName = {});

// How many saves a slot keeps, the latest included, and how many undo
// entries; kept in <installFolder>/TolvaSettings.ini. Out of range values
// are clamped.
int historyLength(const std::string& installFolder);
Result<void> setHistoryLength(const std::string& installFolder, int length);

// Removes the slot's oldest entries beyond length: earlier saves beyond
// length - 1 (the latest counts as one) and undo entries beyond length. Each
// is first renamed to a temporary name recorded in the journal, so that a
// kill midway leaves no half entry under an entry's name. With removeLater
// the renamed entries are added there instead of being removed now.
struct CopyToDiscard;
std::vector<Problem> expireHistory(const std::string& installFolder, const std::string& slotFolderName, int length,
                                   Journal& journal, std::vector<CopyToDiscard>* removeLater = nullptr);

}  // namespace tolva
