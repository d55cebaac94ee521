#include "core/backup/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <optional>

#include "core/backup/dirs.h"
#include "core/backup/fd.h"
#include "core/backup/inspect.h"
#include "core/backup/journal.h"
#include "core/backup/log.h"
#include "core/backup/manifest.h"
#include "core/backup/paths.h"
#include "core/backup/safety.h"
#include "core/backup/tempnames.h"
#include "core/platform/platform.h"
#include "core/store/keys.h"

namespace tolva {
namespace {

const std::string kBackupFolderName = "SavedPrefs";

// One line for a list of problems: the first in full, then how many more.
std::string summary(const std::vector<Problem>& problems)
{
    if (problems.empty())
        return {};
    std::string text = problems.front().path + ": " + problems.front().reason;
    if (problems.size() > 1)
        text += " (and " + std::to_string(problems.size() - 1) + " more problems)";
    return text;
}

// Clean-up problems are lines under an item or under the whole report, never
// items of their own.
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

// A bad slot backup folder name stops the whole operation: every item is refused.
// Tells the caller which item comes next; items are numbered from 1.
void tellProgress(const SlotContext& slot, const std::string& item)
{
    if (slot.progress)
        slot.progress(static_cast<std::size_t>(&item - slot.items.data()) + 1, slot.items.size(), item);
}

bool refuseSlot(const SlotContext& slot, Report& report)
{
    const std::optional<std::string> why = refusalOfSlotFolder(slot.slotKey, slotBackupFolderName(slot.slotKey));
    if (!why)
        return false;
    for (const std::string& item : slot.items)
        report.add(item, Outcome::Refused, *why);
    if (slot.items.empty())
        report.add(slot.slotKey, Outcome::Refused, *why);
    return true;
}

std::optional<std::string> refusalOf(const SlotContext& slot, const std::string& item)
{
    return refusalOfItem(item, slot.homeFolder, backupFolderPath(slot.installFolder));
}

// The first entry on the way from root down to path's folder that is not a
// real folder, or none. In a backup tree that is a link (or file) copied
// there for an earlier item: a path through it would lead out of the tree,
// to wherever the link points.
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

// A listed item that is itself a link is saved as the link, as cp -a does,
// and a restore puts the link back without writing where it points.
std::string linkNote(const std::string& path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return "the backup holds a link to " + target + ", not " + target + "'s content";
}

std::string beyondText(const std::string& root, const std::string& entry)
{
    return "it lies beyond " + entry.substr(root.size()) + ", which the backup holds as a link";
}

void syncFolder(int fd)
{
    // The folder's entry for what was just renamed reaches the disk.
    (void)platform::syncFile(fd);
}

// The items reported missing at this save (from index first) that the earlier
// backup held a copy of: the save about to replace it drops that copy.
std::vector<std::string> itemsWithEarlierCopy(const std::string& slotFolder, const Report& report, std::size_t first)
{
    std::vector<std::string> found;
    const Result<std::optional<Manifest>> read = Manifest::read(slotFolder);
    const Manifest* earlier = read && *read ? &**read : nullptr;
    for (std::size_t i = first; i < report.items.size(); ++i) {
        const ItemReport& item = report.items[i];
        if (item.outcome != Outcome::Missing || item.insideListedItem)
            continue;
        const std::string copy = backupCopyPath(slotFolder, item.path);
        if (pathExists(copy) && !nonFolderOnTheWay(slotFolder, copy) && (!earlier || earlier->covers(item.path)))
            found.push_back(item.path);
    }
    return found;
}

}  // namespace

std::string backupFolderPath(const std::string& installFolder)
{
    return joinPath(installFolder, kBackupFolderName);
}

std::string slotBackupFolderPath(const SlotContext& slot)
{
    return joinPath(backupFolderPath(slot.installFolder),
                                          slotBackupFolderName(slot.slotKey));
}

std::string backupCopyPath(const std::string& slotBackupFolder, const std::string& item)
{
    return joinPath(slotBackupFolder, item);
}

std::vector<Problem> recoverInterruptedOperation(const std::string& installFolder)
{
    const std::string backupFolder = backupFolderPath(installFolder);
    if (!pathExists(backupFolder))
        return {};
    return Journal(backupFolder).recover();
}

bool interruptedOperationPending(const std::string& installFolder)
{
    return pathExists(Journal(backupFolderPath(installFolder)).path());
}

Report saveSlot(const SlotContext& slot)
{
    Report report;
    // 1. The list and the slot backup folder name.
    if (refuseSlot(slot, report))
        return report;
    const std::string folderName = slotBackupFolderName(slot.slotKey);
    const std::string backupFolder = backupFolderPath(slot.installFolder);
    const std::string slotFolder = joinPath(backupFolder, folderName);

    createWritableDirectory(backupFolder);
    UniqueFd backupDir(::open(backupFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int openError = errno;
    if (!backupDir && openError == ENOENT) {
        // The real cause: why it was not made.
        if (const Result<void> made = makeDirectory(backupFolder); !made)
            openError = made.error().code;
    }
    Journal journal(backupFolder);
    if (backupDir)
        addRecoveryProblems(report, journal.recover());

    // 2. The earlier backup is not removed first: the new one is built in a
    //    staging folder and takes its place only once it is complete.
    const std::string staging = temporaryName("new", folderName);
    const std::string aside = temporaryName("old", folderName);
    const std::string stagingPath = joinPath(backupFolder, staging);
    int error = backupDir ? 0 : openError;
    if (!error) {
        if (const Result<void> added = journal.add({slotFolder, stagingPath, joinPath(backupFolder, aside)}); !added)
            error = added.error().code;
    }
    if (!error && ::mkdirat(backupDir.get(), staging.c_str(), 0777) != 0)
        error = errno;
    if (error) {
        for (const std::string& item : slot.items)
            report.add(item, Outcome::Failed, "the backup folder " + backupFolder + " cannot be written: " + errorText(error));
        addCleanup(report.cleanup, journal.finish(), "");
        return report;
    }

    // 3. Each item in list order; unsafe ones are refused, the others proceed.
    const std::size_t first = report.items.size();
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<std::string> why = refusalOf(slot, item))
            report.add(item, Outcome::Refused, *why);
        else
            saveItem(item, stagingPath, report);
    }
    bool failed = false;
    std::vector<std::string> saved;
    for (std::size_t i = first; i < report.items.size(); ++i) {
        failed = failed || report.items[i].outcome == Outcome::Failed;
        if (report.items[i].outcome == Outcome::Copied && !report.items[i].insideListedItem)
            saved.push_back(report.items[i].path);
    }

    // 4. All whole: record what the backup holds, last, then swap it in.
    //    Else keep the earlier one as it is.
    const std::vector<std::string> earlierCopiesDropped = itemsWithEarlierCopy(slotFolder, report, first);
    std::string leftover;
    int recordError = 0;
    if (!failed) {
        UniqueFd stagingDir(openDirectoryAt(backupDir.get(), staging.c_str()));
        if (!stagingDir)
            recordError = errno;
        else if (const Result<void> written = Manifest(saved).write(stagingDir.get()); !written)
            recordError = written.error().code;
        if (!recordError)
            error = platform::syncFileSystemOf(stagingDir.get()) == 0 ? 0 : errno;
        if (!recordError && !error) {
            const Result<std::string> swapped = swapIntoPlace(backupDir.get(), staging, folderName, aside);
            error = swapped ? 0 : swapped.error().code;
            leftover = swapped ? *swapped : std::string();
        }
        if (!recordError && !error)
            syncFolder(backupDir.get());
    }
    if (failed || recordError || error) {
        const std::string why = failed        ? "the earlier backup was kept because another item could not be copied"
                                : recordError ? "the earlier backup was kept because the record of what this backup "
                                                "holds could not be written: " + errorText(recordError)
                                              : "the new backup could not replace the earlier one: " + errorText(error);
        for (std::size_t i = first; i < report.items.size(); ++i)
            if (report.items[i].outcome == Outcome::Copied)
                report.items[i] = {report.items[i].path, Outcome::NotApplied, why};
        addCleanup(report.cleanup, removeAt(backupDir.get(), staging, stagingPath).problems(), "removing the unused copy: ");
    } else {
        for (ItemReport& item : report.items)
            if (std::find(earlierCopiesDropped.begin(), earlierCopiesDropped.end(), item.path) != earlierCopiesDropped.end())
                item.reason = "it was not there to save, so the backup no longer holds the copy saved before";
        if (!leftover.empty())
            addCleanup(report.cleanup, discardCopy(joinPath(backupFolder, leftover), slotFolder),
                       "removing the earlier backup: ");
        // Nothing saved: the slot has no backup, as after removing it.
        if (saved.empty()) {
            const UniqueFd slotDir(openDirectoryAt(backupDir.get(), folderName.c_str()));
            if (slotDir && ::unlinkat(slotDir.get(), kManifestName.c_str(), 0) == 0)
                (void)::unlinkat(backupDir.get(), folderName.c_str(), AT_REMOVEDIR);
        }
    }
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    return report;
}

void saveItem(const std::string& path, const std::string& toDestination, Report& report)
{
    // 1. The backup copy path: the item's absolute path nested under the destination.
    const std::string copyPathName = backupCopyPath(toDestination, path);
    // An earlier item copied a link on this path: the item is saved through
    // that link's own copy, and following it would write outside the backup.
    if (const auto entry = nonFolderOnTheWay(toDestination, copyPathName)) {
        report.add(path, Outcome::Refused, beyondText(toDestination, *entry));
        logLine(lcBackup(), "Copy operation.");
        return;
    }
    // 2. Its folder; a failure shows in the copy below.
    createWritableDirectory(parentPath(copyPathName));
    // 3. The copy. An item missing now is left out of the backup.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            report.add(path, Outcome::Missing, "left out of the backup");
        else
            report.add(path, Outcome::Failed, errorText(error));
    } else {
        // Already there: listed twice, or inside a folder listed too. Copy afresh.
        if (pathExists(copyPathName))
            (void)removeTree(copyPathName);
        const CopyResult copy = copyPath(path, copyPathName);
        if (!copy.ok())
            report.add(path, Outcome::Failed, summary(copy.errors));
        else if (copy.entriesCopied == 0 && !copy.skipped.empty())
            report.add(path, Outcome::SkippedSpecial, copy.skipped.front().reason);
        else if (S_ISLNK(st.st_mode))
            report.add(path, Outcome::Copied, linkNote(path));
        else
            report.add(path, Outcome::Copied);
        if (copy.entriesCopied > 0)
            addSkipped(report, copy.skipped);
    }
    // 4. One log line per item, whatever came of it.
    logLine(lcBackup(), "Copy operation.");
}

