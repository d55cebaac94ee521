// The import on arbitrary files: a checked dry run then the import itself,
// into a data folder of its own. Whatever the bytes, nothing is written
// outside that data folder (the home stays empty, a live item is never
// touched), no hidden import folder is left, and a save it lists is whole.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "core/backup/history/history.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/record/contents.h"
#include "core/fs/fileops.h"
#include "core/transfer/import_plan.h"
#include "core/transfer/slot_import.h"
#include "fuzz_check.h"

namespace tolva::fuzz {
namespace {

std::string place()
{
    static const std::string root = [] {
        char folder[] = "/tmp/tolva-fuzz-import-XXXXXX";
        return std::string(::mkdtemp(folder) ? folder : "/tmp");
    }();
    return root;
}

// Every path below root (links not followed), sorted.
std::vector<std::string> namesBelow(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// What lies directly in root.
std::vector<std::string> namesIn(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void importedArchive(const std::uint8_t* data, std::size_t size)
{
    const std::string root = place();
    const std::string file = root + "/input";
    const std::string dataFolder = root + "/data";
    const std::string home = root + "/home";
    (void)removeTree(dataFolder);
    (void)removeTree(home);
    ::mkdir(dataFolder.c_str(), 0700);
    ::mkdir(home.c_str(), 0700);
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    const Result<ExportDescription> description = readExportDescription(file, std::nullopt);
    if (!description)
        return;
    std::array<SlotHere, 12> here;
    here.fill({"Unassigned", "Unassigned", {}});
    ImportRequest request{dataFolder, file, std::nullopt, planImport(*description, here, home, {})};
    for (bool dryRun : {true, false}) {
        request.dryRun = dryRun;
        (void)importArchive(request);
        check(namesBelow(home).empty(), "an import wrote into the home folder");
        check(namesIn(root) == std::vector<std::string>{"data", "home", "input"},
              "an import wrote beside the data folder");
    }
    for (const std::string& name : namesBelow(dataFolder))
        check(name.find(kImportFolderPrefix) == std::string::npos, "a hidden import folder was left: " + name);
    for (const SlotImport& landing : request.plan.landings) {
        if (landing.slot == 0)
            continue;
        for (const HistoryEntry& save : listSaves(dataFolder, SlotPlaces::of(dataFolder, landing.key).slotFolderName)) {
            const Result<std::optional<Contents>> record = readContents(save.path);
            check(record && *record, "a save it lists has no whole record: " + save.path);
        }
    }
}

}  // namespace tolva::fuzz

TOLVA_FUZZ_ENTRY(tolva::fuzz::importedArchive)
