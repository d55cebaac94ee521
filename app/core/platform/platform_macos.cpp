#include <fcntl.h>
#include <libproc.h>
#include <stdio.h>
#include <sys/clonefile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/platform/platform.h"
#include "core/platform/stat_fields.h"

namespace tolva::platform {
namespace {

// fsync hands the data to the drive, which may keep it in its cache;
// F_FULLFSYNC asks the drive to write it. File systems that cannot
// (network ones, FAT) answer ENOTSUP: fsync is all there is there.
int fullSync(int fd)
{
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
    if (errno != ENOTSUP && errno != EINVAL && errno != ENOTTY)
        return -1;
    return ::fsync(fd);
}

int addDescriptorFlags(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

FileStat fileStatOf(const struct stat& st)
{
    FileStat ours = sharedFieldsOf(st);
    ours.accessed = st.st_atimespec;
    ours.modified = st.st_mtimespec;
    ours.changed = st.st_ctimespec;
    // A file system that keeps no time of making (FAT, network ones) answers
    // 0, or -1 as BSD does.
    if (st.st_birthtimespec.tv_sec > 0)
        ours.made = st.st_birthtimespec;
    return ours;
}

int statAt(int dirFd, const char* name, FileStat& st)
{
    struct stat system {};
    if (::fstatat(dirFd, name, &system, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    st = fileStatOf(system);
    return 0;
}

void adviseSequentialReading(int fd)
{
    // No posix_fadvise here; read-ahead is the nearest advice. F_NOCACHE
    // would be another thing: Linux keeps what it read in its cache.
    (void)::fcntl(fd, F_RDAHEAD, 1);
}

int syncFile(int fd)
{
    return fullSync(fd);
}

int syncFileData(int fd)
{
    return fullSync(fd);
}

int syncWritten(int fd)
{
    // Handed to the drive now; its cache is written by the full sync of
    // syncFileSystemOf, which covers the whole drive, once per copy and not
    // once per file. A file system that cannot sync a folder says EINVAL.
    if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP)
        return 0;
    return -1;
}

int syncFileSystemOf(int dirFd)
{
    // No syncfs here, and sync() would write every disk without waiting:
    // the copy handed each file and folder to the drive as it finished it
    // (syncWritten), and the full sync of the folder has the drive write
    // its cache, those included.
    return fullSync(dirFd);
}

int cloneFileAt(int source, int folderFd, const char* name, mode_t mode)
{
    // CLONE_NOOWNERCOPY: the clone is ours, as a file made anew; the caller sets the owner.
    if (::fclonefileat(source, folderFd, name, CLONE_NOFOLLOW | CLONE_NOOWNERCOPY) != 0)
        return -1;
    // The clone has the source's permission bits, which may not let us
    // open it for writing: first ours, then mode's, as when made by open.
    int fd = -1;
    if (::fchmodat(folderFd, name, S_IRUSR | S_IWUSR, AT_SYMLINK_NOFOLLOW) == 0)
        fd = ::openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fchmod(fd, mode) == 0)
        return fd;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    (void)::unlinkat(folderFd, name, 0);
    errno = error;
    return -1;
}

ssize_t copyFileRange(int /*from*/, off_t* /*fromAt*/, int /*to*/, off_t* /*toAt*/, std::size_t /*length*/)
{
    errno = ENOSYS;
    return -1;
}

// The descriptors were opened without following a link: nothing to follow
// here, hence no XATTR_NOFOLLOW. Position 0: the whole value, resource fork included.
ssize_t listAttributes(int fd, char* names, std::size_t size)
{
    return ::flistxattr(fd, names, size, 0);
}

ssize_t readAttribute(int fd, const char* name, char* value, std::size_t size)
{
    return ::fgetxattr(fd, name, value, size, 0, 0);
}

int writeAttribute(int fd, const char* name, const char* value, std::size_t size)
{
    return ::fsetxattr(fd, name, value, size, 0, 0);
}

int removeAttribute(int fd, const char* name)
{
    return ::fremovexattr(fd, name, 0);
}

int exchangeNames(int dirFd, const char* first, const char* second)
{
    return ::renameatx_np(dirFd, first, dirFd, second, RENAME_SWAP);
}

mode_t currentUmask()
{
    // Darwin offers no way to read it alone.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

int localSocketPair(int ends[2])
{
    // No SOCK_CLOEXEC or SOCK_NONBLOCK here: the flags are set right after.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return -1;
    if (addDescriptorFlags(ends[0]) == 0 && addDescriptorFlags(ends[1]) == 0)
        return 0;
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    ends[0] = ends[1] = -1;
    errno = error;
    return -1;
}

Result<EntryFacts> entryFactsAt(int dirFd, const char* name, dev_t parentDevice)
{
    struct stat st {};
    const int result = *name == '\0' ? ::fstat(dirFd, &st) : ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW);
    if (result != 0)
        return Error::fromErrno(errno, std::string("examining ") + (*name ? name : "the folder"));
    EntryFacts facts;
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.device = st.st_dev;
    // There are no bind mounts here: a mount point always has a device of its own.
    facts.mountRoot = st.st_dev != parentDevice;
    facts.immutable = st.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE);
    facts.appendOnly = st.st_flags & (UF_APPEND | SF_APPEND);
    return facts;
}

int visitProcessPrograms(const std::function<bool(pid_t pid, std::string_view program)>& visit)
{
    // Asked with no buffer, the count is an estimate: leave room for newcomers.
    const int estimate = ::proc_listallpids(nullptr, 0);
    if (estimate < 0)
        return -1;
    std::vector<pid_t> pids(static_cast<std::size_t>(estimate) + 64);
    const int count = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    if (count < 0)
        return -1;
    char program[PROC_PIDPATHINFO_MAXSIZE];
    for (int i = 0; i < count && i < static_cast<int>(pids.size()); ++i) {
        const int length = ::proc_pidpath(pids[static_cast<std::size_t>(i)], program, sizeof program);
        if (length <= 0)
            continue;
        if (!visit(pids[static_cast<std::size_t>(i)], std::string_view(program, static_cast<std::size_t>(length))))
            break;
    }
    return 0;
}

ssize_t readProcessArguments(pid_t, char*, std::size_t)
{
    // Scripts are not told apart here: bundles name a program of their own.
    errno = ENOSYS;
    return -1;
}

}  // namespace tolva::platform
