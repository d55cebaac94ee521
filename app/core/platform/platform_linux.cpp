/*
 * Linux versions of the platform calls, most of them a thin wrapper over one system call that
 * keeps its return shape. statx supplies both the full stat with the time a file was made and the
 * attribute bits for mount roots, immutable and append-only entries. FICLONE shares blocks for
 * cloning, and /proc feeds the umask read and the process walk. syncWritten does nothing because
 * syncFileSystemOf writes out the whole file system with syncfs.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/platform.h"
#include "core/platform/stat_fields.h"

namespace tolva::platform {

FileStat fileStatOf(const struct stat& st)
{
    FileStat ours = sharedFieldsOf(st);
    ours.accessed = st.st_atim;
    ours.modified = st.st_mtim;
    ours.changed = st.st_ctim;
    return ours;  // the time of making is told by statx alone
}

int statAt(int dirFd, const char* name, FileStat& st)
{
    struct statx x {};
    // AT_SYMLINK_NOFOLLOW makes a link describe itself; STATX_BTIME is only asked for, and the
    // file system may leave it out of stx_mask.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &x) != 0)
        return -1;
    st = {};
    // statx gives devices as major and minor parts; makedev joins them into the dev_t that struct
    // stat would hold.
    st.device = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.inode = x.stx_ino;
    st.mode = x.stx_mode;
    st.links = x.stx_nlink;
    st.uid = x.stx_uid;
    st.gid = x.stx_gid;
    st.deviceNumber = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    st.size = static_cast<off_t>(x.stx_size);
    st.blocks = static_cast<blkcnt_t>(x.stx_blocks);
    st.accessed = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    st.modified = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    st.changed = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
    // Without a birth time from the file system, made stays none rather than zero.
    if (x.stx_mask & STATX_BTIME)
        st.made = timespec{x.stx_btime.tv_sec, x.stx_btime.tv_nsec};
    return 0;
}

// Offset 0 with length 0 covers the whole file; the result is dropped since this is advice only.
void adviseSequentialReading(int fd)
{
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int syncFile(int fd)
{
    // On Linux fsync also flushes the drive's write cache.
    return ::fsync(fd);
}

int syncFileData(int fd)
{
    // fdatasync writes the data and the length but may leave times unwritten.
    return ::fdatasync(fd);
}

int syncWritten(int /*fd*/)
{
    return 0;  // syncFileSystemOf writes it out with the rest
}

int syncFileSystemOf(int dirFd)
{
    return ::syncfs(dirFd);
}

int cloneFileAt(int source, int folderFd, const char* name, mode_t mode)
{
    // O_EXCL and O_NOFOLLOW refuse anything already at name, a link included, so only a file made
    // here is cloned into and later unlinked.
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // FICLONE fails where the file system cannot share blocks or the two files lie on different
    // file systems; its errno reaches the caller.
    if (::ioctl(fd, FICLONE, source) == 0)
        return fd;
    // Saved before close and unlinkat can overwrite it, then restored so the caller sees why the
    // clone failed.
    const int error = errno;
    ::close(fd);
    (void)::unlinkat(folderFd, name, 0);
    errno = error;
    return -1;
}

ssize_t copyFileRange(int from, off_t* fromAt, int to, off_t* toAt, std::size_t length)
{
    return ::copy_file_range(from, fromAt, to, toAt, length, 0);
}

ssize_t listAttributes(int fd, char* names, std::size_t size)
{
    return ::flistxattr(fd, names, size);
}

ssize_t readAttribute(int fd, const char* name, char* value, std::size_t size)
{
    return ::fgetxattr(fd, name, value, size);
}

int writeAttribute(int fd, const char* name, const char* value, std::size_t size)
{
    return ::fsetxattr(fd, name, value, size, 0);
}

int removeAttribute(int fd, const char* name)
{
    return ::fremovexattr(fd, name);
}

int exchangeNames(int dirFd, const char* first, const char* second)
{
    // RENAME_EXCHANGE swaps both names atomically; both must already exist, here in the same
    // folder.
    return ::renameat2(dirFd, first, dirFd, second, RENAME_EXCHANGE);
}

mode_t currentUmask()
{
    // The status file reports the umask without the set-and-restore race.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        // Stops at the first line that parses as "Umask:" with an octal value.
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(value);
    }
    // Without /proc the umask is briefly set to 022 and put back, changing it for every thread of
    // the process meanwhile.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

int localSocketPair(int ends[2])
{
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends);
}

Result<EntryFacts> entryFactsAt(int dirFd, const char* name, dev_t parentDevice)
{
    struct statx st {};
    // AT_NO_AUTOMOUNT examines an automount point as it stands instead of triggering its mount.
    int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    // An empty name with AT_EMPTY_PATH makes statx describe dirFd itself.
    if (*name == '\0')
        flags |= AT_EMPTY_PATH;
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MODE, &st) != 0)
        return Error::fromErrno(errno, std::string("examining ") + (*name ? name : "the folder"));
    EntryFacts facts;
    facts.isDirectory = S_ISDIR(st.stx_mode);
    facts.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    // A bind mount of the same file system keeps the device number; only
    // the mount-root attribute tells it (Linux 5.8 and later).
    facts.mountRoot =
        facts.device != parentDevice
        || ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT));
    facts.immutable = st.stx_attributes & STATX_ATTR_IMMUTABLE;
    facts.appendOnly = st.stx_attributes & STATX_ATTR_APPEND;
    return facts;
}

namespace {

bool isProcessNumber(const char* name)
{
    // An empty name is rejected first, since the loop below would accept it.
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

}  // namespace

int visitProcessPrograms(const std::function<bool(pid_t pid, std::string_view program)>& visit)
{
    DIR* proc = ::opendir("/proc");
    // With /proc unreadable or absent, opendir's errno is left for the caller.
    if (!proc)
        return -1;
    // The stream's descriptor, so readlinkat can work relative to /proc while readdir keeps
    // reading it.
    const int procFd = ::dirfd(proc);
    // One readlink per process and nothing else: "<pid>/exe" relative to
    // /proc, so no path is walked from the root each time.
    char link[sizeof(dirent::d_name) + 8];
    // One byte beyond PATH_MAX means a result that fills the buffer is taken as cut short and
    // skipped.
    char program[PATH_MAX + 1];
    static constexpr std::string_view kDeleted = " (deleted)";
    while (const dirent* entry = ::readdir(proc)) {
        // Entries whose type is not reported as a folder are skipped as well.
        if (entry->d_type != DT_DIR || !isProcessNumber(entry->d_name))
            continue;
        std::snprintf(link, sizeof link, "%s/exe", entry->d_name);
        // readlinkat adds no NUL, so the returned length bounds the view.
        const ssize_t length = ::readlinkat(procFd, link, program, sizeof program);
        // Another user's process (EACCES), a kernel thread (ENOENT), one that
        // just ended: nothing to compare.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
            continue;
        std::string_view path(program, static_cast<std::size_t>(length));
        // The program was replaced (an upgrade) while it ran.
        if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
            path.remove_suffix(kDeleted.size());
        // The name is all digits, so strtol reads it whole.
        if (!visit(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)), path))
            break;
    }
    ::closedir(proc);
    // 0 whether the list ran out or visit stopped it; failures for single processes never reach
    // the caller.
    return 0;
}

ssize_t readProcessArguments(pid_t pid, char* buffer, std::size_t size)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/cmdline", static_cast<long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    // Reads until size bytes or end of file; EINTR retries, and any other read error ends the loop
    // with the count so far, possibly 0, rather than -1.
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<ssize_t>(done);
}

}  // namespace tolva::platform
