#include "core/backup/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolva {

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int readAll(int fd, std::string& data)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string errorText(int error)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return std::string(strerror_r(error, buffer, sizeof buffer));
#else
    if (strerror_r(error, buffer, sizeof buffer) != 0)
        std::snprintf(buffer, sizeof buffer, "error %d", error);
    return std::string(buffer);
#endif
}

int openDirectoryAt(int dirFd, const char* name)
{
    int fd;
    do
        fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

mode_t currentUmask()
{
#ifdef __linux__
    // The status file reports the umask without the set-and-restore race.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(value);
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

int syncFileSystemOf(int fd)
{
#ifdef __linux__
    return ::syncfs(fd) == 0 ? 0 : errno;
#else
    ::sync();
    (void)fd;
    return 0;
#endif
}

}  // namespace tolva
