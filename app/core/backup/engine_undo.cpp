// Undo: each item of an entry goes back as it was before its operation, and
// what it replaces goes into a new entry, so that the undo can be undone.
#include <fcntl.h>
#include <sys/stat.h>

#include <QtGlobal>

#include <algorithm>
#include <memory>

#include "core/backup/engine.h"
#include "core/backup/engine_steps.h"
#include "core/backup/history/history.h"
#include "core/backup/history/undo_keeper.h"
#include "core/backup/journal/journal.h"
#include "core/backup/places/safety.h"
#include "core/backup/undo_operation.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/fs/inspect.h"

namespace tolva {
namespace {

using namespace engine;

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
        report.add(item.path, Outcome::Refused, Reason(ReasonCode::NotListedNow).then(ReasonCode::LeftAsItIs));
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
            report.add(item.path, Outcome::Failed, beyondLink(entryPath, *on).then(ReasonCode::LeftAsItIs));
            return false;
        }
        if (!pathExists(copy)) {
            report.add(item.path, Outcome::NoBackupCopy,
                       Reason(ReasonCode::EarlierVersionNotKept).then(ReasonCode::LeftAsItIs));
            return true;
        }
        if (const auto why = obstacleToReplacing(item.path)) {
            report.add(item.path, Outcome::Refused, why->then(ReasonCode::LeftAsItIs));
            return false;
        }
        const bool live = pathExists(item.path);
        std::string keepIn;
        if (const std::optional<Reason> notKept =
                readyToKeep(run.keeper, item.path, live, run.options.keepUndo, run.journal, keepIn)) {
            reportNotKept(report, item.path, *notKept);
            return false;
        }
        if (!replaceItem(copy, item.path, report, &run.journal, keepIn, run.options.work))
            return false;
        run.keeper.done(item.path);
        return true;
    }
    // It was not there before: the live item, if any, goes into the new entry.
    if (!pathExists(item.path)) {
        report.add(item.path, Outcome::Missing, ReasonCode::NotThereBeforeNorNow);
        return true;
    }
    if (const auto why = obstacleToKeeping(item.path); why && run.options.keepUndo) {
        report.add(item.path, Outcome::Refused, why->then(ReasonCode::LeftAsItIs));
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

Report undo(const std::string& installFolder, const std::string& homeFolder, const UndoEntry& entry,
            const UndoOptions& options)
{
    Report report;
    settleEarlierCleanup(report);
    const std::string backupFolder = backupFolderPath(installFolder);
    // Shared with the background clean-up, which finishes it when asked to.
    const auto journalShared = std::make_shared<Journal>(backupFolder);
    Journal& journal = *journalShared;
    if (pathExists(backupFolder))
        addRecoveryProblems(report, recoverWith(journal, installFolder, homeFolder, options.listed));
    if (!isEntryOfThisFolder(installFolder, entry.entry)) {
        report.add(entry.entry.path, Outcome::Refused, ReasonCode::NotUndoEntryOfFolder);
        return report;
    }
    const std::string& slotFolderName = entry.entry.slotFolderName;
    if (options.listed.bySlot.count(slotFolderName) == 0) {
        report.add(entry.entry.path, Outcome::Refused, Reason(ReasonCode::NoSlotForEntry).then(ReasonCode::LeftAsItIs));
        return report;
    }
    UndoKeeper keeper(installFolder, slotFolderName, EntryKind::Undo, "Undo " + entry.description, journal);
    if (!options.keepUndo)
        keeper.disable(ReasonCode::UndoGivenUp);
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
        report.cleanup.push_back("this undo cannot be undone: " + keeper.unavailable().english());
    std::vector<CopyToDiscard> undone;  // with options.cleanUpLater: removed after the report
    if (left.empty()) {
        addCleanup(report.cleanup, removeUndoEntry(entry.entry.path, journal, options.cleanUpLater ? &undone : nullptr),
                   "removing the undone entry: ");
    } else {
        // Only what did not go back stays listed, so that the next undo
        // does not put back again what went back now.
        std::string names;
        for (const UndoItem& item : left)
            names += (names.empty() ? "" : ", ") + item.path;
        report.cleanup.push_back(entry.entry.path + ": kept, since these did not go back: " + names);
        if (left.size() < recorded)
            if (const Result<void> written = writeUndoRecord(entry.entry.path, entry.description, left, journal);
                !written)
                report.cleanup.push_back(entry.entry.path
                                         + ": listing only what did not go back: " + written.error().message);
    }
    if (!options.cleanUpLater) {
        addExpiry(report, SlotPlaces::named(installFolder, slotFolderName), journal);
        addCleanup(report.cleanup, journal.finish(), "cleaning up: ");
        return report;
    }
    expireAndRemoveLater(report, SlotPlaces::named(installFolder, slotFolderName), journalShared, std::move(undone),
                         "removing the undone entry: ");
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
                problems.push_back(
                    {found.path, "an interrupted undo could not be marked finished: " + written.error().message});
            continue;
        }
        // What the undo put back goes; what stood there before comes back.
        // The entry it was taking back holds what goes, so nothing is kept.
        Report report;
        UndoKeeper none(installFolder, found.slotFolderName, EntryKind::Undo, {}, journal);
        none.disable(ReasonCode::RollingBackUndo);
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
