// The file operations the backup engine works through. No call follows a
// symbolic link at the last component of a path it is given, and none stops
// at the first error: every problem is collected with the system's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"

namespace tolva {

class KnownHashes;
struct Contents;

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

struct CopyOptions {
    // A copy of the same source made before (the backup a save replaces), or
    // empty. A regular file there at the same relative path with the same
    // size, modification time, permission bits, owner and extended
    // attributes is taken as unchanged: it is shared instead of copied
    // again, by reflink where the file system can, else as another name of
    // that copy (which must then never be written to), else copied.
    std::string previous;
    // The record of the save previous is in, and previous's path in it
    // ("home/u/.config/app"): a previous copy is shared only when it is
    // provably as recorded there; with no record, never.
    const Contents* previousRecord = nullptr;
    std::string previousRecordPath;
    // Where a file copied by sharing its source's blocks gets its hash
    // noted, read from the source (known_hashes.h); none: not noted.
    KnownHashes* knownHashes = nullptr;
};

// Copies source to destination, which must not exist yet: a file with its
// bytes (holes kept), permission bits, modification time and extended
// attributes; a link as a link; a pipe, socket or device made anew; a folder
// with everything in it. Names of one file inside it stay names of one file.
CopyResult copyPath(const std::string& source, const std::string& destination, const CopyOptions& options = {});
// The same between two open folders. sourceDirFd may be AT_FDCWD with a
// whole path as sourceName. displaySource names the source in problems.
CopyResult copyAt(int sourceDirFd, const std::string& sourceName, int destDirFd,
                  const std::string& destName, const std::string& displaySource,
                  const CopyOptions& options = {});

// How many threads a copy uses: 1 copies in the caller's thread alone, n
// adds n - 1 workers for regular files, 0 (the default) chooses by the
// machine. For measuring and for tests.
void setCopyThreads(std::size_t threads);
// The threads a copy uses now, its own included.
std::size_t copyThreadCount();
// Told in the copy's own thread each time a copy reaches an entry (a file,
// a folder, a link...), for a count on a progress line; none when empty.
// Set only while no copy runs.
void setCopyEntryObserver(std::function<void()> observer);

// Removes path outright: a file, a link (never what it points to) or a
// folder with everything in it, but never anything on another file system
// mounted inside it. Nothing there is not a problem.
RemoveResult removeTree(const std::string& path);
// The same for the entry name in the open folder dirFd.
RemoveResult removeAt(int dirFd, const std::string& name, const std::string& displayPath);

// Splits a path into the folder that holds its last component and that
// component: "/a/b" gives "/a" and "b"; "b" gives "." and "b".
void splitParent(const std::string& path, std::string& parent, std::string& name);

}  // namespace tolva
