// Small POSIX helpers shared by the copy, the removal and the engine: an
// owning file descriptor, error texts and folder identities.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/platform/platform.h"

namespace tolva {

// Owns one file descriptor; closes it when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The target of the link name in dirFd, read whole even when it grew since
// sizeHint (its lstat size) was taken.
Result<std::string> linkTargetAt(int dirFd, const char* name, std::size_t sizeHint);

// The path with every link and "." or ".." resolved, or none when it cannot be.
std::optional<std::string> realPathOf(const std::string& path);

// A regular file this process may run.
bool isExecutableFile(const std::string& path);

// A program name with a slash as it stands; a bare one found in the first
// folder of searchPath (":"-separated) that holds it as an executable file.
// Relative folders are passed over: they would depend on the current folder.
// Empty when it is nowhere.
std::string findOnSearchPath(const std::string& program, const std::string& searchPath);

// The system's own words for an error number ("Permission denied").
std::string errorText(int error);

// Device and inode: what a folder is, whatever path reaches it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const FileId&) const = default;
};
inline FileId fileIdOf(const struct stat& st)
{
    return FileId{st.st_dev, st.st_ino};
}
inline FileId fileIdOf(const platform::FileStat& st)
{
    return FileId{st.device, st.inode};
}

struct FileIdHash {
    std::size_t operator()(const FileId& id) const
    {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.ino) * 1000003ULL
                                               ^ static_cast<unsigned long long>(id.dev));
    }
};

// Writes all of bytes, going on after a short write or a signal. False with
// errno set when it could not.
bool writeAll(int fd, const std::string& bytes);
// Reads from fd to its end.
Result<std::string> readAll(int fd);
// The bytes of the regular file at path, read to its end without following a
// link at its last component nor waiting on a pipe put in its place. None
// when nothing is there (ENOENT, ENOTDIR); EINVAL when it is not a regular
// file, EFBIG when it is larger than largest.
Result<std::optional<std::string>> readFileIfThere(const std::string& path, std::uint64_t largest);

// Opens a folder below dirFd without following a link at its last component.
int openDirectoryAt(int dirFd, const char* name);

}  // namespace tolva
