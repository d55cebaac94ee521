// Checks saves against their contents records (contents.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/contents.h"
#include "core/backup/fileops.h"
#include "core/backup/history.h"

namespace tolva {

// Paths in a check are the items' own absolute paths ("/home/u/.config/x"),
// as the save nests them.
struct SaveCheck {
    HistoryEntry save;
    std::vector<std::string> damaged;  // content, type, size, mode or link target differ
    std::vector<std::string> differences;  // beside damaged: what differs ("content differs from the save's record")
    std::vector<std::string> missing;  // recorded, not there
    std::vector<std::string> extra;    // there, not recorded
    std::vector<Problem> unreadable;   // could not be checked, with the reason
    bool recorded = true;              // false: made before contents were recorded, not checked
    bool intact() const { return damaged.empty() && missing.empty() && extra.empty() && unreadable.empty(); }
};

struct SlotCheck {
    std::string slotFolderName;
    std::vector<SaveCheck> saves;  // newest first
};

struct VerifyReport {
    std::vector<SlotCheck> slotChecks;  // not "slots": a Qt keyword
    bool allIntact() const;
};

// Every save of every slot (latest and earlier ones). progress is told the
// bytes read so far and the bytes to read in all.
VerifyReport verifyBackups(const std::string& installFolder,
                           const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = nullptr);

// Why the copy of item in the save must not be restored (damaged or missing
// against the record), or none when it matches or the save has no record.
std::optional<std::string> damageOf(const std::string& saveFolder, const std::string& item);
// The same against the save's record read once (readContents), for a caller
// that checks several items of one save.
std::optional<std::string> damageOf(const std::string& saveFolder, const Result<std::optional<Contents>>& record,
                                    const std::string& item);

}  // namespace tolva
