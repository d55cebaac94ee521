// Import: an export's saves made saves of slots here, exactly as if they
// had been made here, so that Compare, Restore an Earlier Save, Verify and
// Undo work on them. An import never touches a live item: the user restores
// afterwards. The file is someone else's until proven otherwise: every
// member is checked against the save's own record before it counts, nothing
// is written outside the slot's history folder, and a save that is damaged,
// incomplete or does not fit is left out whole and said why.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fileops.h"
#include "core/transfer/export_description.h"
#include "core/transfer/import_plan.h"

namespace tolva {

// The description at the head of the file; a passphrase is needed for an
// encrypted one (EACCES without it, or when it is wrong).
Result<ExportDescription> readExportDescription(const std::string& archivePath,
                                                const std::optional<std::string>& passphrase);

struct ImportRequest {
    std::string installFolder;
    std::string archivePath;
    std::optional<std::string> passphrase = std::nullopt;
    ImportPlan plan;
    bool dryRun = false;     // check everything, write nothing
    bool keepPaths = false;  // leave the old home's path in files as it is
    // Told as the file is read: its bytes of saved files so far, of all.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress = nullptr;
};

struct ImportedSave {
    int slot = 0;
    std::int64_t time = 0;
    bool latest = false;  // it became the slot's latest save
    std::uint64_t files = 0;
};

struct ImportReport {
    std::vector<ImportedSave> saves;       // imported (in a dry run: would be)
    std::vector<Problem> refusedSaves;     // "slot 3, save of <date>": why it was left out
    std::vector<Problem> leftOut;          // members not taken (a device, a name out of place)
    std::vector<std::string> rewritten;    // files here whose old home path was rewritten
    std::vector<std::string> alreadyHere;  // saves the slot holds already (the same export again)
};

Result<ImportReport> importArchive(const ImportRequest& request);

// The hidden folder an import fills before a save is whole: left by a killed
// import, it is removed by the next one.
inline const std::string kImportFolderPrefix = ".tolva-tmp-import-";

}  // namespace tolva
