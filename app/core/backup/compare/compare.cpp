// Each listed item is met on both sides as a list of entries sorted by path,
// relative to "/" as the save's record keeps them: live from a walk with
// lstat, saved from the record (or from a walk of the copy, for a save made
// before records were kept). The two lists are then merged. A folder found
// on one side only, or a folder that became something else, is one
// difference: what it holds is counted, not listed.
#include "core/backup/compare/compare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/places/safety.h"
#include "core/backup/record/save_walk.h"
#include "core/base/paths.h"
#include "core/format/slot_keys.h"
#include "core/fs/fd.h"

namespace tolva {
namespace {

using Entries = std::vector<ContentEntry>;
using EntryRefs = std::vector<const ContentEntry*>;

bool isInside(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool byPath(const ContentEntry* a, const ContentEntry* b)
{
    return a->path < b->path;
}

// Every entry at or below root (a path on the disk), as lstat shows it now,
// each named by rel and the path below it. None when root is not there.
Entries entriesOnDisk(const std::string& root, const std::string& rel, std::vector<Problem>& problems,
                      const std::atomic_bool* stop, bool& cancelled)
{
    Entries entries;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            problems.push_back({root, errorText(errno)});
        return entries;
    }
    const auto add = [&](const std::string& path, int dirFd, const char* name, const struct stat& status,
                         const std::string& shownAs) {
        ContentEntry entry = entryOf(path, platform::fileStatOf(status));
        if (entry.type == EntryType::Link) {
            if (Result<std::string> target = linkTargetAt(dirFd, name, static_cast<std::size_t>(status.st_size)))
                entry.linkTarget = std::move(*target);
            else
                problems.push_back({shownAs, target.error().message});
        }
        entries.push_back(std::move(entry));
    };
    add(rel, AT_FDCWD, root.c_str(), st, root);
    if (!S_ISDIR(st.st_mode))
        return entries;
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        problems.push_back({root, errorText(errno)});
        return entries;
    }
    // A folder met a second time (a bind mount of one above it) is not walked again.
    std::unordered_set<FileId, FileIdHash> folders{fileIdOf(st)};
    walkTree(
        fd.get(), root,
        [&](const std::string& path, int dirFd, const char* name, const struct stat& status) {
            if (stop && *stop) {
                cancelled = true;
                return false;
            }
            add(rel + '/' + path, dirFd, name, status, joinPath(root, path));
            return S_ISDIR(status.st_mode) && folders.insert(fileIdOf(status)).second;
        },
        problems);
    std::sort(entries.begin(), entries.end(),
              [](const ContentEntry& a, const ContentEntry& b) { return a.path < b.path; });
    return entries;
}

// The record's entries at or below rel, in path order.
EntryRefs recordedEntries(const Contents& contents, const std::string& rel)
{
    EntryRefs refs;
    if (const ContentEntry* top = contents.find(rel))
        refs.push_back(top);
    const std::string below = rel + '/';
    auto it = std::lower_bound(contents.entries.begin(), contents.entries.end(), below,
                               [](const ContentEntry& entry, const std::string& path) { return entry.path < path; });
    for (; it != contents.entries.end() && it->path.compare(0, below.size(), below) == 0; ++it)
        refs.push_back(&*it);
    return refs;
}

// Whether the save took the item: it was listed then (or a folder holding
// it was) and was there to be saved.
bool savedInRecord(const Contents& contents, const std::string& item)
{
    return std::any_of(contents.items.begin(), contents.items.end(), [&](const ContentItem& listed) {
        const std::string path = normalizedPath(listed.path);
        return listed.saved && (path == item || isInside(item, path));
    });
}

// A copy's time may have lost the fraction of a second on a file system that
// keeps whole seconds; that is no change.
bool sameTime(std::int64_t liveNs, std::int64_t savedNs)
{
    constexpr std::int64_t kSecond = 1000000000;
    return liveNs == savedNs || (savedNs % kSecond == 0 && liveNs / kSecond == savedNs / kSecond);
}

class Merger {
public:
    Merger(Comparison& out, std::string saveFolder, CompareDepth depth, bool recorded)
        : out_(out), saveFolder_(std::move(saveFolder)), depth_(depth), recorded_(recorded)
    {
    }

