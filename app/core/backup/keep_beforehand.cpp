// Making room in an undo entry before an item is touched: an operation that
// promises undo must not find out after the swap that there is no room for
// what it replaced (a full data folder, another file system).
#include <sys/stat.h>

#include <QtGlobal>

#include <cerrno>

#include "core/backup/engine_steps.h"
#include "core/backup/history/undo_keeper.h"
#include "core/backup/journal/journal.h"
#include "core/base/paths.h"
#include "core/fs/dirs.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/fs/tempnames.h"

namespace tolva::engine {
namespace {

bool deviceOf(const std::string& path, dev_t& device)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

}  // namespace

Result<Keeping> keepBeforehand(const std::string& item, const std::string& keepIn, Journal& journal)
{
    // Made from the backup folder down, never through a link.
    const std::string folder = parentPath(keepIn);
    if (const Result<UniqueFd> made = makeRealFolders(backupFolderOfHistoryPath(keepIn), folder); !made)
        return made.error();
    dev_t itemDevice = 0;
    dev_t entryDevice = 0;
    if (!deviceOf(parentPath(item), itemDevice) || !deviceOf(folder, entryDevice))
        return Error::fromErrno(errno, parentPath(item));
    if (itemDevice == entryDevice)
        return Keeping::ByRename;
    // Another file system: a whole, synced copy now, under a recorded
    // temporary name, so that a kill midway leaves no half copy.
    if (const Result<void> added =
            journal.add({keepIn, keepingName(keepIn), joinPath(folder, temporaryName("old", fileNameOf(keepIn)))});
        !added)
        return added.error();
    if (const Result<void> copied = copyWholeInto(item, keepIn); !copied)
        return copied.error();
    return Keeping::Copied;
}

std::optional<Reason> readyToKeep(UndoKeeper& keeper, const std::string& item, bool wasThere, bool keepUndo,
                                  Journal& journal, std::string& keepIn)
{
    keepIn = keepUndo ? keeper.prepare(item, wasThere) : std::string();
    if (!wasThere) {
        keepIn.clear();
        return std::nullopt;
    }
    if (keepIn.empty())
        return keepUndo && !keeper.unavailable().empty() ? std::optional<Reason>(keeper.unavailable()) : std::nullopt;
    const Result<Keeping> ready = keepBeforehand(item, keepIn, journal);
    if (!ready)
        return ready.error().message;
    if (*ready == Keeping::Copied)
        keepIn.clear();  // the entry holds it already: the replaced version goes
    return std::nullopt;
}

bool removeIntoEntry(UndoKeeper& keeper, const std::string& item, bool keepUndo, Journal& journal, Report& report)
{
    const std::string keepIn = keepUndo ? keeper.prepare(item, true) : std::string();
    if (!keepIn.empty()) {
        if (!moveIntoEntry(item, keepIn, journal, report))
            return false;
        keeper.done(item);
        return true;
    }
    if (keepUndo && !keeper.unavailable().empty()) {
        // Promised undo: removed for good only when undo is given up.
        reportNotKept(report, item, keeper.unavailable());
        return false;
    }
    deleteItem(item, report);
    return wentThrough(report.items.back().outcome);
}

bool tookEffectWithoutUndo(const Report& report)
{
    return report.itemsDone() > 0 && report.itemsNotKeptForUndo().empty();
}

void reportNotKept(Report& report, const std::string& item, const Reason& why)
{
    report.add(item, Outcome::Failed, why.then(ReasonCode::PresentVersionNotKept).then(ReasonCode::LeftAsItIs))
        .notKeptForUndo = true;
}

}  // namespace tolva::engine
