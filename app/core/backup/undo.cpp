// Undo: each item of an entry goes back as it was before its operation, and
// what it replaces goes into a new entry, so that the undo can be undone.
#include "core/backup/undo.h"

#include <QtGlobal>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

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

// What one undo (or the roll-back of one cut off) works with.
struct UndoRun {
    const UndoEntry& entry;
    const std::string& installFolder;
    const std::string& homeFolder;
    const UndoOptions& options;
    UndoKeeper& keeper;
    Journal& journal;
    Report& report;
    bool rollingBack = false;  // no log line: recovery, not an operation
};

// Puts one item back; false when it did not go back and the entry must stay.
bool undoItem(UndoRun& run, const UndoItem& item)
{
    Report& report = run.report;
    // A record is not an order: only what the slot lists now is acted on.
    if (!run.options.listed.coversInSlot(run.entry.entry.slotFolderName, item.path)) {
        report.add(item.path, Outcome::Refused,
                   QT_TRANSLATE_NOOP("tolva::Reason", "it is not one of the slot's listed items now, nor inside one; left as it is"));
        return false;
    }
    if (const auto why = refusalOfItem(item.path, run.homeFolder, backupFolderPath(run.installFolder))) {
        report.add(item.path, Outcome::Refused, *why);
        return false;
    }
    const std::string& entryPath = run.entry.entry.path;
    const std::string copy = joinPath(entryPath, item.path);
    if (item.wasThere) {
        if (const auto on = nonFolderOnTheWay(entryPath, copy)) {
            report.add(item.path, Outcome::Failed, beyondText(entryPath, *on) + "; left as it is");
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
        std::string keepIn;
        if (const std::optional<std::string> notKept =
                readyToKeep(run.keeper, item.path, live, run.options.keepUndo, run.journal, keepIn)) {
            reportNotKept(report, item.path, *notKept);
            return false;
        }
        if (!replaceItem(copy, item.path, report, &run.journal, keepIn))
            return false;
        run.keeper.done(item.path);
        return true;
    }
    // It was not there before: the live item, if any, goes into the new entry.
    if (!pathExists(item.path)) {
        report.add(item.path, Outcome::Missing, QT_TRANSLATE_NOOP("tolva::Reason", "it was not there before, and is not there now"));
        return true;
    }
    if (const auto why = obstacleToKeeping(item.path); why && run.options.keepUndo) {
        report.add(item.path, Outcome::Refused, *why + "; left as it is");
        return false;
    }
    return removeIntoEntry(run.keeper, item.path, run.options.keepUndo, run.journal, report);
}

// The entry's items, each put back; those that did not go back.
std::vector<UndoItem> undoItems(UndoRun& run)
{
    std::vector<UndoItem> left;
    for (std::size_t i = 0; i < run.entry.items.size(); ++i) {
        const UndoItem& item = run.entry.items[i];
        if (run.options.progress)
            run.options.progress(i + 1, run.entry.items.size(), item.path);
        if (!undoItem(run, item))
            left.push_back(item);
        if (!run.rollingBack)
            logLine(lcBackup(), "Undo operation.");
    }
    return left;
}

// Only an entry in this install folder's history, under its own name.
bool isEntryOfThisFolder(const std::string& installFolder, const HistoryEntry& entry)
{
    const std::optional<HistoryEntry> named = parseEntryName(fileNameOf(entry.path));
    const std::string& slotFolderName = entry.slotFolderName;
    return named && named->kind != EntryKind::Save && !slotFolderName.empty() && slotFolderName != "."
           && slotFolderName != ".." && slotFolderName.find('/') == std::string::npos
           && entry.path == joinPath(slotHistoryPath(installFolder, slotFolderName), fileNameOf(entry.path));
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
    return direction;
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

Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const UndoOptions& options)
{
    Report report;
    settleEarlierCleanup(report);
    const std::string backupFolder = backupFolderPath(installFolder);
    Journal journal(backupFolder);
    if (pathExists(backupFolder))
        addRecoveryProblems(report, recoverWith(journal, installFolder, homeFolder, options.listed));
    if (!isEntryOfThisFolder(installFolder, entry.entry)) {
        report.add(entry.entry.path, Outcome::Refused, QT_TRANSLATE_NOOP("tolva::Reason", "not an undo entry of this install folder"));
        return report;
    }
    const std::string& slotFolderName = entry.entry.slotFolderName;
    if (options.listed.bySlot.count(slotFolderName) == 0) {
        report.add(entry.entry.path, Outcome::Refused,
                   QT_TRANSLATE_NOOP("tolva::Reason", "no slot has this entry's backup folder now; left as it is"));
        return report;
    }
    UndoKeeper keeper(installFolder, slotFolderName, EntryKind::Undo, "Undo " + entry.description, journal);
    if (!options.keepUndo)
        keeper.disable(QT_TRANSLATE_NOOP("tolva::Reason", "undo was given up"));
    // Until the end, a kill leaves the new entry marked: the next operation
    // then rolls this undo back, and this entry is the latest again.
    keeper.markUndoing(fileNameOf(entry.entry.path));
    UndoRun run{entry, installFolder, homeFolder, options, keeper, journal, report};
    std::vector<UndoItem> left = undoItems(run);
    // Items of the record that this undo was not given (a second run on
    // some of them, without undo) stay listed as they were.
    std::size_t recorded = entry.items.size();
    if (const Result<UndoEntry> onDisk = readUndoEntry(entry.entry)) {
        recorded = onDisk->items.size();
        for (const UndoItem& item : onDisk->items)
            if (std::none_of(entry.items.begin(), entry.items.end(),
                             [&](const UndoItem& given) { return given.path == item.path; }))
                left.push_back(item);
    }
    addCleanup(report.cleanup, keeper.finish(), "keeping the undo entry: ");
    if (options.keepUndo && !keeper.unavailable().empty() && tookEffectWithoutUndo(report))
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
        if (left.size() < recorded)
            if (const Result<void> written = writeUndoRecord(entry.entry.path, entry.description, left, journal); !written)
                report.cleanup.push_back(entry.entry.path + ": listing only what did not go back: "
                                         + written.error().message);
    }
    addExpiry(report, installFolder, slotFolderName, journal);
    addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
    return report;
}

