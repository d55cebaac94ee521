// Checks saves against their contents records (contents.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/history/history.h"
#include "core/backup/record/contents.h"
#include "core/fs/fileops.h"

namespace tolva {

// Paths in a check are the items' own absolute paths ("/home/u/.config/x"),
// as the save nests them.
struct SaveCheck {
    HistoryEntry save;
    // Content differs (type, size, bytes or link target): a restore refuses the copy.
    std::vector<std::string> damaged;
    std::vector<std::string> differences;  // beside damaged: what differs ("content differs from the save's record")
    // Metadata differs (permissions, owner, time, extended attributes): a
    // restore puts back what the record says.
    std::vector<std::string> metadataChanged;
    std::vector<std::string> metadataDifferences;  // beside it: what differs ("metadata changed: time, owner")
    std::vector<std::string> missing;              // recorded, not there
    std::vector<std::string> extra;                // there, not recorded
    std::vector<Problem> unreadable;               // could not be checked, with the reason
    // Files whose hash the record does not hold yet (the save's check after
    // its report has not ended): neither intact nor damaged.
    std::vector<std::string> beingChecked;
    bool recorded = true;  // false: made before contents were recorded, not checked
    // Everything as recorded: no damage, nothing missing or extra, no
    // metadata changed, no file still being checked.
    bool intact() const
    {
        return damaged.empty() && metadataChanged.empty() && missing.empty() && extra.empty() && unreadable.empty()
               && beingChecked.empty();
    }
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
// Metadata changed is no reason: the restore puts back the recorded metadata.
std::optional<std::string> damageOf(const std::string& saveFolder, const std::string& item);
// The same against the save's record read once (readContents), for a caller
// that checks several items of one save.
std::optional<std::string> damageOf(const std::string& saveFolder, const Result<std::optional<Contents>>& record,
                                    const std::string& item);

// Gives the entries at and below path, a copy of item made from the save
// (its record read once), the metadata the record holds for them:
// permissions, times, extended attributes and, as root, the owner. What
// could not be set, as problems.
std::vector<Problem> applyRecordedMetadata(const Result<std::optional<Contents>>& record, const std::string& item,
                                           const std::string& path);

}  // namespace tolva
