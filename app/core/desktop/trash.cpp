#include "core/desktop/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>

#include "core/base/paths.h"
#include "core/fs/fileops.h"

namespace tolva {
namespace {

std::string parentOf(const std::string& path)
{
    std::string parent, name;
    splitParent(path, parent, name);
    return parent;
}

// A folder that is there, or that one mkdir can make: its parent is there
// and can be written. Links are followed, as QFileInfo::isDir does.
bool folderUsable(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    const std::string parent = parentOf(folder);
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(parent.c_str(), W_OK | X_OK) == 0;
}

// The nearest folder holding path (or path itself) that is there.
std::string nearestThere(std::string path)
{
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0 && errno == ENOENT && path != "/")
        path = parentOf(path);
    return path;
}

// The device of the folder, or of the nearest folder holding it that is
// there: where something made in it would land.
std::optional<dev_t> deviceOf(const std::string& folder)
{
    struct stat st {};
    if (::stat(nearestThere(folder).c_str(), &st) == 0)
        return st.st_dev;
    return std::nullopt;
}

// The data folder is there, or the nearest folder holding it is one this
// user may make folders in: moveToTrash makes it first.
bool dataHomeUsable(const std::string& dataHome)
{
    struct stat st {};
    if (::stat(dataHome.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string there = nearestThere(dataHome);
    return ::stat(there.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(there.c_str(), W_OK | X_OK) == 0;
}

// $XDG_DATA_HOME, by default ~/.local/share; empty when there is none.
std::string dataHomePath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return {};
    return QFile::encodeName(QDir::cleanPath(dataHome)).toStdString();
}

// Makes the data folder and the folders holding it that are not there, each
// for this user alone, as the base directory rules ask: Qt 6.4 makes the
// Trash with a single mkdir, which fails without its parent.
Result<void> makeDataHome(const std::string& dataHome)
{
    struct stat st {};
    if (::stat(dataHome.c_str(), &st) == 0)
        return {};
    if (const Result<void> parent = makeDataHome(parentOf(dataHome)); !parent)
        return parent;
    if (::mkdir(dataHome.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::fromErrno(errno, "cannot make " + dataHome);
    return {};
}

// The Trash the move would pick, by the same steps as Qt: a file system's
// own Trash for a path outside the home folder's file system, else the home
// Trash.
std::optional<std::string> chosenTrash(const QString& source)
{
    const QStorageInfo sourceStorage(source);
    const QStorageInfo homeStorage(QDir::home());
    if (sourceStorage != homeStorage) {
        const std::string top = QFile::encodeName(sourceStorage.rootPath()).toStdString();
        const std::string uid = std::to_string(::getuid());
        const std::string shared = joinPath(top, ".Trash");
        struct stat link {
        }, target{};
        // A shared .Trash counts only when it is a sticky folder, not a link.
        if (::lstat(shared.c_str(), &link) == 0 && !S_ISLNK(link.st_mode) && ::stat(shared.c_str(), &target) == 0
            && S_ISDIR(target.st_mode) && (target.st_mode & S_ISVTX) && folderUsable(joinPath(shared, uid)))
            return joinPath(shared, uid);
        if (const std::string own = joinPath(top, ".Trash-" + uid); folderUsable(own))
            return own;
    }
    const std::string dataHome = dataHomePath();
    if (dataHome.empty())
        return std::nullopt;
    const std::string home = joinPath(dataHome, "Trash");
    struct stat st {};
    // A data folder that is not there yet is made before the move.
    if (::stat(dataHome.c_str(), &st) == 0 ? !folderUsable(home) : !dataHomeUsable(dataHome))
        return std::nullopt;
    return home;
}

// files/ and info/ are there and writable, or the Trash can hold new ones.
bool trashWritable(const std::string& trash)
{
    struct stat st {};
    const bool trashThere = ::stat(trash.c_str(), &st) == 0;
    for (const char* sub : {"files", "info"}) {
        const std::string folder = joinPath(trash, sub);
        if (::stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
                return false;
        } else if (errno != ENOENT || (trashThere && ::access(trash.c_str(), W_OK | X_OK) != 0)) {
            return false;
        }
    }
    return true;
}

// rename() may take the item out of its folder: the folder is writable, its
// sticky bit allows it, and a folder moved to another parent is writable
// itself (its ".." changes).
bool canLeaveItsFolder(const std::string& path, const struct stat& item)
{
    const std::string parent = parentOf(path);
    struct stat folder {};
    if (::stat(parent.c_str(), &folder) != 0 || ::access(parent.c_str(), W_OK | X_OK) != 0)
        return false;
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && user != item.st_uid && user != folder.st_uid)
        return false;
    return !S_ISDIR(item.st_mode) || ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::optional<std::string> trashFolderFor(const std::string& path)
{
    // As Qt sees it: a dangling link is not there.
    const QFileInfo info(QFile::decodeName(path.c_str()));
    struct stat item {};
    if (!info.exists() || ::lstat(path.c_str(), &item) != 0)
        return std::nullopt;
    const std::optional<std::string> trash = chosenTrash(info.absoluteFilePath());
    if (!trash || !trashWritable(*trash))
        return std::nullopt;
    // A rename, never a copy: the Trash must be on the item's file system.
    const std::optional<dev_t> trashDevice = deviceOf(joinPath(*trash, "files"));
    if (!trashDevice || *trashDevice != item.st_dev || !canLeaveItsFolder(path, item))
        return std::nullopt;
    return trash;
}

Result<std::string> moveToTrash(const std::string& path)
{
    const std::optional<std::string> trash = trashFolderFor(path);
    if (!trash)
        return Error{0, "cannot move " + path + " to the Trash: there is no Trash for it on this system"};
    if (const std::string dataHome = dataHomePath(); *trash == joinPath(dataHome, "Trash")) {
        if (const Result<void> made = makeDataHome(dataHome); !made)
            return Error{made.error().code, "cannot move " + path + " to the Trash: " + made.error().message};
    }
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.moveToTrash())
        return Error{0, "cannot move " + path + " to the Trash: " + file.errorString().toStdString()};
    return QFile::encodeName(file.fileName()).toStdString();
}

}  // namespace tolva
