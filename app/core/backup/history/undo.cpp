// Undo: each item of an entry goes back as it was before its operation, and
// what it replaces goes into a new entry, so that the undo can be undone.
#include "core/backup/history/undo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QtGlobal>

#include <algorithm>

#include "core/backup/history/undo_keeper.h"
#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/fs/inspect.h"

namespace tolva {
namespace {

// A record is a short list of paths; anything far larger is not one of ours.
constexpr std::uint64_t kLargestRecord = 16 << 20;
constexpr std::size_t kMostItems = 100000;

bool isSafeItemPath(const std::string& path)
{
    return path.size() >= 2 && path[0] == '/' && normalizedPath(path) == path && !hasDotComponent(path);
}

Result<UndoEntry> parseRecord(const std::string& data, const HistoryEntry& entry, const std::string& recordPath)
{
    const auto bad = [&](const std::string& why) { return Error{EINVAL, recordPath + ": " + why}; };
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    // The second form names the entry an undo was taking back.
    const std::size_t head = !fields.empty() && fields.front() == "tolva undo 2" ? 4 : 3;
    if (at != data.size() || fields.size() < head + 1
        || (fields.front() != "tolva undo 1" && fields.front() != "tolva undo 2"))
        return bad("not a record of an undo entry, or cut short");
    const std::string& count = fields[head - 1];
    if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos)
        return bad("its count of items is not a number");
    const std::size_t items = std::stoul(count);
    if (items > kMostItems || fields.size() != items + head + 1 || fields.back() != "end")
        return bad("it does not hold the items it counts; it was cut short or changed");
    UndoEntry undo;
    undo.entry = entry;
    undo.description = fields[1];
    if (head == 4) {
        const std::optional<HistoryEntry> undoing = parseEntryName(fields[2]);
        if (!undoing || undoing->kind == EntryKind::Save)
            return bad("the entry it was undoing is not named as an undo entry: " + fields[2]);
        undo.undoing = fields[2];
    }
    for (std::size_t i = head; i < fields.size() - 1; ++i) {
        const std::string& field = fields[i];
        const std::string path = field.empty() ? std::string() : field.substr(1);
        if ((field[0] != '+' && field[0] != '-') || !isSafeItemPath(path))
            return bad("an item is not a plain absolute path: " + path);
        undo.items.push_back({path, field[0] == '+'});
    }
    return undo;
}

}  // namespace

UndoDirection undoDirectionOf(const std::string& description)
{
    static const std::string kUndo = "Undo ";
    UndoDirection direction{false, description};
    // Each "Undo " turns the direction: an undo of an undo redoes.
    while (direction.what.size() > kUndo.size() && direction.what.compare(0, kUndo.size(), kUndo) == 0) {
        direction.what.erase(0, kUndo.size());
        direction.redo = !direction.redo;
    }
    for (const UndoneOperation operation : {UndoneOperation::Restore, UndoneOperation::Delete}) {
        const std::string head = undoDescription(operation, {});
        if (direction.what.size() > head.size() && direction.what.compare(0, head.size(), head) == 0) {
            direction.operation = operation;
            direction.subject = direction.what.substr(head.size());
        }
    }
    return direction;
}

std::string undoDescription(UndoneOperation operation, const std::string& subject)
{
    switch (operation) {
    case UndoneOperation::Restore: return "Restore of " + subject;
    case UndoneOperation::Delete: return "Delete of " + subject;
    case UndoneOperation::Other: break;
    }
    return subject;
}

Result<UndoEntry> readUndoEntry(const HistoryEntry& entry)
{
    const std::string path = joinPath(entry.path, kUndoRecordName);
    const Result<std::optional<std::string>> data = readFileIfThere(path, kLargestRecord);
    if (!data && (data.error().code == EINVAL || data.error().code == EFBIG))
        return Error{EINVAL, path + ": not a record of an undo entry"};
    if (!data)
        return data.error();
    if (!*data)
        return Error::fromErrno(ENOENT, "reading " + path);
    return parseRecord(**data, entry, path);
}

std::optional<UndoEntry> latestUndoEntry(const std::string& installFolder, const ListedItems& listed)
{
    // An entry whose record cannot be read (a kill before it was written)
    // is passed over: it can never be undone. So is the entry of an undo cut
    // off midway, which the next operation rolls back.
    for (const HistoryEntry& entry : listUndoEntries(installFolder)) {
        if (listed.bySlot.count(entry.slotFolderName) == 0)
            continue;
        if (Result<UndoEntry> undo = readUndoEntry(entry); undo && undo->undoing.empty())
            return std::move(*undo);
    }
    return std::nullopt;
}

}  // namespace tolva
