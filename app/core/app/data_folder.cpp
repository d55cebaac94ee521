#include "core/app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>

#include "core/base/paths.h"

namespace tolva {
namespace {

std::string& bundleOverride()
{
    static std::string path;
    return path;
}

std::string& dataFolderOverride()
{
    static std::string path;
    return path;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Where the folder stands: the override, the portable place, or the user's
// data folder; and whether it is a folder of Tolva's own to make.
std::string locateDataFolder(bool& ownFolder)
{
    ownFolder = true;
    if (!dataFolderOverride().empty())
        return dataFolderOverride();
    ownFolder = false;
    if (!bundleOverride().empty())
        return parentPath(bundleOverride());
    const std::string executable = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    ownFolder = !appFolderOf(executable);
    return dataFolderFor(executable);
}

// mkdir -p, private to the user: the backups hold other programs' settings.
Result<void> makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return Error::fromErrno(errno, "cannot make the data folder " + path);
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Error::fromErrno(errno, "cannot make the data folder " + path);
    if (!S_ISDIR(st.st_mode))
        return Error::fromErrno(ENOTDIR, "cannot make the data folder " + path);
    return {};
}

}  // namespace

std::optional<std::string> appFolderOf(const std::string& executablePath)
{
    for (std::string at = parentPath(executablePath); !at.empty() && at != "/"; at = parentPath(at)) {
        if (endsWith(fileNameOf(at), ".app"))
            return at;
    }
    return std::nullopt;
}

std::string bundlePathFor(const std::string& executablePath)
{
    return appFolderOf(executablePath).value_or(parentPath(executablePath));
}

std::string bundlePath()
{
    if (!bundleOverride().empty())
        return bundleOverride();
    return bundlePathFor(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
}

std::string dataFolderFor(const std::string& executablePath)
{
    if (const std::optional<std::string> bundle = appFolderOf(executablePath))
        return parentPath(*bundle);
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).toStdString()
        + "/Tolva";
}

std::string installFolder()
{
    bool ownFolder = false;
    return locateDataFolder(ownFolder);
}

bool dataFolderIsPortable()
{
    bool ownFolder = false;
    locateDataFolder(ownFolder);
    return !ownFolder;
}

Result<std::string> dataFolder()
{
    bool ownFolder = false;
    std::string folder = locateDataFolder(ownFolder);
    if (ownFolder) {
        if (const Result<void> made = makeFolders(folder); !made)
            return made.error();
    }
    return folder;
}

void overrideDataFolder(const std::string& path)
{
    dataFolderOverride() = path;
}

void overrideBundlePath(const std::string& path)
{
    bundleOverride() = path;
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

}  // namespace tolva
