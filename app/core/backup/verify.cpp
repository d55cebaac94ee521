// A save is checked by walking its folder as it is now and meeting each
// entry in its record: what is there and not recorded is extra, what is
// recorded and not there is missing, and a file's bytes are read and hashed
// only when its size still matches. A file shared by several saves (a hard
// link) is read once per check.
#include "core/backup/verify.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/backup/engine.h"
#include "core/backup/places/safety.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/save_walk.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

using Progress = std::function<void(std::uint64_t bytes)>;

// True when folder is empty (everything counts as inside), when path equals folder, or when path
// continues past folder with a '/'. For example, "a/b/c" is inside "a/b" but "a/bc" is not,
// because the character after the prefix is 'c'.
bool isSameOrInside(std::string_view path, std::string_view folder)
{
    return folder.empty() || path == folder
           || (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/');
}

// Record paths have no leading slash, so reports add one: "a/b" is shown as "/a/b".
std::string shown(const std::string& path)
{
    return "/" + path;
}

// What the checks of one run share: the read buffer, and the hashes of files
// with several names, so that a file shared by saves is read once.
struct CheckRun {
    // One hasher, reused for every file that hashOf reads at once rather than queueing it.
    FileHasher hasher;
    // Hashes keyed by device and inode. Only files with several names go in, or every file when
    // rememberEveryFile is set. A later name of the same file takes its hash from here instead of
    // being read again.
    std::unordered_map<FileId, ContentHash, FileIdHash> shared;
    // Files of one name are remembered too.
    bool rememberEveryFile = false;
};

// Each checker compares one save's folder against one record. It holds references to the record,
// the SaveCheck it fills and the CheckRun, so all three must outlive it. seen_ and reported_ are
// never reset, so each checker here is built for a single run call.
class SaveChecker {
public:
    // seen_ starts with one false flag per record entry, indexed like contents.entries.
    SaveChecker(const Contents& contents, SaveCheck& check, CheckRun& run, Progress progress)
        : contents_(contents),
          check_(check),
          run_(run),
          progress_(std::move(progress)),
          seen_(contents.entries.size(), false)
    {
    }

    // Checks what lies at or below within (a relative path; empty: all).
    void run(const std::string& saveFolder, const std::string& within)
    {
        // Stored before the walk because visit and the final missing pass both read it.
        within_ = within;
        // O_NOFOLLOW means the save folder itself must not be a link. If it cannot be opened, it
        // is reported once as unreadable, and none of its entries is listed as missing.
        UniqueFd fd(::open(saveFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) {
            check_.unreadable.push_back({saveFolder, errorText(errno)});
            return;
        }
        // walkSave calls visit for each live entry. visit's return value decides whether a folder
        // is entered.
        walkSave(
            fd.get(), saveFolder,
            [this](const std::string& path, int dirFd, const char* name, const struct stat& st) {
                return visit(path, dirFd, name, st);
            },
            check_.unreadable);
        // Queued files are hashed only after the walk, while the root descriptor is still open,
        // because their requests are resolved against it.
        checkHashes(fd.get());
        // Every recorded entry inside within_ that the walk never met is missing. It is skipped
        // when an ancestor was already reported, so a folder found damaged does not also list each
        // recorded child as missing.
        for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
            const ContentEntry& entry = contents_.entries[i];
            if (seen_[i] || !isSameOrInside(entry.path, within_) || belowReported(entry.path))
                continue;
            check_.missing.push_back(shown(entry.path));
            // An entry further down under this one is then passed over by belowReported.
            reported_.insert(entry.path);
            // The progress total counts every recorded file's size, so a file that will never be
            // read is still counted here.
            if (entry.type == EntryType::File)
                tell(entry.size);
        }
    }

private:
    // Returns whether the walk should enter this entry. Only a recorded folder, or a folder on the
    // way to within_, is entered.
    bool visit(const std::string& path, int dirFd, const char* name, const struct stat& st)
    {
        // With within_ "a/b", folder "a" is entered but not checked, while "c" and "a/bc" are
        // skipped outright.
        if (!isSameOrInside(path, within_))
            // Only the folders on the way to the item are entered, unchecked.
            return S_ISDIR(st.st_mode) && isSameOrInside(within_, path);
        // Anything not in the record is extra. It is not entered, so what it holds is not listed
        // entry by entry.
        const ContentEntry* entry = contents_.find(path);
        if (!entry) {
            check_.extra.push_back(shown(path));
            reported_.insert(path);
            return false;
        }
        // The flag's index is the entry's offset in contents_.entries, so find must return a
        // pointer into that vector.
        seen_[static_cast<std::size_t>(entry - contents_.entries.data())] = true;
        // The live entry, built from the stat, is compared field by field with the recorded one.
        const ContentEntry now = entryOf(path, platform::fileStatOf(st));
        // A type mismatch ends the checks on this entry. A recorded file's size is still told,
        // since its bytes will not be read.
        if (now.type != entry->type) {
            if (entry->type == EntryType::File)
                tell(entry->size);
            return damaged(*entry,
                           "a " + entryTypeName(now.type) + " where the save held a " + entryTypeName(entry->type));
        }
        if (entry->type == EntryType::Link) {
            const Result<std::string> target = linkTargetAt(dirFd, name, entry->linkTarget.size());
            // A target that cannot be read counts as unreadable, not as damaged.
            if (!target) {
                check_.unreadable.push_back({shown(path), errorText(target.error().code)});
                return false;
            }
            if (*target != entry->linkTarget)
                return damaged(*entry, "the link points elsewhere than in the save's record");
        }
        if (entry->type == EntryType::File) {
            // A size mismatch is enough to call the file damaged, so its bytes are never read.
            if (now.size != entry->size) {
                tell(entry->size);
                return damaged(*entry, "its size differs from the save's record");
            }
            // The record has no hash for this file yet. It is listed as being checked and is not
            // read.
            if (entry->hashPending) {
                check_.beingChecked.push_back(shown(path));
                tell(entry->size);
            } else if (path.size() <= kLongestHashedPath) {
                toHash_.push_back(
                    {{&entry->path, st.st_dev, st.st_ino}, entry, st.st_nlink > 1 || run_.rememberEveryFile});
            } else {
                const Result<ContentHash> hash = hashOf(dirFd, name, st);
                if (!hash) {
                    check_.unreadable.push_back({shown(path), errorText(hash.error().code)});
                    return false;
                }
                if (*hash != entry->hash)
                    return damaged(*entry, "content differs from the save's record");
            }
        }
        // Metadata: a folder's own, what it holds is still checked.
        checkMetadata(*entry, now, dirFd, name);
        return entry->type == EntryType::Folder;
    }

    // now is taken by value so that its attributes can be filled in from the live item before the
    // comparison.
    void checkMetadata(const ContentEntry& recorded, ContentEntry now, int dirFd, const char* name)
    {
        if (recorded.attributes) {
            // O_NONBLOCK keeps the open of a pipe from waiting for a writer. A folder must open as
            // a folder.
            const int flags = recorded.type == EntryType::Folder ? O_DIRECTORY : O_NONBLOCK;
            const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags));
            Result<std::vector<ContentAttribute>> attributes =
                fd ? attributesOf(fd.get()) : Result<std::vector<ContentAttribute>>(Error::fromErrno(errno, name));
            // If the attributes cannot be read, the item is reported unreadable and no metadata
            // comparison is made for it.
            if (!attributes) {
                check_.unreadable.push_back({shown(recorded.path), errorText(attributes.error().code)});
                return;
            }
            now.attributes = std::move(*attributes);
        }
        // Two kinds A and B give the text "metadata changed: A, B".
        const std::vector<std::string> kinds = metadataDifferences(recorded, now);
        if (kinds.empty())
            return;
        std::string what = "metadata changed: ";
        for (std::size_t i = 0; i < kinds.size(); ++i)
            what += (i ? ", " : "") + kinds[i];
        // metadataChanged and metadataDifferences grow together, so the same index pairs a path
        // with its text.
        check_.metadataChanged.push_back(shown(recorded.path));
        check_.metadataDifferences.push_back(what);
    }

    // The files whose size matched, read side by side once the walk is
    // done; a file of several names once per run.
    void checkHashes(int rootFd)
    {
        // requestOf holds each pending file's index into requests. For example, with three pending
        // files where the first and third share an inode, the first two get requests 0 and 1. The
        // third reuses 0 and is told at once, since its bytes are not read twice.
        std::vector<HashRequest> requests;
        std::vector<std::size_t> requestOf(toHash_.size(), SIZE_MAX);  // SIZE_MAX: known already
        std::unordered_map<FileId, std::size_t, FileIdHash> requested;
        for (std::size_t i = 0; i < toHash_.size(); ++i) {
            const FileId id{toHash_[i].request.device, toHash_[i].request.inode};
            if (toHash_[i].severalNames) {
                // This file was already hashed earlier in the run, perhaps in another save. It
                // needs no request, and its hash is taken from run_.shared below.
                if (run_.shared.count(id)) {
                    tell(toHash_[i].entry->size);
                    continue;
                }
                if (const auto earlier = requested.find(id); earlier != requested.end()) {
                    requestOf[i] = earlier->second;
                    tell(toHash_[i].entry->size);
                    continue;
                }
                requested.emplace(id, requests.size());
            }
            requestOf[i] = requests.size();
            requests.push_back(toHash_[i].request);
        }
        // Results come back in the order of requests, which is why requestOf indexes hashes
        // directly.
        const std::vector<HashResult> hashes = hashFiles(rootFd, requests, progress_);
        for (std::size_t i = 0; i < toHash_.size(); ++i) {
            const Pending& file = toHash_[i];
            const FileId id{file.request.device, file.request.inode};
            // at cannot fail here: SIZE_MAX is left only for ids that the first loop found in
            // run_.shared.
            const HashResult hash = requestOf[i] == SIZE_MAX ? HashResult{run_.shared.at(id), 0} : hashes[requestOf[i]];
            // A failed read is reported under each name that shared the request.
            if (hash.error) {
                check_.unreadable.push_back({shown(*file.request.path), errorText(hash.error)});
                continue;
            }
            // emplace keeps the first hash stored for an id.
            if (file.severalNames)
                run_.shared.emplace(id, hash.hash);
            // Each name is compared with its own record entry. Two saves sharing an inode may hold
            // different recorded hashes, and only the one that differs is damaged.
            if (hash.hash != file.entry->hash)
                damaged(*file.entry, "content differs from the save's record");
        }
        toHash_.clear();
    }

    // Applies the same sharing rule as the queue, for paths too long to queue. A cached hit tells
    // the file's size itself, because no read reports it.
    Result<ContentHash> hashOf(int dirFd, const char* name, const struct stat& st)
    {
        const FileId id = fileIdOf(st);
        if (st.st_nlink > 1 || run_.rememberEveryFile) {
            if (const auto known = run_.shared.find(id); known != run_.shared.end()) {
                tell(static_cast<std::uint64_t>(st.st_size));
                return known->second;
            }
        }
        Result<ContentHash> hash = run_.hasher.hashAt(dirFd, name, progress_);
        // Only a successful hash is remembered, so a failed read is tried again at the file's next
        // name.
        if (hash && (st.st_nlink > 1 || run_.rememberEveryFile))
            run_.shared.emplace(id, *hash);
        return hash;
    }

    // Returns false so that visit does not enter a damaged folder. The recorded path goes into
    // reported_ so that missing entries below it are passed over.
    bool damaged(const ContentEntry& entry, const std::string& what)
    {
        check_.damaged.push_back(shown(entry.path));
        check_.differences.push_back(what);
        reported_.insert(entry.path);
        return false;
    }

    // Checks each proper ancestor of path. For "a/b/c" it checks "a" and then "a/b", never the
    // path itself.
    bool belowReported(const std::string& path) const
    {
        for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
            if (reported_.count(path.substr(0, at)))
                return true;
        return false;
    }

    void tell(std::uint64_t bytes)
    {
        if (progress_)
            progress_(bytes);
    }

    const Contents& contents_;
    SaveCheck& check_;
    CheckRun& run_;
    Progress progress_;
    std::vector<bool> seen_;
    // Paths already reported as extra, damaged or missing.
    std::unordered_set<std::string> reported_;
    struct Pending {
        HashRequest request;
        const ContentEntry* entry;
        bool severalNames;
    };
    // Filled by visit and emptied by checkHashes.
    std::vector<Pending> toHash_;
    // Relative to the save folder, with no leading slash. Empty means the whole save.
    std::string within_;
};

