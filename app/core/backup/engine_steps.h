// The steps save, restore and delete share (engine.h): how problems become
// lines of a report, what refuses a slot or an item, and what a path in a
// backup tree must not pass through. Private to the engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/journal/journal.h"

namespace tolva {
struct Contents;
struct UndoEntry;
class UndoKeeper;
}  // namespace tolva

namespace tolva::engine {

// What recovery may act on for an operation on the slot: every slot's listed
// items, the operation's own among them.
ListedItems listedScope(const SlotContext& slot, const SlotPlaces& places);
// What every operation does first, on the journal it goes on with: rolls
// back what an interrupted operation left, then any undo cut off midway,
// acting only on the listed items given and inside the backup folder.
std::vector<Problem> recoverWith(Journal& journal, const std::string& installFolder, const std::string& homeFolder,
                                 const ListedItems& listed);

// One line for a list of problems: the first in full, then how many more.
std::string summary(const std::vector<Problem>& problems);
// Clean-up problems are lines under an item or under the whole report, never
// items of their own.
void addCleanup(std::vector<std::string>& lines, const std::vector<Problem>& problems, const std::string& context);
void addRecoveryProblems(Report& report, const std::vector<Problem>& problems);
void addSkipped(Report& report, const std::vector<Problem>& skipped);

// Removes the slot's history entries beyond the length setting, after an
// operation that may have added one; what stays goes into the report.
void addExpiry(Report& report, const SlotPlaces& places, Journal& journal);

// The same with the removals left to the background clean-up after the
// report: the entries beyond the length renamed now, then removed later with
// `removals` (problems named by removalContext), the journal finished there.
void expireAndRemoveLater(Report& report, const SlotPlaces& places, const std::shared_ptr<Journal>& journal,
                          std::vector<CopyToDiscard> removals, const std::string& removalContext);

// Waits for the background clean-up of earlier operations (background_cleanup.h)
// and adds the problems it gave to the report's clean-up lines. Every
// operation does this before it touches the backup tree or the journal.
void settleEarlierCleanup(Report& report);
// Finishes the record of the slot's latest save, if it is being checked
// (record/later_check.h): now, as what a killed process left, with the
// problems in the report's clean-up lines; or, after a save's report, in the
// background clean-up, which the next operation and quitting wait for.
void finishCheckNow(const SlotPlaces& places, std::size_t threads, Report& report);
void finishCheckLater(const SlotPlaces& places, std::size_t threads);
// Tells the caller which item comes next; items are numbered from 1.
void tellProgress(const SlotContext& slot, const std::string& item);
// A bad slot backup folder name stops the whole operation: every item is
// refused. True when it did.
bool refuseSlot(const SlotContext& slot, const SlotPlaces& places, Report& report);
// How a save or restore begins: the earlier clean-up settled, the slot's places
// made, none when the slot is refused (each item reported so).
std::optional<SlotPlaces> beginOperation(const SlotContext& slot, Report& report);
// Why the item must not be acted on, or none.
std::optional<Reason> refusalOf(const SlotContext& slot, const SlotPlaces& places, const std::string& item);

// The first entry on the way from root down to path's folder that is not a
// real folder, or none. In a backup tree that is a link (or file) copied
// there for an earlier item: a path through it would lead out of the tree,
// to wherever the link points.
std::optional<std::string> nonFolderOnTheWay(const std::string& root, const std::string& path);
// Why an item beyond such an entry is left out.
Reason beyondLink(const std::string& root, const std::string& entry);

// A listed item that is itself a link is saved as the link, as cp -a does,
// and a restore puts the link back without writing where it points: the
// report's note of where it points.
Reason linkNote(const std::string& path);
// A save that would bring nothing new (engine_save_unchanged.cpp): when the
// items and the latest save's copies are as its record holds, that save
// becomes the new one as it stands, the save it was kept in the history as
// its records alone. True when it was done so, the report filled; false when
// the full way must be taken, nothing having changed.
struct LatestSave {
    const std::string& recordBytes;  // its record as it lies
    const Contents& record;          // what they say
    int historyKept;                 // how many saves the history keeps (historyLength)
};
bool saveUnchanged(const SlotContext& slot, const SlotPlaces& places, int backupDirFd, const LatestSave& latest,
                   Journal& journal, Report& report);

// The folder's entry for what was just renamed reaches the disk.
void syncFolder(int fd);

// What restoreSlot does, its undo entry described as given.
Report restoreItems(const SlotContext& slot, const std::string& undoDescription);

// Why a backup copy must not be put back (it is damaged), or none; asked
// once the copy beside the live item is made (copyMade, its path; empty
// when none could be made), before the swap. It may still set that copy's
// metadata.
using CopyRefusal = std::function<std::optional<Reason>(const std::string& copyMade)>;

// Copies path beside the live item toDestination, then swaps it into place,
// both as work says. The previous version moves to keepIn when given, else it
// is removed, or added to removeLater when given. True when the swap went
// through; a copy refused (damaged) is reported Refused and the live item left
// as it is.
bool replaceItem(const std::string& path, const std::string& toDestination, Report& report, Journal* journal,
                 const std::string& keepIn, const WorkOptions& work, std::vector<CopyToDiscard>* removeLater = nullptr,
                 const CopyRefusal& refusal = nullptr);
// Moves the live item to keepIn, a place in an undo entry: first aside under
// a temporary name beside it (recorded, so that a kill puts it back), then
// keepCopy. Reports it Removed, or Failed with the item left as it is.
bool moveIntoEntry(const std::string& item, const std::string& keepIn, Journal& journal, Report& report);

// True when some item went through while undo could not be kept and none
// was held back for it: only then does a report say it cannot be undone.
bool tookEffectWithoutUndo(const Report& report);
// Reports an item left as it is since its present version cannot be kept
// for undo (why: the system's words). Going on without undo would act on
// such an item (ItemReport::notKeptForUndo).
void reportNotKept(Report& report, const std::string& item, const Reason& why);

// How the present version of an item reaches its place in an undo entry.
enum class Keeping {
    ByRename,  // same file system: renamed there once the item is replaced
    Copied,    // already copied there whole: what is replaced is removed
};
// Makes ready keepIn, the item's place in an undo entry, before the item is
// touched: its folders made and, across file systems, the item copied there
// whole (a kill midway leaves no half copy). An error when it cannot be
// kept: the item must then be left as it is.
Result<Keeping> keepBeforehand(const std::string& item, const std::string& keepIn, Journal& journal);

// Notes the item in the keeper's entry and makes its place there ready
// before the item is touched. keepIn: where its present version goes when
// it is replaced, empty when nothing is to be kept there (it was not there,
// undo is given up, it lies inside an item kept already, or it was copied
// there whole already). The reason when it cannot be kept: the item must
// then be left as it is.
std::optional<Reason> readyToKeep(UndoKeeper& keeper, const std::string& item, bool wasThere, bool keepUndo,
                                  Journal& journal, std::string& keepIn);
// Removes an item that is there, its present version moved into the
// keeper's entry; where it cannot be kept there it is left as it is, unless
// undo is given up (keepUndo false). True when it was removed.
bool removeIntoEntry(UndoKeeper& keeper, const std::string& item, bool keepUndo, Journal& journal, Report& report);

}  // namespace tolva::engine
