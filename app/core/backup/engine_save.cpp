// Save: every listed item is copied into a staging folder, which replaces
// the slot's earlier backup only once every existing item copied whole. The
// earlier backup then goes into the slot's history, and files unchanged
// since it are shared with it rather than copied again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <future>
#include <optional>

#include "core/backup/copy/copy.h"
#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/known_hashes.h"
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
#include "core/fs/work_threads.h"
#include "core/platform/platform.h"

namespace tolva {

using namespace engine;

Reason engine::linkNote(const std::string& path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return Reason(ReasonCode::LinkHeld, {target});
}

namespace {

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

// The listed items of this save (from index first), saved or missing, each once.
std::vector<ContentItem> contentItems(const Report& report, std::size_t first)
{
    std::vector<ContentItem> items;
    for (std::size_t i = first; i < report.items.size(); ++i) {
        const ItemReport& item = report.items[i];
        const bool listed =
            std::any_of(items.begin(), items.end(), [&](const ContentItem& c) { return c.path == item.path; });
        if (!listed && !item.insideListedItem && (item.outcome == Outcome::Copied || item.outcome == Outcome::Missing))
            items.push_back({item.path, item.outcome == Outcome::Copied});
    }
    return items;
}

// A sync of the file system holding dirFd, begun now beside the caller; its
// error, 0 when it went through.
std::future<int> syncInBackground(int dirFd)
{
    return runBeside([dirFd] { return platform::syncFileSystemOf(dirFd) == 0 ? 0 : errno; });
}

}  // namespace

Report saveSlot(const SlotContext& slot)
{
    Report report;
    // 1. The list and the slot backup folder name.
    const std::optional<SlotPlaces> begun = beginOperation(slot, report);
    if (!begun)
        return report;
    const SlotPlaces& places = *begun;
    const std::string& folderName = places.slotFolderName;
    const std::string& backupFolder = places.backupFolder;
    const std::string& slotFolder = places.slotFolder;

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
        addRecoveryProblems(report,
                            recoverWith(journal, slot.installFolder, slot.homeFolder, listedScope(slot, places)));

    // The latest save's record, read once for what follows: whether anything
    // changed, which copies may be shared, which hashes are known. One that
    // cannot be read only means nothing is shared and every file is read.
    const int historyKept = historyLength(slot.installFolder);
    bool slotFolderIsFolder = false;
    const bool hasEarlier = pathExists(slotFolder, slotFolderIsFolder) && slotFolderIsFolder;
    std::optional<std::string> latestBytes;
    if (Result<std::optional<std::string>> read = hasEarlier ? readContentsBytes(slotFolder)
                                                             : Result<std::optional<std::string>>(std::nullopt);
        read)
        latestBytes = std::move(*read);
    std::optional<Contents> latest;
    if (latestBytes) {
        if (Result<Contents> parsed = parseContents(*latestBytes); parsed)
            latest = std::move(*parsed);
    }

    // Nothing new since the latest save: it becomes this save as it stands.
    if (backupDir && latest
        && saveUnchanged(slot, places, backupDir.get(), {*latestBytes, *latest, historyKept}, journal, report)) {
        addCleanup(report.cleanup, expireHistory(slot.installFolder, folderName, historyKept, journal),
                   "removing the oldest history entries: ");
        addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
        return report;
    }
    latestBytes.reset();  // the parsed record alone goes on

    // 2. The earlier backup is not removed first: the new one is built in a
    //    staging folder and takes its place only once it is complete.
    const std::string staging = temporaryName("new", folderName);
    const std::string aside = temporaryName("old", folderName);
    const std::string stagingPath = joinPath(backupFolder, staging);
    // The earlier backup is kept in the history when the history holds more
    // than the latest save; the record says so, for a kill after the swap.
    JournalRecord swap{slotFolder, stagingPath, joinPath(backupFolder, aside)};
    if (backupDir && historyKept > 1 && hasEarlier) {
        swap.keepIn = newEntryPath(slot.installFolder, folderName, EntryKind::Save, saveTimeOf(slotFolder));
        swap.keepIdentity = identityOf(slotFolder);
    }
    int error = backupDir ? 0 : openError;
    std::string unusable;  // why the backup folder cannot be used, when errorText does not say
    // A link in the slot backup folder's place leads elsewhere: the earlier
    // saves and the new one would go there.
    if (struct stat st{}; !error && ::fstatat(backupDir.get(), folderName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                          && S_ISLNK(st.st_mode)) {
        error = ELOOP;
        unusable = slotFolder + " is a link, not a folder; nothing is written or read through it";
    }
    if (!error) {
        if (const Result<void> added = journal.add(swap); !added) {
            error = added.error().code;
            unusable = added.error().message;
        }
    }
    if (!error && ::mkdirat(backupDir.get(), staging.c_str(), 0777) != 0)
        error = errno;
    if (error) {
        for (const std::string& item : slot.items)
            report.add(item, Outcome::Failed,
                       Reason(ReasonCode::BackupFolderUnwritable,
                              {backupFolder, unusable.empty() ? errorText(error) : unusable}));
        addCleanup(report.cleanup, journal.finish(), "");
        return report;
    }

    // 3. Each item in list order; unsafe ones are refused, the others proceed.
    const std::size_t first = report.items.size();
    KnownHashes knownHashes;
    for (const std::string& item : slot.items) {
        tellProgress(slot, item);
        if (const std::optional<Reason> why = refusalOf(slot, places, item))
            report.add(item, Outcome::Refused, *why);
        else
            saveItem(item, stagingPath, report, hasEarlier ? slotFolder : std::string(), latest ? &*latest : nullptr,
                     &knownHashes, slot.work);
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
        // The copies go to the disk while their record is made, reading them
        // back: the sync before the swap then finds only the record to write.
        std::future<int> copiesSync;
        if (stagingDir)
            copiesSync = syncInBackground(stagingDir.get());
        if (!stagingDir)
            recordError = errno;
        else if (const Result<void> written = Manifest(saved).write(stagingDir.get()); !written)
            recordError = written.error().code;
        else if (const Result<void> recorded = writeContents(stagingDir.get(), stagingPath, contentItems(report, first),
                                                             latest ? &*latest : nullptr, &knownHashes,
                                                             slot.work.copyThreads, true);
                 !recorded)
            recordError = recorded.error().code;
        const int copiesSyncError = copiesSync.valid() ? copiesSync.get() : 0;
        if (!recordError)
            error = copiesSyncError ? copiesSyncError : platform::syncFileSystemOf(stagingDir.get()) == 0 ? 0 : errno;
        if (!recordError && !error) {
            const SwapOptions swapWay{.moveAside = slot.work.moveAsideSwap};
            const Result<std::string> swapped = swapIntoPlace(backupDir.get(), staging, folderName, aside, swapWay);
            error = swapped ? 0 : swapped.error().code;
            leftover = swapped ? *swapped : std::string();
        }
        if (!recordError && !error)
            syncFolder(backupDir.get());
    }
    if (failed || recordError || error) {
        const Reason why = failed        ? Reason(ReasonCode::EarlierKeptItemFailed)
                           : recordError ? Reason(ReasonCode::EarlierKeptRecordUnwritable, {errorText(recordError)})
                                         : Reason(ReasonCode::EarlierNotReplaced, {errorText(error)});
        for (std::size_t i = first; i < report.items.size(); ++i)
            if (report.items[i].outcome == Outcome::Copied)
                report.items[i] = {report.items[i].path, Outcome::NotApplied, why.english(), false, {}, false, why};
        addCleanup(report.cleanup, removeAt(backupDir.get(), staging, stagingPath).problems(),
                   "removing the unused copy: ");
    } else {
        for (ItemReport& item : report.items)
            if (std::find(earlierCopiesDropped.begin(), earlierCopiesDropped.end(), item.path)
                != earlierCopiesDropped.end())
                item.reason = "it was not there to save, so the backup no longer holds the copy saved before";
        if (!leftover.empty() && !swap.keepIn.empty())
            addCleanup(report.cleanup, keepCopy(joinPath(backupFolder, leftover), swap.keepIn, slotFolder),
                       "keeping the earlier backup in the history: ");
        else if (!leftover.empty())
            addCleanup(report.cleanup, discardCopy(joinPath(backupFolder, leftover), slotFolder),
                       "removing the earlier backup: ");
        // Nothing saved: the slot has no backup, as after removing it.
        if (saved.empty()) {
            const UniqueFd slotDir(openDirectoryAt(backupDir.get(), folderName.c_str()));
            if (slotDir && ::unlinkat(slotDir.get(), kContentsName.c_str(), 0) == 0
                && ::unlinkat(slotDir.get(), kManifestName.c_str(), 0) == 0)
                (void)::unlinkat(backupDir.get(), folderName.c_str(), AT_REMOVEDIR);
        }
        addCleanup(report.cleanup, expireHistory(slot.installFolder, folderName, historyKept, journal),
                   "removing the oldest history entries: ");
    }
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    // What the copy could not hash on the way is read after the report.
    if (!failed && !recordError && !error && !saved.empty() && recordBeingChecked(slotFolder))
        finishCheckLater(places, slot.work.copyThreads);
    return report;
}

void saveItem(const std::string& path, const std::string& toDestination, Report& report,
              const std::string& previousDestination, const Contents* previousRecord, KnownHashes* knownHashes,
              const WorkOptions& work)
{
    // 1. The backup copy path: the item's absolute path nested under the destination.
    const std::string copyPathName = backupCopyPath(toDestination, path);
    // Its copy in the backup being replaced, unless a link copied there is on the way.
    CopyOptions options;
    options.knownHashes = work.hashWhileCopying ? knownHashes : nullptr;
    options.threads = work.copyThreads;
    options.entryReached = work.entryReached;
    // Shared only where its record proves the earlier copy intact.
    if (!previousDestination.empty() && previousRecord) {
        const std::string previous = backupCopyPath(previousDestination, path);
        if (!nonFolderOnTheWay(previousDestination, previous)) {
            options.previous = previous;
            options.previousRecord = previousRecord;
            options.previousRecordPath = previous.substr(std::min(previous.size(), previousDestination.size() + 1));
        }
    }
    // An earlier item copied a link on this path: the item is saved through
    // that link's own copy, and following it would write outside the backup.
    if (const auto entry = nonFolderOnTheWay(toDestination, copyPathName)) {
        report.add(path, Outcome::Refused, beyondLink(toDestination, *entry));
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
            report.add(path, Outcome::Missing, ReasonCode::LeftOut);
        else
            report.add(path, Outcome::Failed, errorText(error));
    } else {
        // Already there: listed twice, or inside a folder listed too. Copy afresh.
        if (pathExists(copyPathName))
            (void)removeTree(copyPathName);
        const CopyResult copy = copyPath(path, copyPathName, options);
        if (!copy.ok())
            report.add(path, Outcome::Failed, summary(copy.errors));
        else if (copy.entriesCopied == 0 && !copy.skipped.empty())
            report.add(path, Outcome::SkippedSpecial, copy.skipped.front().reason);
        else if (S_ISLNK(st.st_mode))
            report.add(path, Outcome::Copied, linkNote(path));
        else
            report.add(path, Outcome::Copied);
        const std::size_t itemAt = report.items.size() - 1;
        if (copy.entriesCopied > 0)
            addSkipped(report, copy.skipped);
        for (const std::string& damaged : copy.previousDamaged)
            report.items[itemAt].cleanup.push_back("the earlier save's copy of " + damaged
                                                   + " no longer matched its record and was copied afresh");
    }
    // 4. One log line per item, whatever came of it.
    logLine(lcBackup(), "Copy operation.");
}

}  // namespace tolva
