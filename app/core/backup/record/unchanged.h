// Whether a save would bring nothing new: the listed items are as the latest
// save recorded them, and its copies are still the very ones recorded. Then
// the save need copy or link nothing; one look at every live entry and every
// copy tells.
#pragma once

#include <string>
#include <vector>

#include "core/backup/record/contents.h"

namespace tolva {

// True when the items are exactly the record's (each saved or missing as
// then, none inside another) and below each saved one the same entries lie,
// each of the recorded type, size, permissions, owner, modification time and
// link target, changed in no other way since its copy was recorded: its
// change time lies well before the copy's.
bool liveItemsAsRecorded(const Contents& record, const std::vector<std::string>& items);

// True when every entry below the open save folder is the one recorded (the
// same inode, untouched since: the same change time), and none is missing.
bool copiesAsRecorded(int saveFolderFd, const Contents& record);

}  // namespace tolva
