// Export: chosen slots' saves written into one archive another machine or
// home can import. The archive is a tar archive (pax) compressed with zstd,
// which `tar --zstd -xf` opens:
//
//   tolva-export.json                          the description (export_description.h)
//   slots/03/<save entry name>/.tolva-contents the save's own records, as they lie
//   slots/03/<save entry name>/.tolva-saved-items
//   slots/03/<save entry name>/home/...        the copies, in the portable layout
//   slots/03/<save entry name>/root/...        (portable_path.h)
//
// Modes, owners, times, links, hard links, holes and extended attributes go
// in as a save keeps them. The archive is written under a temporary name
// beside the file asked for and takes that name only once whole, never over
// a file already there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fileops.h"
#include "core/transfer/export_description.h"

namespace tolva {

class SlotStore;

struct SlotToExport {
    int number = 0;
    std::string key;   // "03-/usr/share/applications/vim.desktop"
    std::string name;  // as shown
    std::vector<std::string> items;
};

// The slot as the store holds it now, named as it is shown.
SlotToExport slotToExport(const SlotStore& store, int slot);

struct ExportRequest {
    std::string installFolder;  // the data folder
    std::string homeFolder;     // the home the saves' items are relative to
    std::string archivePath;    // the file to make; it must not exist yet
    std::vector<SlotToExport> chosenSlots;
    bool allSaves = false;  // every kept save, not only the latest
    // When given, the archive is encrypted with it (sealed_stream.h); never
    // written anywhere else.
    std::optional<std::string> passphrase = std::nullopt;
    // Told as the archive grows: bytes of copies written so far, of all.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress = nullptr;
};

struct ExportResult {
    ExportDescription description;
    std::uint64_t entries = 0;         // members written, records and folders included
    std::uint64_t bytes = 0;           // file bytes written, before compression
    std::vector<Problem> left;         // what an archive cannot hold (sockets): left out, said why
    std::vector<std::string> unsaved;  // slots with no save to export, by name
};

// Writes the archive; on any error nothing is left under archivePath (nor
// under the temporary name).
Result<ExportResult> exportSlots(const ExportRequest& request);

}  // namespace tolva
