// Save, restore and delete of one slot's preference items.
//
// Backup tree: <install folder>/SavedPrefs/<slot backup folder name>/<item's
// absolute path>, e.g. SavedPrefs/03-Safari/home/u/.config/safari.conf.
//
// Nothing here holds state: everything comes in as arguments, and every
// operation answers with a report, item by item. A failure never stops the
// other items, and no live item or earlier backup is lost on the way: new
// content is made under a temporary name and swapped in whole (see journal.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/backup/places/backup_tree.h"
#include "core/backup/places/listed_items.h"
#include "core/backup/work_options.h"
#include "core/base/report.h"
#include "core/fs/fileops.h"

namespace tolva {

class KnownHashes;
struct Contents;

struct SlotContext {
    std::string installFolder;       // the folder holding the application bundle
    std::string slotKey;             // "Unassigned" or "03-/path/to/App.app"
    std::vector<std::string> items;  // the preference list; empty when there is none
    std::string homeFolder;          // never acted on, nor anything holding it
    // Every slot's listed items: all that recovery may act on (listed_items.h).
    // The operation's own items count as listed under its slot either way.
    ListedItems listed = {};
    // Restore only: the save to put back, a path listSaves gave (history.h);
    // empty for the latest, the slot backup folder.
    std::string fromSave = {};
    // Restore and delete: what each item held is kept in an undo entry
    // (undo.h), and an item whose version cannot be kept there (the data
    // folder is full) is left as it is. False: acted on without undo.
    bool keepUndo = true;
    // Restore only: the previous versions to remove, and the history entries
    // expired, are removed by the background clean-up (background_cleanup.h)
    // after the report, instead of before it. Every operation waits for that
    // clean-up first; the problems it gave go into the next report.
    bool cleanUpLater = false;
    // Told before each item: its number (from 1), the count, the item.
    std::function<void(std::size_t number, std::size_t count, const std::string& item)> progress = nullptr;
    // How the copies and swaps are made, and who is told of each entry copied.
    WorkOptions work = {};
};

// <installFolder>/SavedPrefs/<slot backup folder name of the key>
std::string slotBackupFolderPath(const SlotContext& slot);

// Replaces the slot's backup by a copy of every listed item that exists. The
// earlier backup stays exactly as it was unless every existing item copied whole.
// The hashes of copies whose bytes did not pass through the copy (a copy that
// shares its source's blocks, a file with holes) are read after the report,
// in the background clean-up (record/later_check.h); until then the save is
// being checked. The problems of that check are clean-up lines beginning
// with kSaveCheckLineStart.
Report saveSlot(const SlotContext& slot);
inline const std::string kSaveCheckLineStart = "checking the save: ";
// Makes the slot's saves ready to be read whole from outside an operation
// (an export): the earlier clean-up is waited for and the latest save's
// check finished. What they could not do goes into report.cleanup.
void settleSlotForReading(const SlotContext& slot, Report& report);
// Replaces each listed item that has a backup copy by that copy, from the
// latest save or from slot.fromSave, which must be one of the slot's saves.
Report restoreSlot(const SlotContext& slot);
// Replaces the one entry at path, a listed item or an entry inside one, by
// its copy in the latest save (or slot.fromSave), as restoreSlot replaces an
// item: the same refusals and damage check, the previous version kept in an
// undo entry. Folders missing on the way to it are made again. A path that
// is not within a listed item, or lies beyond an entry inside it that is no
// real folder now, is refused.
Report restorePath(const SlotContext& slot, const std::string& path);
// Removes each listed item outright. The backup tree is not touched.
Report deleteSlot(const SlotContext& slot);

// Copies the live item at path to its backup copy path under toDestination
// (the folder the item's absolute path nests under). Files unchanged since
// the copy under previousDestination (the backup being replaced, whose
// record is previousRecord) are shared with it (CopyOptions); without that
// record, none is. Logs "Copy operation.".
// The hashes of files copied by sharing blocks are noted in knownHashes.
void saveItem(const std::string& path, const std::string& toDestination, Report& report,
              const std::string& previousDestination = {}, const Contents* previousRecord = nullptr,
              KnownHashes* knownHashes = nullptr, const WorkOptions& work = {});
// Removes the item outright: nothing goes to a trash, whatever the name says.
void deleteItem(const std::string& path, Report& report);

// Rolls back what an operation killed midway left behind (each of the three
// operations does this first), once the background clean-up has ended. Only
// the listed items given, and the backup tree, are acted on (journal.h).
// Returns what could not be settled.
std::vector<Problem> recoverInterruptedOperation(const std::string& installFolder, const ListedItems& listed,
                                                 const std::string& homeFolder);
// True while an interrupted operation still holds a user's item aside (its
// record could not be settled): the backup tree must not be removed then.
bool interruptedOperationPending(const std::string& installFolder);

}  // namespace tolva
