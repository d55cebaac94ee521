// The calls that differ from one system to the next, each behind one small
// function: platform_linux.cpp and platform_macos.cpp implement them, and
// nothing else in the core names a call only one system has.
//
// A function that stands for one system call keeps that call's shape: 0 (or
// a count) on success, -1 with errno set on failure, so the code around it
// reads like the POSIX calls beside it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "core/base/error.h"

namespace tolva::platform {

// A file's stat as the rest of the core reads it, the same on every system:
// what struct stat keeps under names of each system's own (st_mtim on
// Linux, st_mtimespec on macOS), and the time the file was made where the
// system tells it. The times stay as the system gives them, so that a copy
// gets them back exactly; nanosecondsOf compares and records them.
struct FileStat {
    dev_t device = 0;  // of the file system holding the file
    ino_t inode = 0;
    mode_t mode = 0;  // type and permission bits
    nlink_t links = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    dev_t deviceNumber = 0;  // a device file's own
    off_t size = 0;
    blkcnt_t blocks = 0;  // of 512 bytes
    timespec accessed{};
    timespec modified{};
    timespec changed{};            // the metadata's last change (a link, a chmod, a write)
    std::optional<timespec> made;  // none where the file system does not keep it
};

// The system's stat result as ours; made is filled where struct stat holds it.
FileStat fileStatOf(const struct stat& st);
// fstatat without following a link, the time the entry was made included
// where the file system keeps it. Shaped as fstatat.
int statAt(int dirFd, const char* name, FileStat& st);

// Nanoseconds since 1970, as records keep the times and compare them.
constexpr std::int64_t nanosecondsOf(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Tells the system fd is about to be read once from start to end, so that it
// reads further ahead. Advice only: nothing fails.
void adviseSequentialReading(int fd);

// The file's data and metadata on the disk itself, past the drive's cache
// where the system can ask for that.
int syncFile(int fd);
// The file's data and length on the disk: enough for a record just appended.
int syncFileData(int fd);
// A file or folder a copy has just finished, on its way to the disk before
// the copy is synced as a whole (syncFileSystemOf). Nothing on Linux, where
// syncfs then writes out the whole file system in one call.
int syncWritten(int fd);
// What copies wrote on the file system holding the folder dirFd, and the
// folder's own entries, on the disk: on Linux everything written there
// (syncfs); on macOS, which has no such call and whose sync() writes every
// disk without waiting for it, the folder is fully synced, and with it the
// drive's cache holding what syncWritten handed to it.
int syncFileSystemOf(int dirFd);

// Makes the file name in the folder folderFd (never there before, as
// O_EXCL makes it) sharing the blocks of the file source, and opens it for
// its metadata to be set: the descriptor, or -1 with errno. Its permission
// bits are mode at most until set; nothing of it is left on failure. Fails
// with a "not supported" errno (EOPNOTSUPP, EXDEV, ...) where the system or
// file system cannot: the caller then copies the bytes into a file of its own.
int cloneFileAt(int source, int folderFd, const char* name, mode_t mode);
// Copies up to length bytes inside the kernel at the given offsets, moving
// both on. Fails with ENOSYS where the system has no such call.
ssize_t copyFileRange(int from, off_t* fromAt, int to, off_t* toAt, std::size_t length);

// Extended attributes of an open file: the NUL-separated names, one value,
// and setting or removing one.
ssize_t listAttributes(int fd, char* names, std::size_t size);
ssize_t readAttribute(int fd, const char* name, char* value, std::size_t size);
int writeAttribute(int fd, const char* name, const char* value, std::size_t size);
int removeAttribute(int fd, const char* name);

// Exchanges the entries first and second of the folder dirFd in one step.
// Fails with EINVAL, ENOSYS, EOPNOTSUPP or ENOTSUP where the file system cannot.
int exchangeNames(int dirFd, const char* first, const char* second);

// The process's umask, read without changing it where the system allows.
mode_t currentUmask();

// A connected pair of local stream sockets, both close-on-exec and non-blocking.
int localSocketPair(int ends[2]);

// What the engine must know of an entry before it replaces or removes it,
// beyond what stat tells.
struct EntryFacts {
    bool isDirectory = false;
    bool mountRoot = false;   // a mount point, a bind mount of the same file system included
    bool immutable = false;   // chattr +i / chflags uchg: cannot be changed or removed
    bool appendOnly = false;  // chattr +a / chflags uappnd: cannot be removed
    dev_t device = 0;
};

// Facts of the entry name in the open folder dirFd, never following a link;
// name "" means dirFd itself. parentDevice is the device of the folder that
// holds it: a different one always means a mount point.
Result<EntryFacts> entryFactsAt(int dirFd, const char* name, dev_t parentDevice);

// Visits the processes whose program this user may read, each with the path
// of that program as the system gives it (links followed; a program replaced
// on disk since it started still gives its old path). Processes of others
// are left out where they cannot be read. visit returns false to stop early.
// -1 with errno when there is no process list (or none on this system).
int visitProcessPrograms(const std::function<bool(pid_t pid, std::string_view program)>& visit);
// The process's arguments, each ended by a NUL, at most size bytes of them:
// the byte count, or -1 with errno.
ssize_t readProcessArguments(pid_t pid, char* buffer, std::size_t size);

}  // namespace tolva::platform
