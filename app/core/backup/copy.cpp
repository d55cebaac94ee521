// The copy: a file's bytes go through the kernel (a reflink where the file
// system shares blocks, else copy_file_range, else read and write; a sparse
// file's data segments only, so its holes stay holes), then its permission
// bits, owner where we may, extended attributes and times. Links are copied
// as links, never followed; pipes, sockets and devices are made anew; names
// of one file inside one item stay names of one file. The walk is iterative
// with a bounded number of open folders, so neither a deep tree nor a loop
// can hurt it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/backup/dircursor.h"
#include "core/backup/fd.h"
#include "core/backup/fileops.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// Folders held open at once (source and copy each); deeper ones are parked.
constexpr std::size_t kOpenFolders = 48;
constexpr std::size_t kBufferSize = 256 * 1024;

bool isNotSupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == ENOSYS
           || error == ENOTSUP;
}

// A file with fewer blocks than its length has holes worth keeping.
bool looksSparse(const struct stat& st)
{
    return static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
}

bool sameFile(int dir, const char* name, FileId id)
{
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && fileIdOf(st) == id;
}

// Permission bits for a name just made, never through a link put in its place.
int chmodNoFollow(int dir, const char* name, mode_t mode)
{
    if (::fchmodat(dir, name, mode, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // The C library could not do it without /proc; a name that is no link is safe.
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    return ::fchmodat(dir, name, mode, 0) == 0 ? 0 : errno;
}

class CopyWalk {
public:
    CopyWalk(const std::string& display, CopyResult& result)
        : path_(display), result_(result), umask_(platform::currentUmask()), euid_(::geteuid()),
          egid_(::getegid())
    {
    }

    void run(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName);

private:
    struct Frame {
        DirCursor src;
        UniqueFd dst;
        FileId dstId;
        struct stat st;           // applied to the copy when the folder is done
        std::size_t pathLength;   // path_ length before this folder's name
    };

    void copyEntry(int srcDir, const char* srcName, int dstDir, const char* dstName,
                   unsigned char typeHint);
    void copyFile(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName,
                  const struct stat& st);
    void copySpecial(int dstDir, const char* dstName, const struct stat& st);
    void enterFolder(int srcDir, const char* srcName, int dstDir, const char* dstName);
    void leaveFolder();
    bool copyData(int in, int out, const struct stat& st);
    enum class Sparse { Copied, Failed, NoHoles };
    Sparse copySparse(int in, int out, off_t size);
    off_t copySegment(int in, int out, off_t from, off_t to);
    bool writeAt(int out, const char* data, std::size_t length, off_t at);
    // A later name of a file met before in this walk: what linking it gave.
    enum class Earlier { None, Linked, NotLinked };
    Earlier linkToEarlier(const struct stat& st, int dstDir, const char* dstName);
    void remember(const struct stat& st, FileId copy);
    void afterMaking(int dstDir, const char* dstName, const struct stat& st, Earlier earlier);
    std::string pathInCopy() const;
    void copyAttributes(int in, int out);
    void applyOwner(int fd, const struct stat& st);

    void fail(const std::string& what, int error)
    {
        result_.errors.push_back({path_, what.empty() ? errorText(error) : what + ": " + errorText(error)});
    }
    void pushName(const char* name)
    {
        if (!path_.empty() && path_.back() != '/')
            path_ += '/';
        path_ += name;
    }

    std::string path_;
    CopyResult& result_;
    mode_t umask_;
    uid_t euid_;
    gid_t egid_;
    bool tryClone_ = true;
    bool tryRange_ = true;
    std::vector<char> buffer_;
    std::deque<Frame> stack_;
    std::size_t firstOpen_ = 0;                         // frames below it are parked
    std::unordered_set<FileId, FileIdHash> ancestors_;  // source folders being walked
    FileId destRoot_{};
    bool haveDestRoot_ = false;

    // Names are the same on both sides, so an entry's path in the copy is the
    // copy's root name and what path_ holds past the source's root.
    int destRootDir_ = AT_FDCWD;  // the caller's, open for the whole walk
    std::string destRootName_;
    std::size_t rootPathLength_ = 0;
    struct Copied {
        std::string path;  // below destRootDir_
        FileId copy;
        nlink_t namesLeft;  // forgotten when none is left to meet
    };
    // Only files with several names: ordinary trees cost nothing here.
    std::unordered_map<FileId, Copied, FileIdHash> multiLinked_;
};

void CopyWalk::run(int srcDir, const std::string& srcName, int dstDir, const std::string& dstName)
{
    destRootDir_ = dstDir;
    destRootName_ = dstName;
    rootPathLength_ = path_.size();
    copyEntry(srcDir, srcName.c_str(), dstDir, dstName.c_str(), DT_UNKNOWN);
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        const Result<std::optional<DirEntryView>> next = top.src.next();
        if (next && *next) {
            const DirEntryView& entry = **next;
            const std::size_t length = path_.size();
            const std::size_t depth = stack_.size();
            pushName(entry.name);
            copyEntry(top.src.fd(), entry.name, top.dst.get(), entry.name, entry.type);
            // A folder just entered keeps its name on the path until it is left.
            if (stack_.size() > depth)
                stack_.back().pathLength = length;
            else
                path_.resize(length);
            continue;
        }
        if (!next)
            fail("reading the folder", next.error().code);
        leaveFolder();
    }
}

void CopyWalk::copyEntry(int srcDir, const char* srcName, int dstDir, const char* dstName,
                         unsigned char typeHint)
{
    if (typeHint == DT_REG)
        return copyFile(srcDir, srcName, dstDir, dstName);
    if (typeHint == DT_DIR)
        return enterFolder(srcDir, srcName, dstDir, dstName);
    struct stat st {};
    if (::fstatat(srcDir, srcName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail("", errno);
    if (S_ISREG(st.st_mode))
        return copyFile(srcDir, srcName, dstDir, dstName);
    if (S_ISDIR(st.st_mode))
        return enterFolder(srcDir, srcName, dstDir, dstName);
    if (S_ISLNK(st.st_mode))
        return copyLink(srcDir, srcName, dstDir, dstName, st);
    copySpecial(dstDir, dstName, st);
}

void CopyWalk::copyFile(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    // O_NONBLOCK: should a pipe have taken the file's place, opening it must not hang.
    UniqueFd in(::openat(srcDir, srcName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        const int error = errno;
        if (error == ELOOP)  // a link took its place: copy what stands there now
            return copyEntry(srcDir, srcName, dstDir, dstName, DT_UNKNOWN);
        return fail("", error);
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return fail("", errno);
    if (!S_ISREG(st.st_mode)) {
        in.reset();
        return copyEntry(srcDir, srcName, dstDir, dstName, DT_UNKNOWN);
    }
    const Earlier earlier = st.st_nlink > 1 ? linkToEarlier(st, dstDir, dstName) : Earlier::None;
    if (earlier == Earlier::Linked)
        return;
    const mode_t mode = st.st_mode & 0777;
    UniqueFd out(::openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out)
        return fail("creating the copy", errno);
    if (!copyData(in.get(), out.get(), st))
        return;
    struct stat copied {};
    if (st.st_nlink > 1 && earlier == Earlier::None && ::fstat(out.get(), &copied) == 0)
        remember(st, fileIdOf(copied));
    copyAttributes(in.get(), out.get());
    applyOwner(out.get(), st);
    // The umask took bits off at creation, and set-id bits need asking for.
    if ((st.st_mode & 07777) != (mode & ~umask_) && ::fchmod(out.get(), st.st_mode & 07777) != 0)
        return fail("setting permissions", errno);
    const timespec times[2] = {platform::accessTimeOf(st), platform::modificationTimeOf(st)};
    if (::futimens(out.get(), times) != 0)
        return fail("setting times", errno);
    ++result_.entriesCopied;
}

bool CopyWalk::copyData(int in, int out, const struct stat& st)
{
    const off_t size = st.st_size;
    if (size <= 0)
        return true;
    if (tryClone_) {
        if (platform::cloneFileData(in, out) == 0)
            return true;
        if (isNotSupported(errno))
            tryClone_ = false;  // the same answer would come for every file
    }
    if (looksSparse(st)) {
        const Sparse sparse = copySparse(in, out, size);
        if (sparse != Sparse::NoHoles)
            return sparse == Sparse::Copied;
    }
    // A file that shrinks meanwhile is copied as far as it goes.
    return copySegment(in, out, 0, size) >= 0;
}

CopyWalk::Sparse CopyWalk::copySparse(int in, int out, off_t size)
{
    off_t end = size;  // less when the file shrank meanwhile
    for (off_t at = 0; at < end;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole is left
            if (at == 0 && (errno == EINVAL || isNotSupported(errno)))
                return Sparse::NoHoles;  // the file system cannot tell: copy it whole
            fail("finding the data", errno);
            return Sparse::Failed;
        }
        if (data >= end)
            break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            if (errno == ENXIO) {  // it shrank below data
                end = data;
                break;
            }
            fail("finding the data", errno);
            return Sparse::Failed;
        }
        const off_t stop = std::min(hole, end);
        const off_t reached = copySegment(in, out, data, stop);
        if (reached < 0)
            return Sparse::Failed;
        if (reached < stop) {  // it shrank while being read
            end = reached;
            break;
        }
        at = stop;
    }
    // A shrink inside a hole shows only in the length now.
    struct stat now {};
    if (::fstat(in, &now) == 0 && now.st_size < end)
        end = now.st_size;
    // The length alone makes the trailing hole.
    int result;
    do
        result = ::ftruncate(out, end);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        fail("setting the length", errno);
        return Sparse::Failed;
    }
    return Sparse::Copied;
}

// Copies [from, to) to the same offsets. Returns where it stopped, before
// `to` when the file shrank, or -1 after a failure.
off_t CopyWalk::copySegment(int in, int out, off_t from, off_t to)
{
    off_t inAt = from;
    off_t outAt = from;
    while (tryRange_ && inAt < to) {
        const ssize_t n = platform::copyFileRange(in, &inAt, out, &outAt, static_cast<std::size_t>(to - inAt));
        if (n > 0)
            continue;  // both offsets moved on
        if (n == 0)
            return inAt;
        if (errno == EINTR)
            continue;
        // Offsets are explicit, so read and write can take over from here.
        if (isNotSupported(errno) || errno == EINVAL) {
            tryRange_ = false;
            break;
        }
        fail("copying data", errno);
        return -1;
    }
    if (buffer_.empty())
        buffer_.resize(kBufferSize);
    while (inAt < to) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<off_t>(to - inAt, static_cast<off_t>(buffer_.size())));
        const ssize_t n = ::pread(in, buffer_.data(), want, inAt);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("reading", errno);
            return -1;
        }
        if (n == 0)
            return inAt;
        if (!writeAt(out, buffer_.data(), static_cast<std::size_t>(n), inAt))
            return -1;
        inAt += n;
    }
    return inAt;
}

