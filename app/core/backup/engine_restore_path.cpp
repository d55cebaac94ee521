// Restore of one entry alone: a listed item, or a file or folder inside one,
// put back from a save as restoreSlot puts back a whole item.
#include <QtGlobal>

#include <algorithm>

#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/history/undo.h"
#include "core/backup/places/safety.h"
#include "core/base/paths.h"
#include "core/fs/fileops.h"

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
        report.add(path, Outcome::Refused, Reason(ReasonCode::NotListed).then(ReasonCode::LeftAsItIs));
        return report;
    }
    // Inside an item, every entry from the item down must be a real folder
    // now: through a link the copy would land wherever the link points.
    std::string above;
    std::string name;
    splitParent(normalizedPath(*holder), above, name);
    if (const std::optional<std::string> entry = nonFolderOnTheWay(above, wanted)) {
        report.add(path, Outcome::Refused, Reason(ReasonCode::BeyondNonFolder, {*entry}).then(ReasonCode::LeftAsItIs));
        return report;
    }
    SlotContext one = slot;
    one.items = {wanted};
    return restoreItems(one, undoDescription(UndoneOperation::Restore, fileNameOf(wanted)));
}

}  // namespace tolva
