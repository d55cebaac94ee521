/*
 * Works out which slot here receives each exported slot, then applies that to a SlotStore.
 * planImport resolves the application's path, maps each item onto this home and picks a slot. It
 * prefers a slot already holding the application, else the first unassigned one. Each chosen slot
 * is marked taken, so two exported slots never land on one slot. Each SlotImport records the key,
 * the joined list, whether the name is taken, and any refusal. applyToStore replays only the
 * landings that found a slot.
 */
#include "core/transfer/import_plan.h"

#include <algorithm>

#include "core/desktop/installed_applications.h"
#include "core/format/plist_file.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/transfer/portable_path.h"

namespace tolva {
namespace {

// A path the store can keep and an item can be: absolute, no empty, "." or
// ".." part, no control character.
bool isCleanPath(const std::string& path)
{
    // "/" fails on size, "/a/" on its trailing slash. The 4096-byte limit caps what the store
    // keeps.
    if (path.size() < 2 || path.front() != '/' || path.back() == '/' || path.size() > 4096)
        return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f)
            return false;
    // Splits at each "/". Because from may reach size, the last part is checked too. "/a//b"
    // yields an empty part and "/a/./b" a "." part, and both are refused.
    for (std::size_t from = 1; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, slash - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        from = slash + 1;
    }
    return true;
}

ImportedItem itemHere(const ExportedItem& item, const std::string& home)
{
    ImportedItem imported{item.path, {}, item.outsideHome, {}};
    const std::optional<std::string> here = itemUnderHome(item.path, home);
    if (!here || !isCleanPath(*here))
        imported.refusal = "its path is not one Tolva can take";
    else if (*here == home)
        imported.refusal = "it is the whole home folder";
    else
        imported.here = *here;
    return imported;
}

// The application's path here: its installed entry of the same id, else the
// exported path as it was there.
std::string applicationPathHere(const ExportedSlot& slot,
                                const std::vector<std::pair<std::string, std::string>>& installed, bool& installedHere)
{
    // An empty id never matches, so an application without a desktop entry keeps the exported
    // path.
    for (const auto& [id, path] : installed)
        if (!slot.applicationId.empty() && id == slot.applicationId) {
            installedHere = true;
            return path;
        }
    installedHere = false;
    return slot.applicationPath;
}

bool holds(const SlotHere& slot, const std::string& applicationPath, const std::string& applicationId)
{
    if (!isAssigned(slot.key))
        return false;
    const std::string path = pathPart(slot.key);
    // A match by desktop-entry id catches the same application stored under a different path.
    return path == applicationPath || (!applicationId.empty() && desktopEntryIdOf(path) == applicationId);
}

}  // namespace

ImportPlan planImport(const ExportDescription& description, const std::array<SlotHere, 12>& here,
                      const std::string& home, const std::vector<std::pair<std::string, std::string>>& installed)
{
    ImportPlan plan{description.home, home, {}};
    std::array<bool, 12> taken{};
    for (const ExportedSlot& exported : description.exportedSlots) {
        SlotImport slot;
        slot.exported = &exported;
        const std::string application = applicationPathHere(exported, installed, slot.installedHere);
        for (const ExportedItem& item : exported.items)
            slot.items.push_back(itemHere(item, home));
        // The items are already worked out, so a refused slot still shows them in the preview.
        if (application.empty() || application.front() != '/' || !isCleanPath(application)) {
            slot.refusal = "its application is not named by a path Tolva can take";
            plan.landings.push_back(std::move(slot));
            continue;
        }
        // First pass: a free-to-take slot that already holds this application. The second pass
        // below takes the first unassigned slot.
        for (int n = 1; n <= 12 && slot.slot == 0; ++n)
            if (!taken[std::size_t(n - 1)] && holds(here[std::size_t(n - 1)], application, exported.applicationId))
                slot.slot = n;
        for (int n = 1; n <= 12 && slot.slot == 0; ++n)
            if (!taken[std::size_t(n - 1)] && !isAssigned(here[std::size_t(n - 1)].key)) {
                slot.slot = n;
                slot.assigns = true;
            }
        if (slot.slot == 0) {
            slot.refusal = "every slot here has an application already";
            plan.landings.push_back(std::move(slot));
            continue;
        }
        taken[std::size_t(slot.slot - 1)] = true;
        const SlotHere& target = here[std::size_t(slot.slot - 1)];
        // A newly assigned slot gets a key built from its number and the application; an existing
        // slot keeps its key.
        slot.key = slot.assigns ? slotKeyFor(slot.slot, application) : target.key;
        // Only a name the store can keep: it comes from another machine.
        slot.renames = target.name == kUnassigned && !exported.name.empty() && isPlistText(exported.name);
        // A newly assigned slot starts from an empty list, dropping any items it had. Imported
        // items are then appended in order, skipping duplicates and refused items.
        slot.list = slot.assigns ? std::vector<std::string>() : target.items;
        for (const ImportedItem& item : slot.items)
            if (!item.here.empty() && std::find(slot.list.begin(), slot.list.end(), item.here) == slot.list.end())
                slot.list.push_back(item.here);
        plan.landings.push_back(std::move(slot));
    }
    return plan;
}

void applyToStore(const ImportPlan& plan, SlotStore& store)
{
    // landing.exported points into the description's exportedSlots, so that description must
    // outlive the plan until this runs.
    for (const SlotImport& landing : plan.landings) {
        if (landing.slot == 0)
            continue;
        // The application is assigned before the list and the name are set on the slot.
        if (landing.assigns)
            store.assignApplication(landing.slot, pathPart(landing.key));
        store.setSlotList(landing.slot, landing.list);
        if (landing.renames)
            store.renameSlot(landing.slot, landing.exported->name);
    }
}

}  // namespace tolva
