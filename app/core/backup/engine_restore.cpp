// Restore: each listed item that has a backup copy is replaced by it, the
// copy made beside the live item first and then swapped in whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <future>
#include <memory>
#include <optional>

#include "core/backup/copy/copy.h"
#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/history/undo_keeper.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/backup/record/manifest.h"
#include "core/backup/undo_operation.h"
#include "core/backup/verify.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/format/slot_keys.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/inspect.h"
#include "core/fs/tempnames.h"
#include "core/fs/work_threads.h"
#include "core/platform/platform.h"

namespace tolva {

using namespace engine;

Report restoreSlot(const SlotContext& slot)
{
    return restoreItems(slot, undoDescription(UndoneOperation::Restore, applicationName(slot.slotKey)));
}

namespace engine {

Report restoreItems(const SlotContext& slot, const std::string& undoDescription)
{
    Report report;
    const std::optional<SlotPlaces> begun = beginOperation(slot, report);
    if (!begun)
        return report;
    const SlotPlaces& places = *begun;
    // Shared with the background clean-up, which finishes it when asked to.
    const auto journalShared = std::make_shared<Journal>(places.backupFolder);
    Journal& journal = *journalShared;
    if (pathExists(places.backupFolder))
        addRecoveryProblems(report,
                            recoverWith(journal, slot.installFolder, slot.homeFolder, listedScope(slot, places)));
    // An earlier save is read in place of the latest, the slot backup folder.
    const std::optional<std::string> badSave =
        slot.fromSave.empty() ? std::nullopt : refusalOfSave(slot.installFolder, places.slotFolderName, slot.fromSave);
    const std::string slotFolder = slot.fromSave.empty() || badSave ? places.slotFolder : slot.fromSave;
    // Its copies: those of the next save, for a save that held the same.
    const std::string filesFolder = slotFolder == places.slotFolder
                                        ? slotFolder
                                        : filesOfSave(slot.installFolder, places.slotFolderName, slotFolder);
    // Read only from the backup tree itself, never through a link in it.
    std::optional<std::string> linkedSave = badSave;
    for (const std::string* folder : {&slotFolder, &filesFolder}) {
        if (linkedSave)
            break;
        if (const Result<void> real = realFoldersBelow(places.backupFolder, *folder); !real)
            linkedSave = real.error().message;
    }
    const Result<std::optional<Manifest>> manifest = Manifest::read(slotFolder);
    const Result<std::optional<Contents>> contents = readContents(slotFolder);
    UndoKeeper keeper(slot.installFolder, places.slotFolderName, EntryKind::Restore, undoDescription, journal);
    std::vector<CopyToDiscard> replaced;  // with slot.cleanUpLater: removed after the report
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<Reason> why = refusalOf(slot, places, item)) {
            report.add(item, Outcome::Refused, *why);
            continue;
        }
        if (linkedSave) {
            report.add(item, Outcome::Refused, Reason(*linkedSave).then(ReasonCode::LeftAsItIs));
            continue;
        }
        // 1. The backup copy path.
        const std::string copy = backupCopyPath(filesFolder, item);
        if (const auto entry = nonFolderOnTheWay(filesFolder, copy)) {
            report.add(item, Outcome::NoBackupCopy, beyondLink(filesFolder, *entry).then(ReasonCode::LeftAsItIs));
            continue;
        }
        // Without a backup copy the live item is left exactly as it is.
        if (!manifest) {
            report.add(
                item, Outcome::Failed,
                Reason(ReasonCode::RecordUnreadable, {errorText(manifest.error().code)}).then(ReasonCode::LeftAsItIs));
            continue;
        }
        if (!pathExists(copy)) {
            report.add(item, Outcome::NoBackupCopy, Reason(ReasonCode::NoBackupCopySaved).then(ReasonCode::LeftAsItIs));
            continue;
        }
        // A folder made in the backup only on the way to another item's copy
        // holds that copy, not this item: restoring it would drop the rest.
        if (*manifest && !(*manifest)->covers(item)) {
            report.add(item, Outcome::NoBackupCopy, Reason(ReasonCode::OnlyInsideSaved).then(ReasonCode::LeftAsItIs));
            continue;
        }
        // A copy that no longer matches the save's record is never put back.
        // It is checked while it is copied beside the live item (the two read
        // the same files); the swap waits for the check.
        std::future<std::optional<std::string>> damage =
            runBeside([&filesFolder, &contents, &item] { return damageOf(filesFolder, contents, item); });
        const auto damageText = [](const std::string& what) {
            return Reason(ReasonCode::Damaged, {what}).then(ReasonCode::LeftAsItIs);
        };
        // What a swap could not take back is refused while nothing is touched.
        if (const std::optional<Reason> why = obstacleToReplacing(item)) {
            const std::optional<std::string> damaged = damage.get();
            report.add(item, Outcome::Refused, damaged ? damageText(*damaged) : why->then(ReasonCode::LeftAsItIs));
            continue;
        }
        // 2 and 3. The live item is replaced only once its copy is complete,
        //    and what it held goes to the undo entry.
        const bool wasThere = pathExists(item);
        // What it holds is kept for undo before it is touched; where it
        // cannot be, it is left as it is (unless undo was given up).
        std::string keepIn;
        if (const std::optional<Reason> notKept = readyToKeep(keeper, item, wasThere, slot.keepUndo, journal, keepIn)) {
            if (const std::optional<std::string> damaged = damage.get())
                report.add(item, Outcome::Refused, damageText(*damaged));
            else
                reportNotKept(report, item, *notKept);
            continue;
        }
        const bool swapped = replaceItem(
            copy, item, report, &journal, keepIn, slot.work, slot.cleanUpLater ? &replaced : nullptr,
            [&](const std::string& copyMade) -> std::optional<Reason> {
                if (const std::optional<std::string> damaged = damage.get())
                    return damageText(*damaged);
                // The item as saved: its recorded metadata on the copy.
                const std::vector<Problem> unset = copyMade.empty() ? std::vector<Problem>()
                                                                    : applyRecordedMetadata(contents, item, copyMade);
                if (unset.empty())
                    return std::nullopt;
                return Reason(unset.front().path + ": " + unset.front().reason).then(ReasonCode::LeftAsItIs);
            });
        if (swapped)
            keeper.done(item);
        // A damaged copy is refused as the other refusals are, with no log line.
        if (swapped || report.items.back().outcome != Outcome::Refused)
            logLine(lcBackup(), "Restore operation.");
    }
    addCleanup(report.cleanup, keeper.finish(), "keeping the undo entry: ");
    if (!keeper.unavailable().empty() && tookEffectWithoutUndo(report))
        report.cleanup.push_back("this restore cannot be undone: " + keeper.unavailable().english());
    if (!slot.cleanUpLater) {
        addExpiry(report, places, journal);
        addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
        return report;
    }
    expireAndRemoveLater(report, places, journalShared, std::move(replaced), "removing the previous version: ");
    return report;
}

