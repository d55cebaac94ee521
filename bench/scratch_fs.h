// A file system made for one benchmark run and removed after it: ext4, xfs or
// btrfs in a sparse image on a loop device, or a tmpfs, mounted in a new
// temporary folder under $TMPDIR (or /tmp). Only one at a time. What is made is
// also removed when the process exits or gets SIGINT or SIGTERM. Linux only
// (scratch_fs.cpp); elsewhere none can be made (scratch_fs_none.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "core/base/error.h"

namespace bench {

// "ext4", "xfs", "btrfs" or "tmpfs".
inline bool isScratchKind(const std::string& kind)
{
    return kind == "ext4" || kind == "xfs" || kind == "btrfs" || kind == "tmpfs";
}

// Makes a file system of that kind with room for `bytes` and mounts it; the
// mount point, or why it cannot ("needs root to mount a loop image"). On
// failure nothing of it is left behind.
tolva::Result<std::string> mountScratch(const std::string& kind, std::uint64_t bytes);

// Unmounts, detaches and removes what mountScratch made; an error when it
// could only be unmounted lazily (something still held it).
tolva::Result<void> releaseScratch();

}  // namespace bench