bool CopyWalk::writeAt(int out, const char* data, std::size_t length, off_t at)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(out, data, length, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            fail("writing", errno);
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
        at += written;
    }
    return true;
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

void CopyWalk::copyAttributes(int in, int out)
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
            fail(std::string("copying attribute ") + name, errno);
    }
}

void CopyWalk::applyOwner(int fd, const struct stat& st)
{
    // Only an owner other than ourselves needs setting; refusal is normal for
    // an ordinary user and not an error.
    if (st.st_uid != euid_ || st.st_gid != egid_)
        (void)::fchown(fd, st.st_uid, st.st_gid);
}

void CopyWalk::copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName,
                        const struct stat& st)
{
    const Earlier earlier = st.st_nlink > 1 ? linkToEarlier(st, dstDir, dstName) : Earlier::None;
    if (earlier == Earlier::Linked)
        return;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(srcDir, srcName, target.data(), target.size());
        if (n < 0)
            return fail("reading the link", errno);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);  // it grew meanwhile
    }
    if (::symlinkat(target.c_str(), dstDir, dstName) != 0)
        return fail("creating the link", errno);
    afterMaking(dstDir, dstName, st, earlier);
    const timespec times[2] = {platform::accessTimeOf(st), platform::modificationTimeOf(st)};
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
            const char* reason = device ? "a device can only be recreated by root; not copied"
                                 : S_ISFIFO(st.st_mode)
                                     ? "the copy's file system cannot hold a named pipe; not copied"
                                     : "the copy's file system cannot hold a socket; not copied";
            result_.skipped.push_back({path_, reason});
            return;
        }
        return fail("creating the copy", error);
    }
    afterMaking(dstDir, dstName, st, earlier);
    // After the owner, which may clear set-id bits; the umask took bits off too.
    if ((st.st_mode & 07777) != (mode & ~umask_)) {
        if (const int error = chmodNoFollow(dstDir, dstName, st.st_mode & 07777))
            return fail("setting permissions", error);
    }
    const timespec times[2] = {platform::accessTimeOf(st), platform::modificationTimeOf(st)};
    if (::utimensat(dstDir, dstName, times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail("setting times", errno);
    ++result_.entriesCopied;
}

void CopyWalk::enterFolder(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    const int srcFd = openDirectoryAt(srcDir, srcName);
    if (srcFd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)  // no longer a folder
            return copyEntry(srcDir, srcName, dstDir, dstName, DT_UNKNOWN);
        return fail("", error);
    }
    struct stat st {};
    if (::fstat(srcFd, &st) != 0) {
        const int error = errno;
        ::close(srcFd);
        return fail("", error);
    }
    const FileId id = fileIdOf(st);
    // A folder met again below itself (a bind mount) or the copy's own root
    // (copying a folder into itself) would never end.
    if (ancestors_.count(id) || (haveDestRoot_ && id == destRoot_)) {
        ::close(srcFd);
        result_.errors.push_back({path_, "the folder contains itself; not copied again"});
        return;
    }
    DirCursor cursor(srcFd, id);
    // Owner-only until its contents are in; its own mode is applied at the end.
    if (::mkdirat(dstDir, dstName, 0700) != 0)
        return fail("creating the folder", errno);
    UniqueFd dst(openDirectoryAt(dstDir, dstName));
    struct stat dstStat {};
    if (!dst || ::fstat(dst.get(), &dstStat) != 0)
        return fail("opening the new folder", errno);
    if (!haveDestRoot_) {
        destRoot_ = fileIdOf(dstStat);
        haveDestRoot_ = true;
    }
    copyAttributes(srcFd, dst.get());
    // Park the oldest open folders so that depth never exhausts descriptors.
    if (stack_.size() - firstOpen_ >= kOpenFolders) {
        Frame& oldest = stack_[firstOpen_];
        if (const Result<void> parked = oldest.src.park(); !parked)
            result_.errors.push_back({path_, "reading a parent folder: " + errorText(parked.error().code)});
        oldest.dst.reset();
        ++firstOpen_;
    }
    ancestors_.insert(id);
    stack_.push_back(Frame{std::move(cursor), std::move(dst), fileIdOf(dstStat), st, path_.size()});
}

