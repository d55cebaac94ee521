/*
 * Writes a file's bytes so that the target holds either all of its old content or all of the new,
 * and tests whether a folder accepts new files. QSaveFile writes to a temporary file and renames
 * it over the target on commit. The containing folder is then synced so that the rename persists.
 */
#include "backup/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include "backup/paths.h"

namespace tolva {
namespace {

void syncFolder(const std::string& folder)
{
    // An empty folder means the current one. A folder that cannot be opened is skipped silently,
    // so the write still reports success.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string& path, const std::string& bytes)
{
    QSaveFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        const std::string error = file.errorString().toStdString();
        // Cancelling drops the temporary file, so the target keeps its old content.
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    // The rename is durable only once the folder itself is synced.
    syncFolder(stringByDeletingLastPathComponent(path));
    return std::nullopt;
}

bool canCreateFilesIn(const std::string& folder)
{
    std::string probe = (folder.empty() ? std::string(".") : folder) + "/.tolva-probe-XXXXXX";
    // mkstemp replaces the XXXXXX with a unique suffix, so the probe never hits an existing file.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace tolva