Report restoreSlot(const SlotContext& slot)
{
    Report report;
    if (refuseSlot(slot, report))
        return report;
    const std::string backupFolder = backupFolderPath(slot.installFolder);
    Journal journal(backupFolder);
    if (pathExists(backupFolder))
        addRecoveryProblems(report, journal.recover());
    const std::string slotFolder = slotBackupFolderPath(slot);
    const Result<std::optional<Manifest>> manifest = Manifest::read(slotFolder);
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<std::string> why = refusalOf(slot, item)) {
            report.add(item, Outcome::Refused, *why);
            continue;
        }
        // 1. The backup copy path.
        const std::string copy = backupCopyPath(slotFolder, item);
        if (const auto entry = nonFolderOnTheWay(slotFolder, copy)) {
            report.add(item, Outcome::NoBackupCopy, beyondText(slotFolder, *entry) + "; left as it is");
            continue;
        }
        // Without a backup copy the live item is left exactly as it is.
        if (!manifest) {
            report.add(item, Outcome::Failed, "the backup's record of saved items cannot be read: "
                                                  + errorText(manifest.error().code) + "; left as it is");
            continue;
        }
        if (!pathExists(copy)) {
            report.add(item, Outcome::NoBackupCopy, "no backup copy was saved; left as it is");
            continue;
        }
        // A folder made in the backup only on the way to another item's copy
        // holds that copy, not this item: restoring it would drop the rest.
        if (*manifest && !(*manifest)->covers(item)) {
            report.add(item, Outcome::NoBackupCopy, "the last save did not hold it, only items inside it; left as it is");
            continue;
        }
        // What a swap could not take back is refused while nothing is touched.
        if (const std::optional<std::string> why = obstacleToReplacing(item)) {
            report.add(item, Outcome::Refused, *why + "; left as it is");
            continue;
        }
        // 2 and 3. The live item is replaced only once its copy is complete.
        restoreItem(copy, item, report, &journal);
    }
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    return report;
}

