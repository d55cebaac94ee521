#include "core/app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/base/paths.h"

namespace tolva {
namespace {

std::string& dataFolderOverride()
{
    static std::string path;
    return path;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The nearest ancestor folder of `executablePath` whose name ends in ".app",
// or none.
std::optional<std::string> appFolderOf(const std::string& executablePath)
{
    for (std::string at = parentPath(executablePath); !at.empty() && at != "/"; at = parentPath(at)) {
        if (endsWith(fileNameOf(at), ".app"))
            return at;
    }
    return std::nullopt;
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

std::string runningExecutablePath()
{
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

DataFolderPlace locateDataFolder(const std::string& executablePath)
{
    if (!dataFolderOverride().empty())
        return {dataFolderOverride(), DataFolderKind::Own};
    if (const std::optional<std::string> appFolder = appFolderOf(executablePath))
        return {parentPath(*appFolder), DataFolderKind::Portable};
    return {QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).toStdString()
                + "/Tolva",
            DataFolderKind::Own};
}

Result<std::string> dataFolder(const std::string& executablePath)
{
    DataFolderPlace place = locateDataFolder(executablePath);
    if (place.kind == DataFolderKind::Own) {
        if (const Result<void> made = makeFolders(place.path); !made)
            return made.error();
    }
    return std::move(place.path);
}

void overrideDataFolder(const std::string& path)
{
    dataFolderOverride() = path;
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
