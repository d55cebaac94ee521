// The backup tree's paths, recovery, delete, and the steps all three
// operations share. Save is in engine_save.cpp, restore in engine_restore.cpp.
#include "core/backup/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/history/undo_keeper.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/backup/record/later_check.h"
#include "core/backup/record/manifest.h"
#include "core/backup/undo_operation.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/format/slot_keys.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/inspect.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

}  // namespace

namespace engine {

// Empty for no problems; with three it reads "p: r (and 2 more problems)", naming only the first.
std::string summary(const std::vector<Problem>& problems)
{
    if (problems.empty())
        return {};
    std::string text = problems.front().path + ": " + problems.front().reason;
    if (problems.size() > 1)
        text += " (and " + std::to_string(problems.size() - 1) + " more problems)";
    return text;
}

// A copy of the slot's listed items, with the slot folder's name added for the slot's own items,
// so recovery stays within these.
ListedItems listedScope(const SlotContext& slot, const SlotPlaces& places)
{
    ListedItems scope = slot.listed;
    scope.add(places.slotFolderName, slot.items);
    return scope;
}

// The journal's own recovery runs before interrupted undos are rolled back; the result holds its
// problems first, then theirs.
std::vector<Problem> recoverWith(Journal& journal, const std::string& installFolder, const std::string& homeFolder,
                                 const ListedItems& listed)
{
    std::vector<Problem> problems = journal.recover(listed);
    const std::vector<Problem> rolledBack = rollBackInterruptedUndos(installFolder, homeFolder, listed, journal);
    problems.insert(problems.end(), rolledBack.begin(), rolledBack.end());
    return problems;
}

// One line per problem, each prefixed by context.
void addCleanup(std::vector<std::string>& lines, const std::vector<Problem>& problems, const std::string& context)
{
    for (const Problem& problem : problems)
        lines.push_back(context + problem.path + ": " + problem.reason);
}

void addRecoveryProblems(Report& report, const std::vector<Problem>& problems)
{
    addCleanup(report.cleanup, problems, "after an earlier interrupted operation: ");
}

void addSkipped(Report& report, const std::vector<Problem>& skipped)
{
    for (const Problem& item : skipped)
        report.add(item.path, Outcome::SkippedSpecial, item.reason, true);
}

void addExpiry(Report& report, const SlotPlaces& places, Journal& journal)
{
    addCleanup(report.cleanup,
               expireHistory(places.installFolder, places.slotFolderName, historyLength(places.installFolder), journal),
               "removing the oldest history entries: ");
}

// Renames expired entries now and posts their removal, with the removals given, to the background;
// the journal is shared so the posted task keeps it alive until it finishes it.
void expireAndRemoveLater(Report& report, const SlotPlaces& places, const std::shared_ptr<Journal>& journal,
                          std::vector<CopyToDiscard> removals, const std::string& removalContext)
{
    // Expired entries are renamed now (recorded in the journal), so that the
    // history already reads as it will stay; only their removal waits.
    std::vector<CopyToDiscard> expired;
    addCleanup(report.cleanup,
               expireHistory(places.installFolder, places.slotFolderName, historyLength(places.installFolder), *journal,
                             &expired),
               "removing the oldest history entries: ");
    // Nothing to remove, so the journal is finished here and no task is posted.
    if (removals.empty() && expired.empty()) {
        addCleanup(report.cleanup, journal->finish(), "cleaning up: ");
        return;
    }
    // The task's lines are only collected when a later settleEarlierCleanup waits for it;
    // finishing the journal last keeps its records until every removal has run.
    backgroundCleanup().post([journal, removals = std::move(removals), removalContext, expired = std::move(expired)] {
        std::vector<std::string> lines;
        for (const CopyToDiscard& removal : removals)
            addCleanup(lines, discardCopy(removal.copy, removal.live), removalContext);
        for (const CopyToDiscard& entry : expired)
            addCleanup(lines, discardCopy(entry.copy, entry.live), "removing the oldest history entries: ");
        addCleanup(lines, journal->finish(), "cleaning up: ");
        return lines;
    });
}

void settleEarlierCleanup(Report& report)
{
    // Waits for cleanup posted by an earlier operation and adds its lines to this report.
    const std::vector<std::string> lines = backgroundCleanup().wait();
    report.cleanup.insert(report.cleanup.end(), lines.begin(), lines.end());
}

namespace {

// A slot folder that does not exist (ENOENT) has nothing to check and gives no problem; any other
// opening error is one problem for the slot folder.
std::vector<Problem> finishCheck(const std::string& installFolder, const std::string& slotFolder, std::size_t threads)
{
    const Result<UniqueFd> folder = openRealFolders(installFolder, slotFolder);
    if (!folder)
        return folder.error().code == ENOENT ? std::vector<Problem>()
                                             : std::vector<Problem>{{slotFolder, folder.error().message}};
    return finishRecord(folder->get(), slotFolder, threads);
}

}  // namespace

void finishCheckNow(const SlotPlaces& places, std::size_t threads, Report& report)
{
    addCleanup(report.cleanup, finishCheck(places.installFolder, places.slotFolder, threads), kSaveCheckLineStart);
}

void finishCheckLater(const SlotPlaces& places, std::size_t threads)
{
    // Captures copies of the two paths, since places may be gone when the task runs.
    backgroundCleanup().post([installFolder = places.installFolder, slotFolder = places.slotFolder, threads] {
        std::vector<std::string> lines;
        addCleanup(lines, finishCheck(installFolder, slotFolder, threads), kSaveCheckLineStart);
        return lines;
    });
}

// The position comes from the address of item within slot.items, so item must refer to an element
// of it, not a copy: the third element reports 3 of the item count.
void tellProgress(const SlotContext& slot, const std::string& item)
{
    if (slot.progress)
        slot.progress(static_cast<std::size_t>(&item - slot.items.data()) + 1, slot.items.size(), item);
}

// Every item is refused with the same reason; with no items the slot key itself is reported, so
// the report still tells of the refusal.
bool refuseSlot(const SlotContext& slot, const SlotPlaces& places, Report& report)
{
    const std::optional<Reason> why = refusalOfSlotFolder(slot.slotKey, places.slotFolderName);
    if (!why)
        return false;
    for (const std::string& item : slot.items)
        report.add(item, Outcome::Refused, *why);
    if (slot.items.empty())
        report.add(slot.slotKey, Outcome::Refused, *why);
    return true;
}

// Earlier background cleanup is settled before the check is finished, and neither check nor
// operation goes on for a refused slot.
std::optional<SlotPlaces> beginOperation(const SlotContext& slot, Report& report)
{
    settleEarlierCleanup(report);
    SlotPlaces places = SlotPlaces::of(slot.installFolder, slot.slotKey);
    if (refuseSlot(slot, places, report))
        return std::nullopt;
    finishCheckNow(places, slot.work.copyThreads, report);
    return places;
}

std::optional<Reason> refusalOf(const SlotContext& slot, const SlotPlaces& places, const std::string& item)
{
    return refusalOfItem(item, slot.homeFolder, places.backupFolder);
}

// Checks each folder between root and path's last component with lstat, so a link counts as not a
// folder: root "/h" and path "/h/a/b/c" check "/h/a" then "/h/a/b", never "/h/a/b/c". The first
// missing one ends the walk with none.
std::optional<std::string> nonFolderOnTheWay(const std::string& root, const std::string& path)
{
    for (std::size_t from = root.size(), slash; (slash = path.find('/', from + 1)) != std::string::npos; from = slash) {
        const std::string at = path.substr(0, slash);
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0)
            return std::nullopt;  // not there yet: made as a real folder
        if (!S_ISDIR(st.st_mode))
            return at;
    }
    return std::nullopt;
}

