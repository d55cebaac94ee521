// The contents record of a save: every entry's path, type, size, mode,
// owner, times, link target and content hash, written last and durably into
// the save's folder as ".tolva-contents", so that a save can be verified
// later and a damaged copy is never restored. It also lists the items the
// list held at that save and which of them were missing then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/history.h"
#include "core/error.h"

namespace tolva {

inline const std::string kContentsName = ".tolva-contents";

// What the list of saves shows of one save.
struct SaveSummary {
    std::int64_t time = 0;                  // when it was made, ms since the epoch (UTC)
    std::size_t itemsSaved = 0;
    std::uint64_t bytes = 0;                // the files' sizes added up
    std::vector<std::string> missingItems;  // listed, but not there to save
    bool recorded = false;                  // false: a save made before contents were recorded
};

// Reads the save's record; a save without one gives what its folder shows.
Result<SaveSummary> summarizeSave(const HistoryEntry& save);

}  // namespace tolva
