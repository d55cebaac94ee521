// The file operations the backup engine works through. No call follows a
// symbolic link at the last component of a path it is given, and none stops
// at the first error: every problem is collected with the system's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fd.h"

namespace tolva {

// One thing that went wrong (or was left out) and why, in plain words.
struct Problem {
    std::string path;
    std::string reason;
};

struct CopyResult {
    std::vector<Problem> errors;   // the copy is incomplete when any is here
    std::vector<Problem> skipped;  // what could not be made anew (a device, unless root): left out, not a failure
    std::uint64_t entriesCopied = 0;
    // Files whose previous copy (CopyOptions::previous) no longer matched its
    // record: copied afresh instead of shared.
    std::vector<std::string> previousDamaged;
    bool ok() const { return errors.empty(); }
};

struct RemoveResult {
    std::vector<Problem> errors;
    // Mount points met inside: another file system is never entered, so
    // they and the folders holding them stay.
    std::vector<Problem> left;
    bool ok() const { return errors.empty() && left.empty(); }
    // Everything that stayed, and why: what was left on purpose first.
    std::vector<Problem> problems() const
    {
        std::vector<Problem> all = left;
        all.insert(all.end(), errors.begin(), errors.end());
        return all;
    }
};

// True when anything stands at path, a dangling link included.
bool pathExists(const std::string& path);
// As above; isDirectory tells whether it is a folder (a link never is).
bool pathExists(const std::string& path, bool& isDirectory);
// True when this process (its effective user) may write at path.
bool isWritable(const std::string& path);
// Makes one folder, mode 0777 less the umask.
Result<void> makeDirectory(const std::string& path);

// Removes path outright: a file, a link (never what it points to) or a
// folder with everything in it, but never anything on another file system
// mounted inside it. Nothing there is not a problem.
RemoveResult removeTree(const std::string& path);
// The same for the entry name in the open folder dirFd.
RemoveResult removeAt(int dirFd, const std::string& name, const std::string& displayPath);

// Opens the folder that holds path's last component, whose name goes to
// name; problems name path.
UniqueFd openParentOf(const std::string& path, std::string& name, std::vector<Problem>& errors);
// Splits a path into the folder that holds its last component and that
// component: "/a/b" gives "/a" and "b"; "b" gives "." and "b".
void splitParent(const std::string& path, std::string& parent, std::string& name);

}  // namespace tolva