bool replaceItem(const std::string& path, const std::string& toDestination, Report& report, Journal* journal,
                 const std::string& keepIn, const WorkOptions& work, std::vector<CopyToDiscard>* removeLater,
                 const CopyRefusal& refusal)
{
    std::string parent;
    std::string name;
    splitParent(toDestination, parent, name);
    // 1. The live item's folder, made again if it vanished since the save.
    createWritableDirectory(parent);
    UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        const int error = errno;
        if (const std::optional<Reason> refused = refusal ? refusal({}) : std::nullopt)
            report.add(toDestination, Outcome::Refused, *refused);
        else
            report.add(toDestination, Outcome::Failed, parent + ": " + errorText(error));
        return false;
    }
    // 2. The copy goes beside the live item under a temporary name, recorded
    //    first so that recovery can undo a restore killed midway.
    const std::string newName = temporaryName("new", name);
    const std::string oldName = temporaryName("old", name);
    // Without a journal (a read-only backup tree) the restore still goes on:
    // only a kill in the rare move-aside fallback would then need a hand.
    // The previous version is known by its identity, so that recovery moves
    // only that into the undo entry.
    const bool recorded = journal
                          && journal->add({toDestination, joinPath(parent, newName), joinPath(parent, oldName), keepIn,
                                           keepIn.empty() ? std::string() : identityOf(toDestination)});
    int error = 0;
    CopyOptions options;
    options.threads = work.copyThreads;
    options.entryReached = work.entryReached;
    const CopyResult copy = copyAt(AT_FDCWD, path, dir.get(), newName, path, options);
    if (const std::optional<Reason> refused = refusal ? refusal(copy.ok() ? joinPath(parent, newName) : std::string())
                                                      : std::nullopt) {
        report.add(toDestination, Outcome::Refused, *refused);
        (void)removeAt(dir.get(), newName, joinPath(parent, newName));
        return false;
    }
    std::string leftover;
    if (copy.ok() && copy.entriesCopied > 0) {
        // Data on disk before the swap, the folder's new entry after it.
        error = platform::syncFileSystemOf(dir.get()) == 0 ? 0 : errno;
        if (!error) {
            const SwapOptions swapWay{.keepPrevious = !keepIn.empty(), .moveAside = work.moveAsideSwap};
            const Result<std::string> swapped = swapIntoPlace(dir.get(), newName, name, oldName, swapWay);
            error = swapped ? 0 : swapped.error().code;
            leftover = swapped ? *swapped : std::string();
        }
        if (!error)
            syncFolder(dir.get());
    }
    if (!copy.ok() || copy.entriesCopied == 0 || error) {
        const Reason why = !copy.ok() ? Reason(summary(copy.errors))
                           : error    ? Reason(ReasonCode::ReplacingFailed, {errorText(error)})
                                      : Reason(ReasonCode::NotFileFolderOrLink);
        report.add(toDestination, Outcome::Failed, why.then(ReasonCode::LiveItemLeftAsItWas));
        (void)removeAt(dir.get(), newName, joinPath(parent, newName));
        return false;
    }
    report.add(toDestination, Outcome::Restored);
    const std::size_t restored = report.items.size() - 1;
    addSkipped(report, copy.skipped);
    // 3. Only now does the previous live item go: into the undo entry, or away.
    if (!leftover.empty() && !keepIn.empty())
        addCleanup(report.items[restored].cleanup, keepCopy(joinPath(parent, leftover), keepIn, toDestination),
                   "keeping the previous version: ");
    // Removed later only when recorded: then a kill before that loses nothing.
    else if (!leftover.empty() && removeLater && recorded)
        removeLater->push_back({joinPath(parent, leftover), toDestination});
    else if (!leftover.empty())
        addCleanup(report.items[restored].cleanup, discardCopy(joinPath(parent, leftover), toDestination),
                   "removing the previous version: ");
    return true;
}

}  // namespace engine

}  // namespace tolva