void CopyWalk::leaveFolder()
{
    Frame& top = stack_.back();
    applyOwner(top.dst.get(), top.st);
    if (::fchmod(top.dst.get(), top.st.st_mode & 07777) != 0)
        fail("setting permissions", errno);
    const timespec times[2] = {platform::accessTimeOf(top.st), platform::modificationTimeOf(top.st)};
    if (::futimens(top.dst.get(), times) != 0)
        fail("setting times", errno);
    ++result_.entriesCopied;
    // Reopen the parked parent through this folder's "..", before closing it.
    if (stack_.size() >= 2 && firstOpen_ == stack_.size() - 1) {
        Frame& parent = stack_[stack_.size() - 2];
        const Result<void> resumed = parent.src.resume(top.src.fd());
        Result<UniqueFd> dst = resumed ? reopenParent(top.dst.get(), parent.dstId) : Result<UniqueFd>(resumed.error());
        if (!dst) {
            // The tree moved under us: what is left of the folders above can no
            // longer be reached safely, so the copy ends here, incomplete.
            result_.errors.push_back({path_, "a folder above was moved during the copy: "
                                                 + errorText(dst.error().code)});
            stack_.clear();
            ancestors_.clear();
            firstOpen_ = 0;
            return;
        }
        parent.dst = std::move(*dst);
        --firstOpen_;
    }
    ancestors_.erase(top.src.id());
    path_.resize(top.pathLength);
    stack_.pop_back();
}

}  // namespace

CopyResult copyAt(int sourceDirFd, const std::string& sourceName, int destDirFd,
                  const std::string& destName, const std::string& displaySource)
{
    CopyResult result;
    CopyWalk walk(displaySource, result);
    walk.run(sourceDirFd, sourceName, destDirFd, destName);
    return result;
}

}  // namespace tolva
