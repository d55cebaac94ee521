// A save that would bring nothing new copies and links nothing. When every
// listed item is as the latest save recorded it, and that save's copies are
// still the recorded ones, the latest save becomes the new save as it
// stands: its records take the new time. The save it was stays in the
// history as its records and a mark that its files are the next save's, so
// the cost is one look at every live entry and every copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <optional>

#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/manifest.h"
#include "core/backup/record/unchanged.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/fs/tempnames.h"
#include "core/fs/work_threads.h"
#include "core/platform/platform.h"

namespace tolva::engine {
namespace {

// A new file name in dirFd holding bytes, on disk; false when it could not
// be made whole. Only these few small files are written: each is synced
// alone, rather than the whole file system.
bool writeNewFile(int dirFd, const std::string& name, const std::string& bytes)
{
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    return fd && writeAll(fd.get(), bytes) && platform::syncFile(fd.get()) == 0;
}

bool syncNamed(int dirFd, const std::string& name)
{
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd && platform::syncFile(fd.get()) == 0;
}

// What the full way reports for an item it copied or found missing.
void reportAsSaved(const std::string& item, bool saved, Report& report)
{
    struct stat st {};
    if (!saved)
        report.add(item, Outcome::Missing, ReasonCode::LeftOut);
    else if (::lstat(item.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        report.add(item, Outcome::Copied, linkNote(item));
    else
        report.add(item, Outcome::Copied);
    logLine(lcBackup(), "Copy operation.");
}

}  // namespace

bool saveUnchanged(const SlotContext& slot, const SlotPlaces& places, int backupDirFd, const LatestSave& latest,
                   Journal& journal, Report& report)
{
    // A latest save whose check could not be finished is not carried on:
    // the new save is made and checked afresh.
    if (slot.items.empty() || latest.record.beingChecked())
        return false;
    for (const std::string& item : slot.items)
        if (refusalOf(slot, places, item))
            return false;
    const UniqueFd slotDir(openDirectoryAt(backupDirFd, places.slotFolderName.c_str()));
    if (!slotDir)
        return false;
    const Result<std::optional<Manifest>> manifest = Manifest::read(places.slotFolder);
    if (!manifest || !*manifest)
        return false;
    const Contents& record = latest.record;
    // The copies and the live items are looked at side by side.
    std::future<bool> copiesSame = runBeside([fd = slotDir.get(), &record] { return copiesAsRecorded(fd, record); });
    const bool liveSame = liveItemsAsRecorded(record, slot.items);
    if (!copiesSame.get() || !liveSame)
        return false;

    const std::int64_t earlierTime = saveTimeOf(places.slotFolder);
    // The same record with the new time: its bytes as they are, but for that.
    const std::int64_t time = std::max(nowInMilliseconds(), earlierTime + 1);
    const std::optional<std::string> renewed = recordWithTime(latest.recordBytes, time);
    if (!renewed)
        return false;
    // The earlier save stays in the history as its records and the mark,
    // unless a save killed before its record moved left that entry already.
    UniqueFd historyDir;
    std::string aliasName;
    std::string entryTemp;
    if (latest.historyKept > 1) {
        // Real folders only: a link there would lead the entry elsewhere.
        Result<UniqueFd> made = makeRealFolders(places.backupFolder, places.historyFolder);
        if (!made)
            return false;
        historyDir = std::move(*made);
        const UniqueFd left(openDirectoryAt(historyDir.get(), entryName(EntryKind::Save, earlierTime).c_str()));
        struct stat mark {};
        if (left && ::fstatat(left.get(), kSameAsNextName.c_str(), &mark, AT_SYMLINK_NOFOLLOW) == 0)
            historyDir.reset();  // taken up as it is
    }
    if (historyDir) {
        const std::string entry = newEntryPath(slot.installFolder, places.slotFolderName, EntryKind::Save, earlierTime);
        aliasName = fileNameOf(entry);
        entryTemp = temporaryName("new", aliasName);
        if (!journal.add({entry, joinPath(places.historyFolder, entryTemp),
                          joinPath(places.historyFolder, temporaryName("old", aliasName))}))
            return false;
        const UniqueFd entryDir(::mkdirat(historyDir.get(), entryTemp.c_str(), 0755) == 0
                                    ? openDirectoryAt(historyDir.get(), entryTemp.c_str())
                                    : -1);
        if (!entryDir || !writeNewFile(entryDir.get(), kContentsName, latest.recordBytes)
            || !(*manifest)->write(entryDir.get()) || !syncNamed(entryDir.get(), kManifestName)
            || !writeNewFile(entryDir.get(), kSameAsNextName, std::string())
            || platform::syncFile(entryDir.get()) != 0) {
            (void)removeAt(historyDir.get(), entryTemp, joinPath(places.historyFolder, entryTemp));
            return false;
        }
    }
    // The latest save's record with the new time, put in place by one rename.
    const std::string recordTemp = temporaryName("new", kContentsName);
    const bool recordReady =
        journal.add({joinPath(places.slotFolder, kContentsName), joinPath(places.slotFolder, recordTemp),
                     joinPath(places.slotFolder, temporaryName("old", kContentsName))})
        && writeNewFile(slotDir.get(), recordTemp, *renewed);
    if (!recordReady) {
        (void)::unlinkat(slotDir.get(), recordTemp.c_str(), 0);
        if (historyDir)
            (void)removeAt(historyDir.get(), entryTemp, joinPath(places.historyFolder, entryTemp));
        return false;
    }
    // The earlier save's entry first: a kill before the record moves leaves
    // it as new as the latest, which the list of saves takes as one.
    if (historyDir) {
        if (::renameat(historyDir.get(), entryTemp.c_str(), historyDir.get(), aliasName.c_str()) != 0) {
            (void)::unlinkat(slotDir.get(), recordTemp.c_str(), 0);
            (void)removeAt(historyDir.get(), entryTemp, joinPath(places.historyFolder, entryTemp));
            return false;
        }
        syncFolder(historyDir.get());
    }
    const timespec savedAt{static_cast<time_t>(time / 1000), static_cast<long>(time % 1000) * 1000000};
    const timespec times[2] = {{0, UTIME_OMIT}, savedAt};
    if (::renameat(slotDir.get(), recordTemp.c_str(), slotDir.get(), kContentsName.c_str()) != 0
        || ::utimensat(slotDir.get(), kManifestName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        const Reason why(ReasonCode::EarlierNotReplaced, {errorText(errno)});
        (void)::unlinkat(slotDir.get(), recordTemp.c_str(), 0);
        for (const std::string& item : slot.items)
            report.add(item, Outcome::NotApplied, why);
        return true;
    }
    syncFolder(slotDir.get());
    for (const std::string& item : slot.items)
        for (const ContentItem& recorded : record.items)
            if (recorded.path == item)
                reportAsSaved(item, recorded.saved, report);
    return true;
}

}  // namespace tolva::engine