    void merge(const EntryRefs& live, const EntryRefs& saved)
    {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < live.size() || j < saved.size()) {
            if (j == saved.size() || (i < live.size() && live[i]->path < saved[j]->path)) {
                onlyLive(*live[i++]);
            } else if (i == live.size() || saved[j]->path < live[i]->path) {
                onlySaved(*saved[j++]);
            } else {
                both(*live[i++], *saved[j++]);
            }
        }
    }

private:
    // The difference of a folder above path that was listed whole, or none.
    static std::optional<std::size_t> heldBy(const std::unordered_map<std::string, std::size_t>& folders,
                                             std::string_view path)
    {
        if (folders.empty())
            return std::nullopt;
        for (std::size_t slash; (slash = path.rfind('/')) != std::string_view::npos;) {
            path = path.substr(0, slash);
            if (const auto it = folders.find(std::string(path)); it != folders.end())
                return it->second;
        }
        return std::nullopt;
    }

    bool countedWithin(const std::unordered_map<std::string, std::size_t>& folders, const ContentEntry& entry)
    {
        const std::optional<std::size_t> holder = heldBy(folders, entry.path);
        if (holder && entry.type == EntryType::File)
            ++out_.differences[*holder].filesWithin;
        return holder.has_value();
    }

    Difference& add(const ContentEntry& entry, ChangeKind kind)
    {
        Difference difference;
        difference.path = '/' + entry.path;
        difference.kind = kind;
        if (kind != ChangeKind::Added)
            difference.backupCopy = backupCopyPath(saveFolder_, difference.path);
        out_.differences.push_back(std::move(difference));
        return out_.differences.back();
    }

    void onlyLive(const ContentEntry& entry)
    {
        if (countedWithin(liveFolders_, entry))
            return;
        add(entry, ChangeKind::Added).live = entry;
        if (entry.type == EntryType::Folder)
            liveFolders_[entry.path] = out_.differences.size() - 1;
    }

    void onlySaved(const ContentEntry& entry)
    {
        if (countedWithin(savedFolders_, entry))
            return;
        add(entry, ChangeKind::Removed).saved = entry;
        if (entry.type == EntryType::Folder)
            savedFolders_[entry.path] = out_.differences.size() - 1;
    }

    void both(const ContentEntry& live, const ContentEntry& saved)
    {
        if (heldBy(liveFolders_, live.path) || heldBy(savedFolders_, saved.path)) {
            onlyLive(live);
            onlySaved(saved);
            return;
        }
        const unsigned changes = changesBetween(live, saved);
        if (!changes)
            return;
        Difference& difference = add(live, ChangeKind::Changed);
        difference.changes = changes;
        difference.live = live;
        difference.saved = saved;
        if (changes & TypeChanged) {
            const std::size_t index = out_.differences.size() - 1;
            if (live.type == EntryType::Folder)
                liveFolders_[live.path] = index;
            if (saved.type == EntryType::Folder)
                savedFolders_[saved.path] = index;
        }
    }

    unsigned changesBetween(const ContentEntry& live, const ContentEntry& saved)
    {
        if (live.type != saved.type)
            return TypeChanged;
        unsigned changes = 0;
        if (live.mode != saved.mode)
            changes |= ModeChanged;
        // Only a save made as root can keep another user's files as theirs.
        if (ownersKept_ && (live.uid != saved.uid || live.gid != saved.gid))
            changes |= OwnerChanged;
        if (live.type == EntryType::Link && live.linkTarget != saved.linkTarget)
            changes |= LinkTargetChanged;
        if (live.type != EntryType::File)
            return changes;
        if (live.size != saved.size)
            changes |= SizeChanged;
        if (!sameTime(live.mtimeNs, saved.mtimeNs))
            changes |= TimeChanged;
        if (depth_ == CompareDepth::Sure && !(changes & (SizeChanged | TimeChanged)) && contentDiffers(live, saved))
            changes |= ContentChanged;
        return changes;
    }

    bool contentDiffers(const ContentEntry& live, const ContentEntry& saved)
    {
        const std::string livePath = '/' + live.path;
        const Result<ContentHash> now = hasher_.hashAt(AT_FDCWD, livePath.c_str());
        if (!now) {
            out_.problems.push_back({livePath, now.error().message});
            return false;
        }
        if (recorded_ && !saved.hashPending)
            return *now != saved.hash;
        const std::string copy = backupCopyPath(saveFolder_, livePath);
        const Result<ContentHash> before = hasher_.hashAt(AT_FDCWD, copy.c_str());
        if (!before) {
            out_.problems.push_back({copy, before.error().message});
            return false;
        }
        return *now != *before;
    }