std::vector<Problem> rollBackInterruptedUndos(const std::string& installFolder, const std::string& homeFolder,
                                              const ListedItems& listed, Journal& journal)
{
    std::vector<Problem> problems;
    for (const HistoryEntry& found : listUndoEntries(installFolder)) {
        // Only an undo marks the entry it fills: the records of the others
        // are not read at every operation.
        if (found.kind != EntryKind::Undo)
            continue;
        const Result<UndoEntry> cut = readUndoEntry(found);
        if (!cut || cut->undoing.empty() || !isEntryOfThisFolder(installFolder, found))
            continue;
        // Gone: that undo went through, and only its mark was left.
        const std::string undoing = joinPath(parentPath(found.path), cut->undoing);
        if (!pathExists(undoing)) {
            if (const Result<void> written = writeUndoRecord(found.path, cut->description, cut->items, journal);
                !written)
                problems.push_back({found.path, "an interrupted undo could not be marked finished: "
                                                    + written.error().message});
            continue;
        }
        // What the undo put back goes; what stood there before comes back.
        // The entry it was taking back holds what goes, so nothing is kept.
        Report report;
        UndoKeeper none(installFolder, found.slotFolderName, EntryKind::Undo, {}, journal);
        none.disable(QT_TRANSLATE_NOOP("tolva::Reason", "rolling back an interrupted undo"));
        const UndoOptions rollBack{listed, false, nullptr};
        UndoRun run{*cut, installFolder, homeFolder, rollBack, none, journal, report, true};
        const std::vector<UndoItem> left = undoItems(run);
        for (const ItemReport& item : report.items)
            if (!wentThrough(item.outcome) && item.outcome != Outcome::Missing && item.outcome != Outcome::NoBackupCopy)
                problems.push_back({item.path, "rolling back an interrupted undo: " + item.reason});
        if (!left.empty()) {
            problems.push_back({found.path, "an interrupted undo could not be rolled back entirely; it is kept"});
            continue;
        }
        std::vector<Problem> removal = removeUndoEntry(found.path, journal);
        problems.insert(problems.end(), removal.begin(), removal.end());
    }
    return problems;
}

}  // namespace tolva