// Assumes entry starts with root; the reason carries only the part past it.
Reason beyondLink(const std::string& root, const std::string& entry)
{
    return Reason(ReasonCode::BeyondLink, {entry.substr(root.size())});
}

// A failed sync is ignored.
void syncFolder(int fd)
{
    (void)platform::syncFile(fd);
}

}  // namespace engine

using namespace engine;

void settleSlotForReading(const SlotContext& slot, Report& report)
{
    settleEarlierCleanup(report);
    // Only an assigned slot has a check to finish.
    if (isAssigned(slot.slotKey))
        finishCheckNow(SlotPlaces::of(slot.installFolder, slot.slotKey), slot.work.copyThreads, report);
}

std::string slotBackupFolderPath(const SlotContext& slot)
{
    return SlotPlaces::of(slot.installFolder, slot.slotKey).slotFolder;
}

// Waits for background cleanup first, so it does not change the journal's files while they are
// recovered; with no backup folder there is nothing to recover.
std::vector<Problem> recoverInterruptedOperation(const std::string& installFolder, const ListedItems& listed,
                                                 const std::string& homeFolder)
{
    // Its problems stay for the next report: they are lines, not a Problem.
    backgroundCleanup().awaitIdle();
    const std::string backupFolder = backupFolderPath(installFolder);
    if (!pathExists(backupFolder))
        return {};
    Journal journal(backupFolder);
    std::vector<Problem> problems = recoverWith(journal, installFolder, homeFolder, listed);
    const std::vector<Problem> finished = journal.finish();
    problems.insert(problems.end(), finished.begin(), finished.end());
    return problems;
}

bool interruptedOperationPending(const std::string& installFolder)
{
    // The clean-up's own records are settled when it ends.
    backgroundCleanup().awaitIdle();
    // A journal file still present after background cleanup is idle means an operation was
    // interrupted.
    return pathExists(Journal(backupFolderPath(installFolder)).path());
}