    Comparison& out_;
    const std::string saveFolder_;
    const CompareDepth depth_;
    const bool recorded_;
    const bool ownersKept_ = ::geteuid() == 0;
    FileHasher hasher_;
    // Folders listed as one difference, by path: what they hold is counted there.
    std::unordered_map<std::string, std::size_t> liveFolders_;
    std::unordered_map<std::string, std::size_t> savedFolders_;
};

EntryRefs refsOf(const Entries& entries)
{
    EntryRefs refs;
    refs.reserve(entries.size());
    for (const ContentEntry& entry : entries)
        refs.push_back(&entry);
    return refs;
}

}  // namespace

std::size_t Comparison::changedFiles() const
{
    std::size_t count = 0;
    for (const Difference& difference : differences) {
        const bool file = (difference.live && difference.live->type == EntryType::File)
                          || (difference.saved && difference.saved->type == EntryType::File);
        count += (file ? 1 : 0) + difference.filesWithin;
    }
    return count;
}

SlotStatus statusOf(const Comparison& comparison)
{
    SlotStatus status;
    status.saved = comparison.saved;
    status.saveTime = comparison.saveTime;
    status.changedFiles = comparison.changedFiles();
    for (const Difference& difference : comparison.differences) {
        status.added += difference.kind == ChangeKind::Added;
        status.removed += difference.kind == ChangeKind::Removed;
        status.changed += difference.kind == ChangeKind::Changed;
    }
    status.unreadable = comparison.problems.size();
    status.cancelled = comparison.cancelled;
    return status;
}

Comparison compareWithSave(const SlotContext& slot, CompareDepth depth, const std::atomic_bool* stop)
{
    Comparison out;
    if (!isAssigned(slot.slotKey))
        return out;
    const SlotPlaces places = SlotPlaces::of(slot.installFolder, slot.slotKey);
    const std::string& slotFolderName = places.slotFolderName;
    if (const std::optional<Reason> why = refusalOfSlotFolder(slot.slotKey, slotFolderName)) {
        out.problems.push_back({slot.slotKey, why->english()});
        return out;
    }
    const std::string saveFolder = slot.fromSave.empty() ? places.slotFolder : slot.fromSave;
    if (!slot.fromSave.empty()) {
        if (const std::optional<std::string> why = refusalOfSave(slot.installFolder, slotFolderName, slot.fromSave)) {
            out.problems.push_back({slot.fromSave, *why});
            return out;
        }
    }
    struct stat st {};
    if (::lstat(saveFolder.c_str(), &st) != 0) {
        if (errno != ENOENT)
            out.problems.push_back({saveFolder, errorText(errno)});
        return out;
    }
    if (!S_ISDIR(st.st_mode)) {
        out.problems.push_back({saveFolder, "the backup is not a folder; nothing is compared with it"});
        return out;
    }
    out.saved = true;
    const Result<std::optional<Contents>> record = readContents(saveFolder);
    if (!record)
        out.problems.push_back({saveFolder, record.error().message + "; the backup itself is compared"});
    const Contents* contents = record && *record ? &**record : nullptr;
    out.saveTime = contents ? contents->time : saveTimeOf(saveFolder);

    // A save that held the same as the next has that save's copies.
    const std::string filesFolder =
        slot.fromSave.empty() ? saveFolder : filesOfSave(slot.installFolder, slotFolderName, slot.fromSave);
    Merger merger(out, filesFolder, depth, contents != nullptr);
    for (const std::string& listed : slot.items) {
        if (const std::optional<Reason> why = engine::refusalOf(slot, places, listed)) {
            out.problems.push_back({listed, why->english()});
            continue;
        }
        const std::string item = normalizedPath(listed);
        std::string rel = item;
        rel.erase(0, rel.find_first_not_of('/'));
        const Entries live = entriesOnDisk(item, rel, out.problems, stop, out.cancelled);
        Entries walkedCopy;
        EntryRefs saved;
        if (contents) {
            if (savedInRecord(*contents, item))
                saved = recordedEntries(*contents, rel);
        } else {
            const std::string copy = backupCopyPath(saveFolder, item);
            if (!engine::nonFolderOnTheWay(saveFolder, copy)) {
                walkedCopy = entriesOnDisk(copy, rel, out.problems, stop, out.cancelled);
                saved = refsOf(walkedCopy);
            }
        }
        std::sort(saved.begin(), saved.end(), byPath);
        merger.merge(refsOf(live), saved);
        if (out.cancelled)
            break;
    }
    std::stable_sort(out.differences.begin(), out.differences.end(),
                     [](const Difference& a, const Difference& b) { return a.path < b.path; });
    return out;
}

}  // namespace tolva
