/*
 * Decides whether a save can be skipped by comparing the live items and the save's copies against
 * a Contents record. For each live item, itemAsRecorded compares it, and for a folder every entry
 * below it through walkTree, with sameAsRecorded. It then counts the matches against
 * recordedAtAndBelow, so an entry that has gone is caught. copiesAsRecorded matches each copy's
 * inode and change time. Both walks stop descending at the first mismatch.
 */
#include "core/backup/record/unchanged.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "core/backup/places/safety.h"
#include "core/backup/record/save_walk.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// A change this close before its copy was recorded might have come in the
// same tick of the clock as the copy: it counts as a change.
constexpr std::int64_t kChangedBeforeRecordNanoseconds = 100'000'000;

// The item's path as the record names it: "home/u/.config/app".
std::string recordedPathOf(const std::string& item)
{
    std::string path = normalizedPath(item);
    path.erase(0, path.find_first_not_of('/'));
    return path;
}

// How many entries the record holds at path and below it.
std::size_t recordedAtAndBelow(const Contents& record, const std::string& path)
{
    const auto byPath = [](const ContentEntry& entry, const std::string& p) { return entry.path < p; };
    const auto& entries = record.entries;
    // record.entries must be sorted by path for these binary searches. For path "a" the entries
    // below lie in ["a/", "a0"), and the entry "a" itself adds one.
    const auto below = std::lower_bound(entries.begin(), entries.end(), path + '/', byPath);
    // '0' follows '/': every path below lies before path + '0'.
    const auto after = std::lower_bound(below, entries.end(), path + '0', byPath);
    return static_cast<std::size_t>(after - below) + (record.find(path) ? 1 : 0);
}

// In the last test, a copy recorded with change time 10.0 s and a live change time of 9.95 s
// differ by 50 ms, not more than 100 ms, so the entry counts as changed. A record without a change
// time (0) never matches.
bool sameAsRecorded(const ContentEntry& recorded, const platform::FileStat& live, int dirFd, const char* name)
{
    if (entryTypeOf(live.mode) != recorded.type || (live.mode & 07777) != recorded.mode || live.uid != recorded.uid
        || live.gid != recorded.gid || platform::nanosecondsOf(live.modified) != recorded.mtimeNs)
        return false;
    if (recorded.type == EntryType::Link) {
        // A link matches only on its exact target; its size and change time are not looked at.
        const Result<std::string> target = linkTargetAt(dirFd, name, recorded.linkTarget.size());
        return target && *target == recorded.linkTarget;
    }
    if (recorded.type == EntryType::File && static_cast<std::uint64_t>(live.size) != recorded.size)
        return false;
    // Content, attributes and names change the change time, which no one
    // sets back: unchanged since well before the copy was recorded.
    return recorded.ctimeNs != 0
           && recorded.ctimeNs - platform::nanosecondsOf(live.changed) > kChangedBeforeRecordNanoseconds;
}

bool itemAsRecorded(const Contents& record, const std::string& item)
{
    const std::string path = recordedPathOf(item);
    const ContentEntry* itself = record.find(path);
    struct stat live {};
    if (!itself || ::lstat(item.c_str(), &live) != 0)
        return false;
    const platform::FileStat st = platform::fileStatOf(live);
    std::string parent;
    std::string name;
    splitParent(item, parent, name);
    const UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd || !sameAsRecorded(*itself, st, parentFd.get(), name.c_str()))
        return false;
    // A file or link must be alone in the record at its path: any recorded entry below it fails
    // the count.
    if (itself->type != EntryType::Folder)
        return recordedAtAndBelow(record, path) == 1;
    const UniqueFd folder(::openat(parentFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return false;
    bool same = true;
    // seen starts at 1 for the item itself. Once an entry differs, same stays false, so there are
    // no more lookups and no more descent.
    std::size_t seen = 1;
    std::vector<Problem> problems;
    std::string recordedPath;  // one buffer for every entry's path
    walkTree(
        folder.get(), item,
        [&](const std::string& below, int dirFd, const char* entryName, const struct stat& entry) {
            recordedPath.assign(path).append(1, '/').append(below);
            const ContentEntry* recorded = same ? record.find(recordedPath) : nullptr;
            same = recorded && sameAsRecorded(*recorded, platform::fileStatOf(entry), dirFd, entryName);
            seen += same ? 1 : 0;
            return same && S_ISDIR(entry.st_mode);
        },
        problems);
    // Every live entry matched a distinct recorded path, so equal counts mean that no recorded
    // entry has gone from the live tree.
    return same && problems.empty() && seen == recordedAtAndBelow(record, path);
}

}  // namespace

bool liveItemsAsRecorded(const Contents& record, const std::vector<std::string>& items)
{
    if (items.size() != record.items.size())
        return false;
    for (const std::string& item : items) {
        const auto recorded = std::find_if(record.items.begin(), record.items.end(),
                                           [&](const ContentItem& r) { return r.path == item; });
        if (recorded == record.items.end())
            return false;
        for (const std::string& other : items)
            if (&other != &item && isSameOrBelow(item, other))
                return false;  // listed twice, or inside another: the full way
        struct stat st {};
        const bool there = ::lstat(item.c_str(), &st) == 0;
        // An item must be present exactly when the record says it was saved; a missing one needs
        // no further look.
        if (there != recorded->saved || (there && !itemAsRecorded(record, item)))
            return false;
    }
    return true;
}

bool copiesAsRecorded(int saveFolderFd, const Contents& record)
{
    bool same = true;
    std::size_t seen = 0;
    std::vector<Problem> problems;
    walkSave(
        saveFolderFd, std::string(),
        [&](const std::string& path, int, const char*, const struct stat& st) {
            // Copies are matched by inode and exact change time, so a copy that was replaced or
            // touched since it was recorded fails, and so does a record without a change time.
            const ContentEntry* recorded = same ? record.find(path) : nullptr;
            const platform::FileStat now = platform::fileStatOf(st);
            same = recorded && recorded->type == entryTypeOf(now.mode)
                   && recorded->inode == static_cast<std::uint64_t>(now.inode) && recorded->ctimeNs != 0
                   && recorded->ctimeNs == platform::nanosecondsOf(now.changed);
            seen += same ? 1 : 0;
            return same && S_ISDIR(st.st_mode);
        },
        problems);
    // The save folder itself is not visited, so seen starts at 0 and must reach the count of every
    // recorded entry.
    return same && problems.empty() && seen == record.entries.size();
}

}  // namespace tolva
