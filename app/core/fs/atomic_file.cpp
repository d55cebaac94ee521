#include "core/fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/fs/tempnames.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// A file system that cannot sync folders (EINVAL) has nothing to sync.
Result<void> syncFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || (platform::syncFile(fd.get()) != 0 && errno != EINVAL))
        return Error::fromErrno(errno, "syncing " + folder);
    return {};
}

}  // namespace

// Written with plain system calls rather than QSaveFile: Qt 6.4's QSaveFile
// can miss a failed flush of its buffer at commit (a full disk) and rename a
// cut-short file over the old one.
Result<void> writeFileAtomically(const std::string& givenPath, const std::string& bytes)
{
    auto failure = [&givenPath](int error, const std::string& what = {}) {
        return Error{error, givenPath + ": " + what + errorText(error)};
    };
    // A file kept elsewhere through a link is replaced where it is; the link stays.
    std::string path = givenPath;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* target = ::realpath(path.c_str(), nullptr);
        if (!target)
            return failure(errno);
        path = target;
        std::free(target);
    }
    const std::string folder = parentPath(path);
    // The new file keeps the old one's permission bits; a first one gets
    // 0666 less the umask, as any new file would.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~platform::currentUmask());

    std::string temporary = (folder.empty() ? std::string(".") : folder) + "/" + kTemporaryPrefix + "write-XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return failure(errno);
    auto fail = [&](int error) {
        fd.reset();
        ::unlink(temporary.c_str());
        return failure(error);
    };
    if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes) || platform::syncFile(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);
    // The rename is durable only once the folder itself is synced.
    if (const Result<void> synced = syncFolder(folder); !synced)
        return failure(synced.error().code, "the new file is in place but may not be on the disk yet: ");
    return {};
}

bool canCreateFilesIn(const std::string& folder)
{
    std::string probe = (folder.empty() ? std::string(".") : folder) + "/.tolva-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace tolva
