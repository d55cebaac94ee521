// Making one entry of the copy anew: a file with its bytes, permission bits,
// owner where we may, extended attributes and times; a link as a link; a
// pipe, socket or device made anew; a later name of a file copied already
// as another name of its copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
#include <vector>

#include "core/backup/copy/copy_walk.h"
#include "core/backup/record/known_hashes.h"

namespace tolva {
namespace {

bool sameFile(int dir, const char* name, FileId id)
{
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && fileIdOf(st) == id;
}

// Permission bits for a name just made, never through a link put in its place.
// Shaped as fchmodat itself: 0, or -1 with errno set.
int chmodNoFollow(int dir, const char* name, mode_t mode)
{
    if (::fchmodat(dir, name, mode, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // The C library could not do it without /proc; a name that is no link is safe.
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    return ::fchmodat(dir, name, mode, 0);
}

}  // namespace

void CopyWalk::copyFileHere(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    const FileTask task{srcDir, srcName, dstDir, dstName, previousFolder(), previousNameOf(dstName), path_};
    FileTaskResult result;
    copyFile(task, data_, result, false);
    result_.errors.insert(result_.errors.end(), result.errors.begin(), result.errors.end());
    result_.previousDamaged.insert(result_.previousDamaged.end(), result.previousDamaged.begin(),
                                   result.previousDamaged.end());
    result_.entriesCopied += result.entriesCopied;
}

void CopyWalk::copyFile(const FileTask& task, FileDataCopy& data, FileTaskResult& result, bool inWorker)
{
    const auto fail = [&](const std::string& what, int error) {
        result.errors.push_back(problemAt(task.path, what, error));
    };
    // What is not a file of one name is the walk's own work.
    const auto notAFile = [&] {
        if (inWorker)
            result.handBack = true;
        else
            copyEntry(task.srcDir, task.srcName.c_str(), task.dstDir, task.dstName.c_str(), DT_UNKNOWN);
    };
    // Most files of a save barely changed since the last: three calls each.
    if (linkUnchanged(task, result))
        return;
    // O_NONBLOCK: should a pipe have taken the file's place, opening it must not hang.
    UniqueFd in(::openat(task.srcDir, task.srcName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        const int error = errno;
        if (error == ELOOP)  // a link took its place: copy what stands there now
            return notAFile();
        return fail("", error);
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return fail("", errno);
    if (!S_ISREG(st.st_mode) || (inWorker && st.st_nlink > 1)) {
        in.reset();
        return notAFile();
    }
    const int dstDir = task.dstDir;
    const char* dstName = task.dstName.c_str();
    const Earlier earlier = st.st_nlink > 1 ? linkToEarlier(st, dstDir, dstName) : Earlier::None;
    if (earlier == Earlier::Linked)
        return;
    // Unchanged since the previous copy: shared with it, not copied again.
    platform::FileStat previousSt;
    const ContentEntry* recorded = nullptr;
    UniqueFd previous = earlier == Earlier::None ? unchangedPrevious(in.get(), st, task, previousSt, recorded, result)
                                                 : UniqueFd();
    if (previous && !shareByClone_) {
        if (linkPrevious(st, previousSt, task, result))
            return;
        previous.reset();
    }
    const mode_t mode = st.st_mode & 0777;
    // A reflink of the previous copy: its blocks, a file of its own.
    UniqueFd out(previous ? platform::cloneFileAt(previous.get(), dstDir, dstName, mode) : -1);
    const bool cloned = bool(out);
    if (previous && !cloned && isNotSupported(errno)) {
        shareByClone_ = false;
        if (linkPrevious(st, previousSt, task, result))
            return;
    }
    bool sharesSourceBlocks = false;
    std::optional<ContentHash> seenHash;  // of every byte written into the copy
    if (!cloned) {
        // Else a reflink of the file itself, else its bytes.
        out = data.clone(in.get(), st, dstDir, dstName, mode);
        sharesSourceBlocks = bool(out);
        if (!out)
            out = UniqueFd(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!out)
            return fail("creating the copy", errno);
        thread_local FileHasher hasher;
        if (!sharesSourceBlocks && knownHashes_ && hasher.begin()) {
            // The bytes pass through here and are hashed on the way: the
            // record then need not read the copy back.
            const Result<bool> seen = data.copySeen(in.get(), out.get(), st, [](const char* bytes, std::size_t length) {
                hasher.add(bytes, length);
            });
            if (!seen) {
                result.errors.push_back({task.path, seen.error().message});
                return;
            }
            if (*seen)
                seenHash = hasher.digest();
        } else if (!sharesSourceBlocks) {
            if (const Result<void> copied = data.copy(in.get(), out.get(), st); !copied) {
                result.errors.push_back({task.path, copied.error().message});
                return;
            }
        }
    }
    struct stat copied {};
    if (st.st_nlink > 1 && earlier == Earlier::None && ::fstat(out.get(), &copied) == 0)
        remember(st, fileIdOf(copied));
    copyAttributes(in.get(), out.get(), task.path, result.errors);
    applyOwner(out.get(), st);
    // The umask took bits off at creation, and set-id bits need asking for.
    if ((st.st_mode & 07777) != (mode & ~umask_) && ::fchmod(out.get(), st.st_mode & 07777) != 0)
        return fail("setting permissions", errno);
    const platform::FileStat source = platform::fileStatOf(st);
    const timespec times[2] = {source.accessed, source.modified};
    if (::futimens(out.get(), times) != 0)
        return fail("setting times", errno);
    if (platform::syncWritten(out.get()) != 0)
        return fail("writing", errno);
    if (knownHashes_ && ::fstat(out.get(), &copied) == 0) {
        const platform::FileStat copy = platform::fileStatOf(copied);
        if (seenHash)
            knownHashes_->add(fileIdOf(copied), static_cast<std::uint64_t>(copy.size),
                              platform::nanosecondsOf(copy.modified), *seenHash);
        // A reflink of a previous copy proven as recorded holds the recorded bytes.
        if (cloned && recorded)
            knownHashes_->add(fileIdOf(copied), static_cast<std::uint64_t>(copy.size), recorded->mtimeNs,
                              recorded->hash);
        if (const ssize_t listed = platform::listAttributes(out.get(), nullptr, 0);
            listed == 0 || (listed < 0 && isNotSupported(errno)))
            knownHashes_->addWithoutAttributes(fileIdOf(copied));
    }
    ++result.entriesCopied;
}

std::string CopyWalk::pathInCopy() const
{
    std::string below = path_.substr(rootPathLength_);
    if (!below.empty() && below.front() != '/')
        below.insert(0, 1, '/');
    return destRootName_ + below;
}

CopyWalk::Earlier CopyWalk::linkToEarlier(const struct stat& st, int dstDir, const char* dstName)
{
    const auto found = multiLinked_.find(fileIdOf(st));
    if (found == multiLinked_.end())
        return Earlier::None;
    const Copied& first = found->second;
    // The path may be too long, the copy may hold too many names already, or a
    // folder on the way may have been swapped: then the name gets a copy of its own.
    bool linked = ::linkat(destRootDir_, first.path.c_str(), dstDir, dstName, 0) == 0;
    if (linked && !sameFile(dstDir, dstName, first.copy)) {
        (void)::unlinkat(dstDir, dstName, 0);
        linked = false;
    }
    if (--found->second.namesLeft == 0)
        multiLinked_.erase(found);
    if (!linked)
        return Earlier::NotLinked;
    ++result_.entriesCopied;
    return Earlier::Linked;
}

void CopyWalk::remember(const struct stat& st, FileId copy)
{
    multiLinked_.emplace(fileIdOf(st), Copied{pathInCopy(), copy, st.st_nlink - 1});
}

void CopyWalk::copyAttributes(int in, int out, const std::string& path, std::vector<Problem>& errors)
{
    ssize_t size = platform::listAttributes(in, nullptr, 0);
    if (size <= 0)
        return;  // none, or the file system has none
    std::vector<char> names(static_cast<std::size_t>(size));
    size = platform::listAttributes(in, names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (ssize_t at = 0; at < size;) {
        const char* name = names.data() + at;
        at += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
        const ssize_t length = platform::readAttribute(in, name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(static_cast<std::size_t>(length) + 1);
        const ssize_t got = platform::readAttribute(in, name, value.data(), value.size());
        if (got < 0)
            continue;
        // Attributes the target cannot hold, or that only the system may set,
        // are left behind as cp -a leaves them; anything else is a real failure.
        if (platform::writeAttribute(out, name, value.data(), static_cast<std::size_t>(got)) != 0
            && !isNotSupported(errno) && errno != EPERM && errno != EACCES)
            errors.push_back(problemAt(path, std::string("copying attribute ") + name, errno));
    }
}

void CopyWalk::applyOwner(int fd, const struct stat& st)
{
    // Only an owner other than ourselves needs setting; refusal is normal for
    // an ordinary user and not an error.
    if (st.st_uid != euid_ || st.st_gid != egid_)
        (void)::fchown(fd, st.st_uid, st.st_gid);
}

void CopyWalk::copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName, const struct stat& st)
{
    const Earlier earlier = st.st_nlink > 1 ? linkToEarlier(st, dstDir, dstName) : Earlier::None;
    if (earlier == Earlier::Linked)
        return;
    const Result<std::string> target =
        linkTargetAt(srcDir, srcName, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    if (!target)
        return fail("reading the link", target.error().code);
    if (::symlinkat(target->c_str(), dstDir, dstName) != 0)
        return fail("creating the link", errno);
    afterMaking(dstDir, dstName, st, earlier);
    const platform::FileStat source = platform::fileStatOf(st);
    const timespec times[2] = {source.accessed, source.modified};
    if (::utimensat(dstDir, dstName, times, AT_SYMLINK_NOFOLLOW) != 0 && errno != EOPNOTSUPP)
        return fail("setting times", errno);
    ++result_.entriesCopied;
}

// For an entry made by name (a link or node), which cannot be opened: the
// first of several names is remembered, then the owner is set where we may.
void CopyWalk::afterMaking(int dstDir, const char* dstName, const struct stat& st, Earlier earlier)
{
    struct stat made {};
    if (st.st_nlink > 1 && earlier == Earlier::None && ::fstatat(dstDir, dstName, &made, AT_SYMLINK_NOFOLLOW) == 0)
        remember(st, fileIdOf(made));
    if (st.st_uid != euid_ || st.st_gid != egid_)
        (void)::fchownat(dstDir, dstName, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
}

// A pipe, socket or device is made anew, never opened: its data is not ours.
void CopyWalk::copySpecial(int dstDir, const char* dstName, const struct stat& st)
{
    const Earlier earlier = st.st_nlink > 1 ? linkToEarlier(st, dstDir, dstName) : Earlier::None;
    if (earlier == Earlier::Linked)
        return;
    const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    const mode_t mode = st.st_mode & 0777;
    int made;
    if (S_ISFIFO(st.st_mode))
        made = ::mkfifoat(dstDir, dstName, mode);
    else
        made = ::mknodat(dstDir, dstName, (st.st_mode & S_IFMT) | mode, device ? st.st_rdev : 0);
    if (made != 0) {
        const int error = errno;
        // Only root may make devices, and some file systems hold no pipes or sockets.
        if (error == EPERM || isNotSupported(error)) {
            const char* reason = device                 ? "a device can only be recreated by root; not copied"
                                 : S_ISFIFO(st.st_mode) ? "the copy's file system cannot hold a named pipe; not copied"
                                                        : "the copy's file system cannot hold a socket; not copied";
            result_.skipped.push_back({path_, reason});
            return;
        }
        return fail("creating the copy", error);
    }
    afterMaking(dstDir, dstName, st, earlier);
    // After the owner, which may clear set-id bits; the umask took bits off too.
    if ((st.st_mode & 07777) != (mode & ~umask_)) {
        if (chmodNoFollow(dstDir, dstName, st.st_mode & 07777) != 0)
            return fail("setting permissions", errno);
    }
    const platform::FileStat source = platform::fileStatOf(st);
    const timespec times[2] = {source.accessed, source.modified};
    if (::utimensat(dstDir, dstName, times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail("setting times", errno);
    ++result_.entriesCopied;
}

}  // namespace tolva
