// The copy of an item, as a save and a restore make it: every kind of entry
// kept as it was, unchanged files shared with the previous save.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/fs/fileops.h"

namespace tolva {

class KnownHashes;
struct Contents;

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
    // Where a file whose bytes pass through the copy gets their hash noted
    // (known_hashes.h); none: not noted, and the bytes go through the kernel.
    KnownHashes* knownHashes = nullptr;
    // The threads the copy uses, its own included, as workThreads takes it:
    // 0 as suits the machine, 1 copies every file in the walk's own thread.
    std::size_t threads = 0;
    // Told in the copy's own thread each time it reaches an entry (a file, a
    // folder, a link...), for a count on a progress line; none when empty.
    std::function<void()> entryReached = nullptr;
};

// Copies source to destination, which must not exist yet: a file with its
// bytes (holes kept), permission bits, modification time and extended
// attributes; a link as a link; a pipe, socket or device made anew; a folder
// with everything in it. Names of one file inside it stay names of one file.
CopyResult copyPath(const std::string& source, const std::string& destination, const CopyOptions& options = {});
// The same between two open folders. sourceDirFd may be AT_FDCWD with a
// whole path as sourceName. displaySource names the source in problems.
CopyResult copyAt(int sourceDirFd, const std::string& sourceName, int destDirFd, const std::string& destName,
                  const std::string& displaySource, const CopyOptions& options = {});

}  // namespace tolva
