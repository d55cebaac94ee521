/*
 * Thin wrappers over POSIX calls that retry on EINTR and loop over short reads and writes, so a
 * caller gets the whole result or an error built from errno. readFileIfThere builds on readAll,
 * and the folder open does not follow a link at its last component.
 */
#include "core/fs/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tolva {

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes would never advance; it is reported as EIO so errno always
            // holds a reason.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Result<std::string> readAll(int fd)
{
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::fromErrno(errno, "reading");
        if (n == 0)
            return data;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

Result<std::optional<std::string>> readFileIfThere(const std::string& path, std::uint64_t largest)
{
    // O_NONBLOCK keeps the open from waiting for a writer when a pipe stands at path; O_NOFOLLOW
    // makes a link there fail instead of being read through.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        // ENOTDIR means a level of the path is a plain file, so nothing can be there.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<std::string>();
        return Error::fromErrno(errno, "reading " + path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error::fromErrno(errno, "reading " + path);
    if (!S_ISREG(st.st_mode))
        return Error::fromErrno(EINVAL, "reading " + path);
    // Checked before reading, so an oversized file is refused without loading it.
    if (static_cast<std::uint64_t>(st.st_size) > largest)
        return Error::fromErrno(EFBIG, "reading " + path);
    Result<std::string> bytes = readAll(fd.get());
    if (!bytes)
        return Error::fromErrno(bytes.error().code, "reading " + path);
    return std::optional<std::string>(std::move(*bytes));
}

Result<std::string> linkTargetAt(int dirFd, const char* name, std::size_t sizeHint)
{
    // readlinkat adds no terminator and cuts a long target without an error, so a result that
    // fills the buffer may be cut: sizeHint 10 gives 65 bytes, and 65 read means trying again with
    // 130.
    std::string target(std::max<std::size_t>(sizeHint, 64) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
        if (n < 0)
            return Error::fromErrno(errno, "reading the link");
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);  // it grew meanwhile
    }
}

std::optional<std::string> realPathOf(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string findOnSearchPath(const std::string& program, const std::string& searchPath)
{
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    // <= lets a trailing colon yield its empty folder, which is then skipped: "/usr/bin::bin"
    // tries only /usr/bin.
    for (std::size_t from = 0; from <= searchPath.size();) {
        std::size_t end = searchPath.find(':', from);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string folder = searchPath.substr(from, end - from);
        // Moved past the colon before the checks, so a skipped folder cannot stall the loop.
        from = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        if (const std::string candidate = folder + "/" + program; isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string errorText(int error)
{
    // The category's message is thread-safe, unlike strerror, and the same on every system.
    return std::generic_category().message(error);
}

int openDirectoryAt(int dirFd, const char* name)
{
    int fd;
    // Retried on EINTR; with O_NOFOLLOW a link at name fails instead of being entered.
    do
        fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace tolva
