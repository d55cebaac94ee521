/*
 * Converts paths between their place under one home folder and the portable form that names them
 * relative to it. isInsideHome is the shared test and requires the home to match as whole path
 * parts.
 */
#include "core/transfer/portable_path.h"

namespace tolva {

bool isInsideHome(const std::string& path, const std::string& home)
{
    if (home.empty() || home == "/")
        return false;  // a home at the root would make every path portable
    // "/home/alicia" is not inside "/home/alice": the byte after the prefix must be "/".
    return path == home
           || (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/');
}

std::string portableItem(const std::string& path, const std::string& home)
{
    return isInsideHome(path, home) ? "~" + path.substr(home.size()) : path;
}

std::optional<std::string> itemUnderHome(const std::string& portable, const std::string& home)
{
    if (portable == "~")
        return home;
    // "~user/x" and "~" followed by other text give none.
    if (portable.size() > 2 && portable.compare(0, 2, "~/") == 0)
        return home + portable.substr(1);
    if (!portable.empty() && portable.front() == '/')
        return portable;
    return std::nullopt;
}

std::string portableEntry(const std::string& savePath, const std::string& home)
{
    // With home "/home/alice", "home/alice/.config/a.conf" gives "home/.config/a.conf", and
    // "etc/x" gives "root/etc/x".
    const std::string absolute = "/" + savePath;
    if (isInsideHome(absolute, home))
        return "home" + absolute.substr(home.size());
    return "root" + absolute;
}

}  // namespace tolva
