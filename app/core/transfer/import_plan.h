// Where an export's slots land on this machine, worked out before anything
// is written: the preview an import shows, and what it then does.
//
// An application whose desktop entry is installed here (the same id) is that
// application; a slot already holding it receives the saves, else the first
// slot without an application. The slot's list becomes the imported items
// under this home, joined to the list it had.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/transfer/export_description.h"

namespace tolva {

class SlotStore;

// A slot here as the store holds it.
struct SlotHere {
    std::string key;   // "Unassigned" or "03-/usr/share/applications/vim.desktop"
    std::string name;  // as stored
    std::vector<std::string> items;
};

struct ImportedItem {
    std::string exported;  // as the export names it: "~/.config/app" or absolute
    std::string here;      // where it lands under this home; empty when refused
    bool outsideHome = false;
    std::string refusal;  // why it cannot be taken, or empty
};

struct SlotImport {
    const ExportedSlot* exported = nullptr;
    int slot = 0;                // where it lands here; 0 when it cannot
    std::string key;             // the slot's key once imported
    bool assigns = false;        // the slot is free and gets the application
    bool renames = false;        // the slot takes the exported name
    bool installedHere = false;  // the application's desktop entry is installed here
    std::vector<ImportedItem> items;
    std::vector<std::string> list;  // the slot's list once imported
    std::string refusal;            // why the slot is not imported, or empty
};

struct ImportPlan {
    std::string fromHome;  // the home the saves were made under
    std::string toHome;    // this one
    std::vector<SlotImport> landings;
};

// installed: a desktop-entry id -> its entry's path here.
ImportPlan planImport(const ExportDescription& description, const std::array<SlotHere, 12>& here,
                      const std::string& home, const std::vector<std::pair<std::string, std::string>>& installed);

// The slots here as the plan leaves them, once their saves are imported:
// the application given to a free slot, the list joined, the name taken.
void applyToStore(const ImportPlan& plan, SlotStore& store);

}  // namespace tolva
