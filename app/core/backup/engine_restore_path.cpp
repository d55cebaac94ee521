// Restore of one entry alone: a listed item, or a file or folder inside one,
// put back from a save as restoreSlot puts back a whole item.
#include "core/backup/engine.h"

#include <QtGlobal>
#include <algorithm>

#include "core/backup/engine_steps.h"
#include "core/fs/fileops.h"
#include "core/base/paths.h"
#include "core/backup/places/safety.h"

namespace tolva {

using namespace engine;

Report restorePath(const SlotContext& slot, const std::string& path)
{
    const std::string wanted = normalizedPath(path);
    const auto holder = std::find_if(slot.items.begin(), slot.items.end(), [&](const std::string& item) {
        return isSameOrBelow(wanted, normalizedPath(item));
    });
    Report report;
    if (holder == slot.items.end()) {
        report.add(path, Outcome::Refused, QT_TRANSLATE_NOOP("tolva::Reason", "it is not one of the slot's listed items, nor inside one; left as it is"));
        return report;
    }
    // Inside an item, every entry from the item down must be a real folder
    // now: through a link the copy would land wherever the link points.
    std::string above;
    std::string name;
    splitParent(normalizedPath(*holder), above, name);
    if (const std::optional<std::string> entry = nonFolderOnTheWay(above, wanted)) {
        report.add(path, Outcome::Refused, "it lies beyond " + *entry + ", which is not a folder now; left as it is");
        return report;
    }
    SlotContext one = slot;
    one.items = {wanted};
    return restoreItems(one, "Restore of " + fileNameOf(wanted));
}

}  // namespace tolva