Report deleteSlot(const SlotContext& slot)
{
    Report report;
    settleEarlierCleanup(report);
    // Recovered by the journal this delete goes on with, so that its finish
    // holds records found from before to the same scope.
    const SlotPlaces places = SlotPlaces::of(slot.installFolder, slot.slotKey);
    // Recovery runs only when the backup folder exists; the same journal then records this delete.
    Journal journal(places.backupFolder);
    if (pathExists(places.backupFolder))
        addRecoveryProblems(report,
                            recoverWith(journal, slot.installFolder, slot.homeFolder, listedScope(slot, places)));
    // For a refused slot the check is skipped and the undo keeper is disabled, yet each item is
    // still handled below.
    if (!refusalOfSlotFolder(slot.slotKey, places.slotFolderName))
        finishCheckNow(places, slot.work.copyThreads, report);
    UndoKeeper keeper(slot.installFolder, places.slotFolderName, EntryKind::Delete,
                      undoDescription(UndoneOperation::Delete, applicationName(slot.slotKey)), journal);
    if (const std::optional<Reason> why = refusalOfSlotFolder(slot.slotKey, places.slotFolderName))
        keeper.disable(*why);
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<Reason> why = refusalOf(slot, places, item)) {
            report.add(item, Outcome::Refused, *why);
            continue;
        }
        // deleteItem reports a missing item as Missing.
        if (!pathExists(item)) {
            deleteItem(item, report);
            continue;
        }
        // A mount inside would move into the entry with the item, and an
        // immutable file would stay in the history for good: such an item
        // is removed outright, as far as it can be.
        if (const std::optional<Reason> why = obstacleToKeeping(item)) {
            deleteItem(item, report);
            report.items.back().cleanup.push_back("it cannot be undone: " + why->english());
            continue;
        }
        (void)removeIntoEntry(keeper, item, slot.keepUndo, journal, report);
    }
    addCleanup(report.cleanup, keeper.finish(), "keeping the undo entry: ");
    // Said only when something took effect without an undo entry.
    if (!keeper.unavailable().empty() && tookEffectWithoutUndo(report))
        report.cleanup.push_back("this delete cannot be undone: " + keeper.unavailable().english());
    addExpiry(report, places, journal);
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    return report;
}

// Keeps room in the entry first, records the move in the journal, then renames the item aside
// within its own folder; each failure before that rename leaves the item as it was.
bool engine::moveIntoEntry(const std::string& item, const std::string& keepIn, Journal& journal, Report& report)
{
    std::string parent;
    std::string name;
    splitParent(item, parent, name);
    UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        report.add(item, Outcome::Failed, Reason(parent + ": " + errorText(errno)).then(ReasonCode::LeftAsItIs));
        return false;
    }
    // Room for it in the entry first: where there is none, it stays.
    const Result<Keeping> ready = keepBeforehand(item, keepIn, journal);
    if (!ready) {
        reportNotKept(report, item, ready.error().message);
        return false;
    }
    // A copied item is discarded after the rename, so its journal record holds no entry folder or
    // identity; otherwise the renamed item itself is moved into keepIn.
    const bool copied = *ready == Keeping::Copied;
    // Put aside first under a recorded name: a kill before it reaches the
    // entry puts it back, as if the delete had not happened.
    const std::string oldName = temporaryName("old", name);
    const std::string aside = joinPath(parent, oldName);
    if (const Result<void> added =
            journal.add({item, joinPath(parent, temporaryName("new", name)), aside, copied ? std::string() : keepIn,
                         copied ? std::string() : identityOf(item)});
        !added) {
        report.add(item, Outcome::Failed, Reason(added.error().message).then(ReasonCode::LeftAsItIs));
        return false;
    }
    // Both names are in the same folder, so this is one rename; the item is reported removed only
    // after it succeeds.
    if (::renameat(dir.get(), name.c_str(), dir.get(), oldName.c_str()) != 0) {
        report.add(item, Outcome::Failed, Reason(errorText(errno)).then(ReasonCode::LeftAsItIs));
        return false;
    }
    // Synced so the rename is on disk before the item is reported removed and moved on.
    syncFolder(dir.get());
    report.add(item, Outcome::Removed);
    if (copied)
        addCleanup(report.items.back().cleanup, discardCopy(aside, item), "removing it: ");
    else
        addCleanup(report.items.back().cleanup, keepCopy(aside, keepIn, item), "keeping it for undo: ");
    return true;
}

void deleteItem(const std::string& path, Report& report)
{
    if (!pathExists(path)) {
        report.add(path, Outcome::Missing, ReasonCode::NothingToRemove);
        return;
    }
    // A removal with no errors yet not ok left entries behind, which are named instead of errors.
    const RemoveResult removal = removeTree(path);
    if (removal.ok())
        report.add(path, Outcome::Removed);
    else if (removal.errors.empty())
        report.add(path, Outcome::Failed, Reason(ReasonCode::RemovedButNot, {summary(removal.left)}));
    else
        report.add(path, Outcome::Failed, summary(removal.problems()));
}

}  // namespace tolva
