// Undo: each item of an entry goes back as it was before its operation, and
// what it replaces goes into a new entry, so that the undo can be undone.
#include "core/backup/undo.h"

#include <QtGlobal>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/fd.h"
#include "core/backup/inspect.h"
#include "core/backup/journal.h"
#include "core/backup/log.h"
#include "core/backup/paths.h"
#include "core/backup/safety.h"
#include "core/backup/undo_keeper.h"

namespace tolva {
namespace {

using namespace engine;

// A record is a short list of paths; anything far larger is not one of ours.
constexpr std::uint64_t kLargestRecord = 16 << 20;
constexpr std::size_t kMostItems = 100000;

bool isSafeItemPath(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || normalizedPath(path) != path)
        return false;
    for (std::size_t from = 1, end; from <= path.size(); from = end + 1) {
        end = path.find('/', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(from, end - from);
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

Result<UndoEntry> parseRecord(const std::string& data, const HistoryEntry& entry, const std::string& recordPath)
{
    const auto bad = [&](const std::string& why) { return Error{EINVAL, recordPath + ": " + why}; };
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = data.find('\0', at)) != std::string::npos; at = end + 1)
        fields.push_back(data.substr(at, end - at));
    if (at != data.size() || fields.size() < 4 || fields.front() != "tolva undo 1")
        return bad("not a record of an undo entry, or cut short");
    const std::string& count = fields[2];
    if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos)
        return bad("its count of items is not a number");
    const std::size_t items = std::stoul(count);
    if (items > kMostItems || fields.size() != items + 4 || fields.back() != "end")
        return bad("it does not hold the items it counts; it was cut short or changed");
    UndoEntry undo;
    undo.entry = entry;
    undo.description = fields[1];
    for (std::size_t i = 3; i < fields.size() - 1; ++i) {
        const std::string& field = fields[i];
        const std::string path = field.empty() ? std::string() : field.substr(1);
        if ((field[0] != '+' && field[0] != '-') || !isSafeItemPath(path))
            return bad("an item is not a plain absolute path: " + path);
        undo.items.push_back({path, field[0] == '+'});
    }
    return undo;
}

// Puts one item back; false when it did not go back and the entry must stay.
bool undoItem(const UndoEntry& entry, const UndoItem& item, const std::string& installFolder,
              const std::string& homeFolder, UndoKeeper& keeper, Journal& journal, Report& report)
{
    if (const auto why = refusalOfItem(item.path, homeFolder, backupFolderPath(installFolder))) {
        report.add(item.path, Outcome::Refused, *why);
        return false;
    }
    const std::string copy = joinPath(entry.entry.path, item.path);
    if (item.wasThere) {
        if (const auto on = nonFolderOnTheWay(entry.entry.path, copy)) {
            report.add(item.path, Outcome::Failed, beyondText(entry.entry.path, *on) + "; left as it is");
            return false;
        }
        if (!pathExists(copy)) {
            report.add(item.path, Outcome::NoBackupCopy, QT_TRANSLATE_NOOP("tolva::Reason", "its earlier version was not kept; left as it is"));
            return true;
        }
        if (const auto why = obstacleToReplacing(item.path)) {
            report.add(item.path, Outcome::Refused, *why + "; left as it is");
            return false;
        }
        const bool live = pathExists(item.path);
        const std::string keepIn = keeper.prepare(item.path, live);
        if (!replaceItem(copy, item.path, report, &journal, live ? keepIn : std::string()))
            return false;
        keeper.done(item.path);
        return true;
    }
    // It was not there before: the live item, if any, goes into the new entry.
    if (!pathExists(item.path)) {
        report.add(item.path, Outcome::Missing, QT_TRANSLATE_NOOP("tolva::Reason", "it was not there before, and is not there now"));
        return true;
    }
    if (const auto why = obstacleToKeeping(item.path)) {
        report.add(item.path, Outcome::Refused, *why + "; left as it is");
        return false;
    }
    const std::string keepIn = keeper.prepare(item.path, true);
    if (keepIn.empty()) {
        report.add(item.path, Outcome::Failed, QT_TRANSLATE_NOOP("tolva::Reason", "it could not be kept for a later undo; left as it is"));
        return false;
    }
    if (!moveIntoEntry(item.path, keepIn, journal, report))
        return false;
    keeper.done(item.path);
    return true;
}

}  // namespace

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

std::optional<UndoEntry> latestUndoEntry(const std::string& installFolder)
{
    // An entry whose record cannot be read (a kill before it was written)
    // is passed over: it can never be undone.
    for (const HistoryEntry& entry : listUndoEntries(installFolder))
        if (Result<UndoEntry> undo = readUndoEntry(entry))
            return std::move(*undo);
    return std::nullopt;
}

Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const std::function<void(std::size_t, std::size_t, const std::string&)>& progress)
{
    Report report;
    settleEarlierCleanup(report);
    const std::string backupFolder = backupFolderPath(installFolder);
    Journal journal(backupFolder);
    if (pathExists(backupFolder))
        addRecoveryProblems(report, journal.recover(listedScope(entry)));  // TODO(scope): journal.recover(listed)
    // Only an entry in this install folder's history, under its own name.
    const std::optional<HistoryEntry> named = parseEntryName(fileNameOf(entry.entry.path));
    const std::string slotFolderName = entry.entry.slotFolderName;
    if (!named || named->kind == EntryKind::Save || slotFolderName.empty() || slotFolderName == "."
        || slotFolderName == ".." || slotFolderName.find('/') != std::string::npos
        || entry.entry.path != joinPath(slotHistoryPath(installFolder, slotFolderName), fileNameOf(entry.entry.path))) {
        report.add(entry.entry.path, Outcome::Refused, QT_TRANSLATE_NOOP("tolva::Reason", "not an undo entry of this install folder"));
        return report;
    }
    UndoKeeper keeper(installFolder, slotFolderName, EntryKind::Undo, "Undo " + entry.description, journal);
    std::vector<UndoItem> left;
    for (std::size_t i = 0; i < entry.items.size(); ++i) {
        const UndoItem& item = entry.items[i];
        if (progress)
            progress(i + 1, entry.items.size(), item.path);
        if (!undoItem(entry, item, installFolder, homeFolder, keeper, journal, report))
            left.push_back(item);
        logLine(lcBackup(), "Undo operation.");
    }
    addCleanup(report.cleanup, keeper.finish(), "keeping the undo entry: ");
    if (!keeper.unavailable().empty())
        report.cleanup.push_back("this undo cannot be undone: " + keeper.unavailable());
    if (left.empty()) {
        addCleanup(report.cleanup, removeUndoEntry(entry.entry.path, journal), "removing the undone entry: ");
    } else {
        // Only what did not go back stays listed, so that the next undo
        // does not put back again what went back now.
        std::string names;
        for (const UndoItem& item : left)
            names += (names.empty() ? "" : ", ") + item.path;
        report.cleanup.push_back(entry.entry.path + ": kept, since these did not go back: " + names);
        if (left.size() < entry.items.size())
            if (const Result<void> written = writeUndoRecord(entry.entry.path, entry.description, left, journal); !written)
                report.cleanup.push_back(entry.entry.path + ": listing only what did not go back: "
                                         + written.error().message);
    }
    addExpiry(report, installFolder, slotFolderName, journal);
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    return report;
}

}  // namespace tolva
