// The second half of a save's record on a file system where copies share
// their source's blocks: the copies are made and synced without reading a
// byte, the save is swapped in and reported, and their hashes are read from
// the copies afterwards, in the background clean-up. Until that ends, the
// record is one being checked (Contents::beingChecked): Verify lists those
// files as being checked, a restore refuses them, and nothing calls the save
// intact. A process killed meanwhile leaves the record being checked, whole;
// the next operation on the slot finishes it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/fs/fileops.h"

namespace tolva {

// Hashes the copies the record of the save at saveFolder left for later and
// writes the record again, whole, under a temporary name renamed over it. A
// copy no longer the one recorded (another inode, size, time or change time)
// or that cannot be read stays unchecked and is named in the problems, which
// say why. Nothing to do when the record is not being checked.
// The folder is given open (saveFolder names it in the problems): entered
// without following a link on the way.
std::vector<Problem> finishRecord(int saveFolderFd, const std::string& saveFolder, std::size_t threads = 0);

// Whether the record of the save at saveFolder is being checked: its first
// line alone is read.
bool recordBeingChecked(const std::string& saveFolder);

}  // namespace tolva
