#include "core/backup/dirs.h"

#include "core/backup/fileops.h"
#include "core/backup/paths.h"

namespace tolva {

bool createWritableDirectory(const std::string& path)
{
    bool isDirectory = false;
    if (pathExists(path, isDirectory) && isDirectory && isWritable(path))
        return true;
    std::optional<std::string> base = existingPath(path);
    const std::vector<std::string> missing = directoriesToAdd(path, base);
    for (const std::string& component : missing) {
        base = joinPath(*base, component);
        if (!ensureDirectory(*base))
            return false;  // deeper levels would fail too; those made above stay
    }
    return true;
}

std::optional<std::string> existingPath(const std::optional<std::string>& path)
{
    if (!path)
        return std::nullopt;
    std::string current = *path;
    for (;;) {
        if (current.empty() || pathExists(current))
            return current;
        // The root always exists, so an absolute path ends there at the latest.
        const std::string parent = parentPath(current);
        if (parent == current)
            return current;
        current = parent;
    }
}

std::vector<std::string> directoriesToAdd(const std::optional<std::string>& path,
                                          const std::optional<std::string>& fromDir)
{
    std::vector<std::string> missing;
    missing.reserve(4);
    if (!path || !fromDir)
        return missing;
    std::string current = *path;
    while (current != *fromDir) {
        const std::string parent = parentPath(current);
        if (parent == current)
            return {};  // reached "/" or "" without meeting fromDir: not in the chain
        missing.insert(missing.begin(), fileNameOf(current));
        current = parent;
    }
    return missing;
}

bool ensureDirectory(const std::string& path)
{
    bool isDirectory = false;
    if (pathExists(path, isDirectory) && isDirectory)
        return true;
    if (makeDirectory(path))
        return true;
    // Made by someone else in the meantime: that counts as made.
    return pathExists(path, isDirectory) && isDirectory;
}

}  // namespace tolva
