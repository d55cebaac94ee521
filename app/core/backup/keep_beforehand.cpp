// Making room in an undo entry before an item is touched: an operation that
// promises undo must not find out after the swap that there is no room for
// what it replaced (a full data folder, another file system).
#include <QtGlobal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/backup/dirs.h"
#include "core/backup/engine_steps.h"
#include "core/backup/fd.h"
#include "core/backup/fileops.h"
#include "core/backup/journal.h"
#include "core/backup/paths.h"
#include "core/backup/tempnames.h"
#include "core/platform/platform.h"

namespace tolva::engine {
namespace {

bool deviceOf(const std::string& path, dev_t& device)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

}  // namespace

Result<Keeping> keepBeforehand(const std::string& item, const std::string& keepIn, Journal& journal)
{
    const std::string folder = parentPath(keepIn);
    errno = 0;
    bool isFolder = false;
    if (!createWritableDirectory(folder) || !pathExists(folder, isFolder) || !isFolder)
        return Error::fromErrno(errno ? errno : ENOTDIR, folder);
    dev_t itemDevice = 0;
    dev_t entryDevice = 0;
    if (!deviceOf(parentPath(item), itemDevice) || !deviceOf(folder, entryDevice))
        return Error::fromErrno(errno, parentPath(item));
    if (itemDevice == entryDevice)
        return Keeping::ByRename;
    // Another file system: a whole, synced copy now, under a recorded
    // temporary name, so that a kill midway leaves no half copy.
    const std::string keeping = keepingName(keepIn);
    if (const Result<void> added =
            journal.add({keepIn, keeping, joinPath(folder, temporaryName("old", fileNameOf(keepIn)))});
        !added)
        return added.error();
    const CopyResult copy = copyPath(item, keeping);
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = !copy.ok() ? 0 : !folderFd ? errno : platform::syncFileSystemOf(folderFd.get()) != 0 ? errno : 0;
    if (copy.ok() && !error && ::rename(keeping.c_str(), keepIn.c_str()) != 0)
        error = errno;
    if (!copy.ok() || error) {
        (void)removeTree(keeping);
        if (!copy.ok())
            return Error{EIO, copy.errors.front().path + ": " + copy.errors.front().reason};
        return Error::fromErrno(error, keepIn);
    }
    (void)platform::syncFile(folderFd.get());
    return Keeping::Copied;
}

bool tookEffectWithoutUndo(const Report& report)
{
    return report.itemsDone() > 0 && report.itemsNotKeptForUndo().empty();
}

void reportNotKept(Report& report, const std::string& item, const std::string& why)
{
    report.add(item, Outcome::Failed,
               why + "; " + QT_TRANSLATE_NOOP("tolva::Reason", "its present version could not be kept for undo")
                   + "; left as it is");
    report.items.back().notKeptForUndo = true;
}

}  // namespace tolva::engine
