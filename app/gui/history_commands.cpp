/*
 * Runs the history commands against the slot store and asks the user through Dialogs at each step.
 * latestStep and undoLatest each read the latest undo entry from the install folder when called,
 * so the menu's offer and the undo that runs are worked out apart. undoLatest goes through a check
 * on the slot's application, a confirmation, the undo under a progress dialog, an offer to go on
 * with the held items, and a completion report, and it emits finished on every way out, cancelled
 * or not. verifySaves takes the slot names before its worker runs, and chooseHistoryLength keeps
 * the chosen count in the install folder.
 */
#include "gui/history_commands.h"

#include <algorithm>
#include <map>

#include "core/app/data_folder.h"
#include "core/app/reason_text.h"
#include "core/backup/history/history.h"
#include "core/backup/undo_operation.h"
#include "core/base/log.h"
#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "gui/completion.h"
#include "gui/dialogs.h"
#include "gui/running_guard.h"
#include "gui/verification.h"
#include "gui/without_undo.h"

namespace tolva {

HistoryCommands::HistoryCommands(SlotStore& store, Dialogs& dialogs, QObject* parent)
    : QObject(parent), store_(store), dialogs_(dialogs)
{
}

// Built fresh from the history on each call; nullopt when no entry can be taken back. The entry's
// direction gives both the text and the redo flag.
std::optional<HistoryCommands::Step> HistoryCommands::latestStep() const
{
    const std::optional<UndoEntry> entry = latestUndoEntry(store_.installFolder(), store_.listedItems());
    if (!entry)
        return std::nullopt;
    const UndoDirection direction = undoDirectionOf(entry->description);
    return Step{undoneText(direction), direction.redo, entry->entry.time};
}

void HistoryCommands::undoLatest()
{
    const std::string& folder = store_.installFolder();
    // Read again now: the menu's text may be older than the history.
    const std::optional<UndoEntry> entry = latestUndoEntry(folder, store_.listedItems());
    // No entry left means nothing to do, but finished still fires so the caller refreshes its
    // offer.
    if (!entry) {
        emit finished();
        return;
    }
    // An undo writes the settings of the slot's application as a restore does.
    if (!continueDespiteRunning(dialogs_, store_.slotKeyWithBackupFolder(entry->entry.slotFolderName),
                                GuardedCommand::Undo)) {
        emit finished();
        return;
    }
    // Each text names the way this one runs: an undo of an undo redoes.
    const UndoDirection direction = undoDirectionOf(entry->description);
    const QString what = undoneText(direction);
    // Both alerts offer Confirm and Exit only; any answer but Confirm ends the command below.
    const Alert confirmation = direction.redo ? Alert{tr("Are you sure to REDO %1 ?").arg(what),
                                                      tr("Please close the application, if it's currently open.\n"
                                                         "Press REDO to make the change again that Undo took back."),
                                                      tr("REDO"), std::nullopt, tr("Exit")}
                                              : Alert{tr("Are you sure to UNDO %1 ?").arg(what),
                                                      tr("Please close the application, if it's currently open.\n"
                                                         "Press UNDO to put back what it changed."),
                                                      tr("UNDO"), std::nullopt, tr("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm) {
        emit finished();
        return;
    }
    const QString progressText = direction.redo ? tr("Redoing %1…").arg(what) : tr("Undoing %1…").arg(what);
    Report report;
    const std::string home = homeDirectory();
    // The lambda runs within runWithProgress and fills report by reference, so report is complete
    // once the call returns.
    dialogs_.runWithProgress(progressText, [&](const ProgressCallback& progress) {
        UndoOptions options{store_.listedItems(), true, progress};
        options.cleanUpLater = true;
        report = undo(folder, home, *entry, options);
    });
    // The entry now lists what did not go back; only the held items go on.
    offerToGoOnWithoutUndo(dialogs_, report, progressText,
                           [&](const std::vector<std::string>& items, const ProgressCallback& progress) {
                               // Read again from its record rather than reusing *entry; if that
                               // read fails the retry does nothing and returns an empty Report.
                               Result<UndoEntry> left = readUndoEntry(entry->entry);
                               if (!left)
                                   return Report{};
                               // Keeps only the items whose path the user chose: entry items a, b
                               // and c with items {b} leave b alone.
                               std::erase_if(left->items, [&](const UndoItem& item) {
                                   return std::find(items.begin(), items.end(), item.path) == items.end();
                               });
                               // The retry's options are built without cleanUpLater.
                               return undo(folder, home, *left, UndoOptions{store_.listedItems(), false, progress});
                           });
    if (direction.redo)
        showCompletion(dialogs_, report, tr("%1 redone.").arg(what),
                       QStringLiteral(QT_TRANSLATE_N_NOOP("tolva::Completion", "changed again")));
    else
        showCompletion(dialogs_, report, tr("%1 undone.").arg(what),
                       QStringLiteral(QT_TRANSLATE_N_NOOP("tolva::Completion", "put back")));
    emit finished();
}

void HistoryCommands::verifySaves()
{
    // The slots as the window names them, taken now: the worker reads a copy.
    std::map<std::string, QString> names;
    // Only assigned slots enter the map, keyed by backup folder name; a folder of no slot gets an
    // empty QString from nameOf.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (const std::string& key = store_.slotKey(slot); isAssigned(key))
            names.emplace(slotBackupFolderName(key), QString::fromStdString(shownSlotName(store_.slotName(slot), key)));
    // names is captured by value, so the worker never reads the store or the local map.
    const SlotNamer nameOf = [names](const std::string& folder) {
        const auto found = names.find(folder);
        return found == names.end() ? QString() : found->second;
    };
    Verification verification;
    dialogs_.runWithDataProgress(tr("Verifying backups…"), [&](const DataProgressCallback& progress) {
        verification = verifyAndDescribe(store_.installFolder(), nameOf, progress);
    });
    // The log keeps its English words; the user reads them in theirs.
    logLine("Backups verified: " + verification.englishSummary.toStdString());
    // All intact gives a plain message; otherwise a warning report with the details.
    if (verification.allIntact)
        dialogs_.tell(tr("Information"), verification.summary);
    else
        dialogs_.presentReport(
            {tr("Some saves are not intact"), verification.summary, verification.details, Severity::Warning});
}

void HistoryCommands::chooseHistoryLength()
{
    const std::string& folder = store_.installFolder();
    // The current length is the default answer, kept within kMinimumHistoryLength and
    // kMaximumHistoryLength.
    const NumberQuestion question{tr("Keep Earlier Saves"),
                                  tr("Saves kept for each slot, the latest included\n"
                                     "(as many restores and deletes can be undone):"),
                                  historyLength(folder), kMinimumHistoryLength, kMaximumHistoryLength};
    const std::optional<int> length = dialogs_.askNumber(question);
    // A cancelled question changes nothing and says nothing.
    if (!length)
        return;
    // On failure the error is logged in full and shown to the user; nothing else is retried.
    if (const Result<void> kept = setHistoryLength(folder, *length); !kept) {
        logLine("History length not kept: " + kept.error().message);
        dialogs_.tell(tr("The number of saves to keep was not changed"), QString::fromStdString(kept.error().message));
    }
}

}  // namespace tolva
