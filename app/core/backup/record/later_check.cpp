/*
 * Finishes a save's record that was written with some files' hashes still to come. finishRecord
 * reads the record only when its first line marks it as being checked, walks the save folder, and
 * hashes each pending copy that still matches its recorded inode, size, time and change time.
 * Short paths are batched for hashFiles on several threads, and longer ones are hashed in place
 * through their folder descriptor. Each copy is stat'd again after hashing, so one that changed
 * meanwhile stays pending. When at least one hash is settled, the whole record is written to a
 * temporary name, synced and renamed over the old one.
 */
#include "core/backup/record/later_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/backup/places/backup_tree.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/save_walk.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// Where the finished record is written before it is renamed over the one
// being checked; one left by a kill is written over.
const std::string kFinishingName = kTemporaryPrefix + "contents";

// The copy is the one the record names, untouched since: the change time,
// which no one can set back, moved otherwise.
bool asRecorded(const ContentEntry& entry, const struct stat& st)
{
    // A copy that is no longer a regular file fails at once, whatever its times.
    const platform::FileStat now = platform::fileStatOf(st);
    return S_ISREG(st.st_mode) && entry.inode == static_cast<std::uint64_t>(st.st_ino)
           && entry.size == static_cast<std::uint64_t>(now.size)
           && entry.mtimeNs == platform::nanosecondsOf(now.modified)
           && entry.ctimeNs == platform::nanosecondsOf(now.changed);
}

const char* const kChanged = "its copy changed after the save, before it could be checked";

Result<void> writeRecord(int folderFd, const std::string& bytes)
{
    const auto failed = [] { return Error::fromErrno(errno, "writing the record of the backup's contents"); };
    // A leftover from a killed run would make the O_EXCL create below fail, so it is removed
    // first; ENOENT just means there was none.
    if (::unlinkat(folderFd, kFinishingName.c_str(), 0) != 0 && errno != ENOENT)
        return failed();
    UniqueFd fd(::openat(folderFd, kFinishingName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd || !writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return failed();
    if (::renameat(folderFd, kFinishingName.c_str(), folderFd, kContentsName.c_str()) != 0)
        return failed();
    // Syncing the folder makes the rename itself durable, not only the new bytes.
    if (::fsync(folderFd) != 0)
        return failed();
    return {};
}

// The record in the open save folder, read whole when its first line says
// it is being checked; none otherwise.
std::optional<std::string> recordBeingCheckedIn(int folderFd)
{
    // For format 3 this is "Tolva contents 3\n"; a record of any other form gives none here.
    const std::string header = "Tolva contents " + std::to_string(kContentsFormatBeingChecked) + "\n";
    // Never waits on a pipe put in its place.
    const UniqueFd fd(::openat(folderFd, kContentsName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::string start(header.size(), '\0');
    struct stat st {};
    // Larger than any record of a settings backup: not one.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (off_t(1) << 30)
        || ::read(fd.get(), start.data(), start.size()) != static_cast<ssize_t>(start.size()) || start != header
        || ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    // The header read moved the offset, so the seek back to 0 above is needed for readAll to get
    // the whole record.
    Result<std::string> bytes = readAll(fd.get());
    return bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt;
}

}  // namespace

bool recordBeingChecked(const std::string& saveFolder)
{
    const UniqueFd folder(::open(saveFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder && recordBeingCheckedIn(folder.get());
}

std::vector<Problem> finishRecord(int saveFolderFd, const std::string& saveFolder, std::size_t threads)
{
    const std::optional<std::string> bytes = recordBeingCheckedIn(saveFolderFd);
    if (!bytes)
        return {};
    Result<Contents> parsed = parseContents(*bytes);
    if (!parsed)
        return {{joinPath(saveFolder, kContentsName), parsed.error().message}};
    Contents& record = *parsed;
    const int folder = saveFolderFd;

    std::vector<Problem> problems;
    std::size_t finished = 0;
    // Marks which pending entries the walk met, indexed by their position in record.entries; find
    // returns pointers into that vector, and it never grows here.
    std::vector<bool> seen(record.entries.size());
    std::vector<HashRequest> toHash;
    std::vector<ContentEntry*> toHashEntry;
    FileHasher hasher;
    // Only the files left for later are looked at; the others are taken as
    // the folder listing gives them.
    walkSave(
        folder, saveFolder,
        [&](const std::string& path, int dirFd, const char* name, const struct stat& st) {
            ContentEntry* entry = record.find(path);
            // The callback's result says whether to enter the path: folders always, and nothing
            // else.
            if (S_ISDIR(st.st_mode) || !entry || !entry->hashPending)
                return S_ISDIR(st.st_mode);
            seen[static_cast<std::size_t>(entry - record.entries.data())] = true;
            if (!asRecorded(*entry, st)) {
                problems.push_back({joinPath(saveFolder, path), kChanged});
            } else if (path.size() <= kLongestHashedPath) {
                // The request keeps a pointer to the entry's path, which stays valid because
                // record.entries is not resized before hashFiles runs.
                toHash.push_back({&entry->path, st.st_dev, st.st_ino});
                toHashEntry.push_back(entry);
            } else if (const Result<ContentHash> hash = hasher.hashAt(dirFd, name); !hash) {
                problems.push_back({joinPath(saveFolder, path), hash.error().message});
            } else if (struct stat after{};
                       ::fstatat(dirFd, name, &after, AT_SYMLINK_NOFOLLOW) != 0 || !asRecorded(*entry, after)) {
                problems.push_back({joinPath(saveFolder, path), kChanged});
            } else {
                entry->hash = *hash;
                entry->hashPending = false;
                ++finished;
            }
            return false;
        },
        problems,
        [&](const std::string& path, ino_t) {
            const ContentEntry* entry = record.find(path);
            // True for a path the record holds whose hash is already known.
            return entry && !entry->hashPending;
        });
    const std::vector<HashResult> hashes = hashFiles(folder, toHash, nullptr, threads);
    // Results pair with toHashEntry by position, one per request, in the same order.
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        ContentEntry& entry = *toHashEntry[i];
        const std::string shown = joinPath(saveFolder, entry.path);
        struct stat after {};
        if (hashes[i].error) {
            problems.push_back({shown, errorText(hashes[i].error)});
        } else if (::fstatat(folder, entry.path.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0
                   || !asRecorded(entry, after)) {
            problems.push_back({shown, kChanged});
        } else {
            entry.hash = hashes[i].hash;
            entry.hashPending = false;
            ++finished;
        }
    }
    // A pending entry that the walk never reached has no copy left to hash, so it is reported as
    // missing.
    for (std::size_t i = 0; i < record.entries.size(); ++i)
        if (record.entries[i].hashPending && !seen[i])
            problems.push_back({joinPath(saveFolder, record.entries[i].path), errorText(ENOENT)});
    // What could be checked is kept, the rest stays being checked.
    if (finished == 0)
        return problems;
    // Entries still pending are serialized as pending, so the record stays being checked for the
    // next run to try again.
    if (const Result<void> written = writeRecord(folder, serializeContents(record)); !written)
        problems.push_back({joinPath(saveFolder, kContentsName), written.error().message});
    return problems;
}

}  // namespace tolva
