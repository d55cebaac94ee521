/*
 * Small checks on paths, and the entry point of the tree removal. The existence and writability
 * checks work on the path as given. removeTree turns the path into an open parent folder plus its
 * last component, through splitParent and openParentOf, and hands both to removeAt, so the removal
 * itself works relative to that descriptor.
 */
#include "core/fs/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/paths.h"
#include "core/fs/fd.h"

namespace tolva {

bool pathExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool pathExists(const std::string& path, bool& isDirectory)
{
    struct stat st {};
    isDirectory = false;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool isWritable(const std::string& path)
{
    // AT_EACCESS checks against the effective user and group, not the real ones that plain
    // access() would use.
    return !path.empty() && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<void> makeDirectory(const std::string& path)
{
    // 0777 given to mkdir, so the umask decides, as for any folder the user makes.
    if (::mkdir(path.c_str(), 0777) != 0)
        return Error::fromErrno(errno, "making the folder " + path);
    return {};
}

void splitParent(const std::string& path, std::string& parent, std::string& name)
{
    name = fileNameOf(path);
    parent = parentPath(path);
    // With no folder part, as for "b", the current folder stands in, so openParentOf always has a
    // folder to open.
    if (parent.empty())
        parent = ".";
}

UniqueFd openParentOf(const std::string& path, std::string& name, std::vector<Problem>& errors)
{
    std::string parent;
    splitParent(path, parent, name);
    // None of these can stand as one entry of the folder above, so no folder is opened for them.
    if (name.empty() || name == "/" || name == "." || name == "..") {
        errors.push_back({path, "cannot be named inside a folder"});
        return UniqueFd();
    }
    UniqueFd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        errors.push_back({parent, errorText(errno)});
    return fd;
}

RemoveResult removeTree(const std::string& path)
{
    RemoveResult result;
    std::string name;
    UniqueFd dir = openParentOf(path, name, result.errors);
    if (!dir) {
        // A missing parent means nothing stands at path: harmless.
        if (!result.errors.empty() && !pathExists(path))
            result.errors.clear();
        return result;
    }
    return removeAt(dir.get(), name, path);
}

}  // namespace tolva
