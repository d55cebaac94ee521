#include "core/backup/bundle.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>

#include "core/backup/paths.h"

namespace tolva {
namespace {

std::string& bundleOverride()
{
    static std::string path;
    return path;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string bundlePathFor(const std::string& executablePath)
{
    const std::string folder = parentPath(executablePath);
    for (std::string at = folder; !at.empty() && at != "/"; at = parentPath(at)) {
        if (endsWith(fileNameOf(at), ".app"))
            return at;
    }
    return folder;
}

std::string bundlePath()
{
    if (!bundleOverride().empty())
        return bundleOverride();
    return bundlePathFor(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
}

std::string installFolder()
{
    return parentPath(bundlePath());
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
