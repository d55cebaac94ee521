// The description at the head of an export: where and when it was made, and
// for each slot its application, its items in the portable form and its
// saves. It is JSON ("tolva-export.json"), the first member of the archive.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace tolva {

inline constexpr int kExportFormat = 1;
inline const std::string kExportDescriptionName = "tolva-export.json";

struct ExportedItem {
    std::string path;          // portable: "~/.config/app", or absolute outside the home
    bool outsideHome = false;  // the path is absolute and names this machine's place
};

struct ExportedSave {
    std::string folder;     // its folder in the archive: "slots/03/20261214-043231-123-save"
    std::int64_t time = 0;  // when it was made, ms since the epoch (UTC)
    bool latest = false;    // the slot's latest save where it was made
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

struct ExportedSlot {
    int slot = 0;                 // 1 to 12 where it was exported
    std::string name;             // the name shown there
    std::string applicationId;    // the desktop-entry id, empty for another kind of application
    std::string applicationName;  // its name as shown there
    std::string applicationPath;  // where the application was there (a desktop entry, a program)
    std::vector<ExportedItem> items;
    std::vector<ExportedSave> saves;  // newest first
};

struct ExportDescription {
    int format = kExportFormat;
    std::string tolvaVersion;
    std::string machine;  // the host name
    std::string user;
    std::string home;       // the home folder the saves were made under
    std::int64_t time = 0;  // when the export was made, ms since the epoch (UTC)
    std::vector<ExportedSlot> exportedSlots;
};

QByteArray descriptionJson(const ExportDescription& description);
// The description an archive holds, checked for shape only: every path and
// name in it is still the other machine's word, to be checked before use.
Result<ExportDescription> parseDescription(const QByteArray& json);

// "2026-12-14T04:32:31.123+01:00": the local time with its offset.
std::string isoDate(std::int64_t time);

}  // namespace tolva
