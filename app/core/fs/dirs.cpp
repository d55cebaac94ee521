/*
 * Opens or makes a folder below a root one level at a time: partsBelow() splits the path below
 * root into names, and walkBelow() opens root and then enters each name without following a link,
 * each step's descriptor replacing the one above. The path-based helpers further down make folders
 * by plain path instead: find the deepest level that exists, then make each missing one below it.
 */
#include "core/fs/dirs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/base/paths.h"
#include "core/fs/fileops.h"

namespace tolva {
namespace {

// The names from root down to path, top first.
Result<std::vector<std::string>> partsBelow(const std::string& root, const std::string& path)
{
    // A trailing slash is dropped except on "/": root "/b/" with path "/b/x//y" gives base "/b"
    // and the parts x and y, the empty part between doubled slashes being skipped.
    const std::string base = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    std::vector<std::string> parts;
    if (path == base)
        return parts;
    // The character after base must be a slash, so "/bx" is not taken as inside "/b"; with base
    // "/" the prefix already ends in one.
    if (base.empty() || path.compare(0, base.size(), base) != 0 || (base != "/" && path[base.size()] != '/'))
        return Error{EINVAL, path + " is not inside " + root};
    for (std::size_t from = base.size(), end; from < path.size(); from = end) {
        while (from < path.size() && path[from] == '/')
            ++from;
        end = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return Error{EINVAL, path + " has a \".\" or \"..\" part"};
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

Error notRealFolder(const std::string& at, int code)
{
    struct stat st {};
    const bool link = ::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // lstat tells a link apart from a plain file so the message says which; the code passed in is
    // kept.
    return Error{code, at + (link ? " is a link; nothing is written or read through it" : ": " + errorText(ENOTDIR))};
}

// Opens part below dir, made first when missing and make is set.
int enter(int dir, const std::string& part, bool make)
{
    int fd = openDirectoryAt(dir, part.c_str());
    if (fd < 0 && errno == ENOENT && make) {
        // EEXIST is accepted for a folder made by someone else meanwhile; the reopen below still
        // refuses a link put there instead.
        if (::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST)
            return -1;
        fd = openDirectoryAt(dir, part.c_str());
    }
    return fd;
}

Result<UniqueFd> walkBelow(const std::string& root, const std::string& path, bool make)
{
    const Result<std::vector<std::string>> parts = partsBelow(root, path);
    if (!parts)
        return parts.error();
    // root itself, and what leads to it, may be made as usual (and be a link).
    if (make)
        (void)createWritableDirectory(root);
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return Error::fromErrno(errno, "opening " + root);
    std::string at = root;
    for (const std::string& part : *parts) {
        // at serves only the messages, naming the exact level that failed.
        at = joinPath(at, part);
        const int fd = enter(dir.get(), part, make);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP || error == ENOTDIR)
                return notRealFolder(at, error);
            return Error::fromErrno(error, (make ? "making " : "opening ") + at);
        }
        // Closes the folder above; only the deepest level stays open.
        dir.reset(fd);
    }
    return dir;
}

}  // namespace

Result<UniqueFd> makeRealFolders(const std::string& root, const std::string& path)
{
    return walkBelow(root, path, true);
}

Result<UniqueFd> openRealFolders(const std::string& root, const std::string& path)
{
    return walkBelow(root, path, false);
}

Result<void> realFoldersBelow(const std::string& root, const std::string& path)
{
    const Result<UniqueFd> walked = walkBelow(root, path, false);
    // ENOENT means a part is missing, which is allowed here; a link or plain file in the way still
    // fails.
    if (!walked && walked.error().code != ENOENT)
        return walked.error();
    return {};
}

bool createWritableDirectory(const std::string& path)
{
    bool isDirectory = false;
    // An existing folder that is not writable falls through, but existingPath then returns the
    // path itself and nothing is made.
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
        // A parent equal to itself is the top of the chain, so the loop stops there.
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
        // Inserted at the front so the list reads top first while the loop climbs.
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