// The slot backup folders and the slots with a history, by name.
std::set<std::string> slotFolderNames(const std::string& installFolder)
{
    // A std::set merges names found in both folders and keeps them sorted. A folder that cannot be
    // opened is passed over. Names starting with '.', non-folders and links to folders are
    // skipped.
    std::set<std::string> names;
    for (const std::string& folder : {backupFolderPath(installFolder), historyFolderPath(installFolder)}) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat st {};
            if (name.empty() || name.front() == '.'
                || ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// Only files count toward the progress total, and each file by its recorded size.
std::uint64_t recordedBytes(const Contents& contents)
{
    std::uint64_t bytes = 0;
    for (const ContentEntry& entry : contents.entries)
        if (entry.type == EntryType::File)
            bytes += entry.size;
    return bytes;
}

}  // namespace

// An empty report counts as intact.
bool VerifyReport::allIntact() const
{
    for (const SlotCheck& slot : slotChecks)
        for (const SaveCheck& save : slot.saves)
            if (!save.intact())
                return false;
    return true;
}

VerifyReport verifyBackups(const std::string& installFolder,
                           const std::function<void(std::uint64_t done, std::uint64_t total)>& progress)
{
    VerifyReport report;
    // A slot with no saves is left out of the report.
    for (const std::string& name : slotFolderNames(installFolder)) {
        SlotCheck slot;
        slot.slotFolderName = name;
        for (const HistoryEntry& save : listSaves(installFolder, name)) {
            slot.saves.emplace_back();
            slot.saves.back().save = save;
        }
        if (!slot.saves.empty())
            report.slotChecks.push_back(std::move(slot));
    }
    // The bytes to read in all first; records are read again one at a time,
    // so that only one is held in memory.
    std::uint64_t total = 0;
    // An unreadable or absent record adds nothing to the total. Its save is still visited below,
    // where the failure is reported.
    for (const SlotCheck& slot : report.slotChecks)
        for (const SaveCheck& save : slot.saves)
            if (const Result<std::optional<Contents>> record = readContents(save.save.path); record && *record)
                total += recordedBytes(**record);
    std::uint64_t done = 0;
    // done accumulates across all saves, so the callback sees one running count against the single
    // total.
    const Progress tell = [&](std::uint64_t bytes) {
        done += bytes;
        if (progress)
            progress(done, total);
    };
    if (progress)
        progress(0, total);
    // One run for all saves, so its shared hashes span every slot and save.
    CheckRun run;
    // A save that held the same as the next is checked against that save's
    // copies: each is read once, whatever the number of saves it is in.
    run.rememberEveryFile = true;
    for (SlotCheck& slot : report.slotChecks) {
        for (SaveCheck& save : slot.saves) {
            // An unreadable record is reported under the record's own file. A save with no record
            // is marked unrecorded and left unchecked.
            const Result<std::optional<Contents>> record = readContents(save.save.path);
            if (!record) {
                save.unreadable.push_back({joinPath(save.save.path, kContentsName), record.error().message});
                continue;
            }
            if (!*record) {
                save.recorded = false;
                continue;
            }
            // The save's files folder is checked when set, otherwise the save folder itself. Empty
            // within means the whole save.
            SaveChecker(**record, save, run, tell).run(save.save.files.empty() ? save.save.path : save.save.files, {});
        }
    }
    return report;
}

// Reads the record and defers to the overload below.
std::optional<std::string> damageOf(const std::string& saveFolder, const std::string& item)
{
    return damageOf(saveFolder, readContents(saveFolder), item);
}

// Returns the first problem found, in this order: damaged, missing, extra, unreadable, not yet
// checked. A save with no record gives nothing, since there is nothing to check it against. Each
// call uses a fresh run and no progress.
std::optional<std::string> damageOf(const std::string& saveFolder, const Result<std::optional<Contents>>& record,
                                    const std::string& item)
{
    if (!record)
        return "the save's record of its contents cannot be read: " + record.error().message;
    if (!*record)
        return std::nullopt;
    // Record paths are relative, so leading slashes are dropped: "/a/b" becomes "a/b".
    std::string within = normalizedPath(item);
    within.erase(0, within.find_first_not_of('/'));
    SaveCheck check;
    CheckRun run;
    SaveChecker(**record, check, run, nullptr).run(saveFolder, within);
    if (!check.damaged.empty())
        return check.damaged.front() + ": " + check.differences.front();
    if (!check.missing.empty())
        return check.missing.front() + ": missing from the backup";
    if (!check.extra.empty())
        return check.extra.front() + ": not in the save's record";
    if (!check.unreadable.empty())
        return check.unreadable.front().path + ": " + check.unreadable.front().reason;
    if (!check.beingChecked.empty())
        return check.beingChecked.front() + ": not yet checked against the save, so not known to be whole";
    return std::nullopt;
}

namespace {

// Floors the division so that the nanosecond part stays between 0 and 999999999. For example, -1
// gives -1 seconds and 999999999 nanoseconds, and 1500000000 gives 1 second and 500000000
// nanoseconds.
timespec timeOf(std::int64_t nanoseconds)
{
    const std::int64_t seconds = nanoseconds / 1000000000 - (nanoseconds % 1000000000 < 0 ? 1 : 0);
    return {static_cast<time_t>(seconds), static_cast<long>(nanoseconds - seconds * 1000000000)};
}

// The recorded attributes on fd: those not recorded removed, the others set.
int applyAttributes(int fd, const std::vector<ContentAttribute>& recorded)
{
    // When the live attributes already equal the record, nothing is written. Otherwise unrecorded
    // names are removed and then every recorded one is written. The first failure's errno is
    // returned, and changes made before it stay.
    const Result<std::vector<ContentAttribute>> now = attributesOf(fd);
    if (!now)
        return now.error().code;
    if (*now == recorded)
        return 0;
    for (const ContentAttribute& attribute : *now) {
        const bool kept = std::any_of(recorded.begin(), recorded.end(),
                                      [&](const ContentAttribute& r) { return r.name == attribute.name; });
        if (!kept && platform::removeAttribute(fd, attribute.name.c_str()) != 0)
            return errno;
    }
    for (const ContentAttribute& attribute : recorded)
        if (platform::writeAttribute(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size()) != 0)
            return errno;
    return 0;
}

// One entry, the name in the open folder dirFd (paths of any depth are
// never spelt out whole); 0 or the error that stopped it.
int applyEntry(const ContentEntry& recorded, int dirFd, const char* name, bool asRoot)
{
    // Returns 0 or an errno. Each change is made only when the live value differs.
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (entryTypeOf(st.st_mode) != recorded.type)
        return 0;  // the copy beside the live item is ours: only a kill leaves it half made
    // UTIME_OMIT leaves the access time as it is. Only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, timeOf(recorded.mtimeNs)};
    // Most copies hold their recorded time already: no write to their inode.
    const timespec modified = platform::fileStatOf(st).modified;
    const bool timeDiffers = modified.tv_sec != times[1].tv_sec || modified.tv_nsec != times[1].tv_nsec;
    // The owner is only set when the process runs as root.
    const bool ownerDiffers = asRoot && (st.st_uid != recorded.uid || st.st_gid != recorded.gid);
    // What cannot be opened (a link, pipe, socket or device) is set by name.
    if (recorded.type != EntryType::File && recorded.type != EntryType::Folder) {
        if (ownerDiffers && ::fchownat(dirFd, name, recorded.uid, recorded.gid, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        // fchmodat with flags 0 follows links, so links are kept out of the mode change.
        if (recorded.type != EntryType::Link && (st.st_mode & 07777) != recorded.mode
            && ::fchmodat(dirFd, name, recorded.mode, 0) != 0)
            return errno;
        // AT_SYMLINK_NOFOLLOW sets the time of a link itself, not of its target.
        return !timeDiffers || ::utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    const int flags = recorded.type == EntryType::Folder ? O_DIRECTORY : O_NONBLOCK;
    // O_NOFOLLOW keeps a link that stands where a file or folder should be from being opened.
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags));
    if (!fd)
        return errno;
    // Attributes are set first, then owner, then mode, then time. The first failure stops the
    // rest.
    if (recorded.attributes)
        if (const int error = applyAttributes(fd.get(), *recorded.attributes))
            return error;
    // The owner before the permissions: a change of owner clears set-id bits.
    if (ownerDiffers && ::fchown(fd.get(), recorded.uid, recorded.gid) != 0)
        return errno;
    // Only the permission and set-id bits are compared with the recorded mode.
    if ((st.st_mode & 07777) != recorded.mode && ::fchmod(fd.get(), recorded.mode) != 0)
        return errno;
    return !timeDiffers || ::futimens(fd.get(), times) == 0 ? 0 : errno;
}

}  // namespace

// Without a readable record, nothing is applied and no problem is returned. Problems carry live
// paths.
std::vector<Problem> applyRecordedMetadata(const Result<std::optional<Contents>>& record, const std::string& item,
                                           const std::string& path)
{
    std::vector<Problem> problems;
    if (!record || !*record)
        return problems;
    std::string within = normalizedPath(item);
    within.erase(0, within.find_first_not_of('/'));
    const Contents& contents = **record;
    const bool asRoot = ::geteuid() == 0;
    // The record path of an entry is within plus below. For example, within "a/b" and below "c/d"
    // give "a/b/c/d", and an empty below is the item itself. Entries the record lacks are skipped.
    const auto apply = [&](const std::string& below, int dirFd, const char* name) {
        const ContentEntry* recorded = contents.find(below.empty() ? within : within + "/" + below);
        if (!recorded)
            return;
        if (const int error = applyEntry(*recorded, dirFd, name, asRoot))
            problems.push_back({joinPath(path, below), "putting back the saved metadata: " + errorText(error)});
    };
    // What the item holds, walked by open folders; then the item itself.
    // Metadata set on an entry leaves its folder's time as it is.
    std::string parent;
    std::string name;
    splitParent(path, parent, name);
    // If the parent cannot be opened, that is the only problem reported, and nothing is applied.
    const UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd) {
        problems.push_back({parent, errorText(errno)});
        return problems;
    }
    // The item is opened as a folder without following links. When it is a file or a link, the
    // open fails and only the item itself is applied.
    if (const UniqueFd itemFd(::openat(parentFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        itemFd)
        walkTree(
            itemFd.get(), path,
            [&](const std::string& below, int dirFd, const char* entryName, const struct stat& st) {
                apply(below, dirFd, entryName);
                return S_ISDIR(st.st_mode);
            },
            problems);
    // The item itself comes last, after everything inside it.
    apply({}, parentFd.get(), name.c_str());
    return problems;
}

}  // namespace tolva