void restoreItem(const std::string& path, const std::string& toDestination, Report& report,
                           Journal* journal)
{
    std::string parent;
    std::string name;
    splitParent(toDestination, parent, name);
    // 1. The live item's folder, made again if it vanished since the save.
    createWritableDirectory(parent);
    UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        report.add(toDestination, Outcome::Failed, parent + ": " + errorText(errno));
        logLine(lcBackup(), "Restore operation.");
        return;
    }
    // 2. The copy goes beside the live item under a temporary name, recorded
    //    first so that recovery can undo a restore killed midway.
    const std::string newName = temporaryName("new", name);
    const std::string oldName = temporaryName("old", name);
    // Without a journal (a read-only backup tree) the restore still goes on:
    // only a kill in the rare move-aside fallback would then need a hand.
    if (journal)
        (void)journal->add({toDestination, joinPath(parent, newName), joinPath(parent, oldName)});
    int error = 0;
    const CopyResult copy = copyAt(AT_FDCWD, path, dir.get(), newName, path);
    std::string leftover;
    if (copy.ok() && copy.entriesCopied > 0) {
        // Data on disk before the swap, the folder's new entry after it.
        error = platform::syncFileSystemOf(dir.get()) == 0 ? 0 : errno;
        if (!error) {
            const Result<std::string> swapped = swapIntoPlace(dir.get(), newName, name, oldName);
            error = swapped ? 0 : swapped.error().code;
            leftover = swapped ? *swapped : std::string();
        }
        if (!error)
            syncFolder(dir.get());
    }
    if (!copy.ok() || copy.entriesCopied == 0 || error) {
        const std::string why = !copy.ok() ? summary(copy.errors)
                                : error   ? "replacing the live item: " + errorText(error)
                                          : "the backup copy is not a file, folder or link";
        report.add(toDestination, Outcome::Failed, why + "; the live item was left as it was");
        (void)removeAt(dir.get(), newName, joinPath(parent, newName));
    } else {
        report.add(toDestination, Outcome::Restored);
        const std::size_t restored = report.items.size() - 1;
        addSkipped(report, copy.skipped);
        // 3. Only now does the previous live item go.
        if (!leftover.empty())
            addCleanup(report.items[restored].cleanup,
                       discardCopy(joinPath(parent, leftover), toDestination),
                       "removing the previous version: ");
    }
    logLine(lcBackup(), "Restore operation.");
}

Report deleteSlot(const SlotContext& slot)
{
    Report report;
    addRecoveryProblems(report, recoverInterruptedOperation(slot.installFolder));
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<std::string> why = refusalOf(slot, item))
            report.add(item, Outcome::Refused, *why);
        else
            deleteItem(item, report);
    }
    return report;
}

void deleteItem(const std::string& path, Report& report)
{
    if (!pathExists(path)) {
        report.add(path, Outcome::Missing, "nothing to remove");
        return;
    }
    const RemoveResult removal = removeTree(path);
    if (removal.ok())
        report.add(path, Outcome::Removed);
    else if (removal.errors.empty())
        report.add(path, Outcome::Failed, "everything on its own file system was removed, but not " + summary(removal.left));
    else
        report.add(path, Outcome::Failed, summary(removal.problems()));
}

}  // namespace tolva
