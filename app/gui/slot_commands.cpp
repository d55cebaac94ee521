#include "gui/slot_commands.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include "core/app/data_folder.h"
#include "core/app/reason_text.h"
#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/contents.h"
#include "core/base/log.h"
#include "core/desktop/application_names.h"
#include "core/desktop/trash.h"
#include "core/format/slot_keys.h"
#include "core/fs/fileops.h"
#include "core/store/slot_store.h"
#include "gui/completion.h"
#include "gui/dialogs.h"
#include "gui/running_guard.h"
#include "gui/without_undo.h"

namespace tolva {
namespace {

// English, marked for translation: shown through SlotCommands::tr.
struct CommandTexts {
    const char* title;  // "%@" stands for the application's name
    const char* message;
    const char* confirmButton;
    const char* progress;
    const char* done;
    const char* verb;      // for a completion that lists what did not go through
    const char* nextStep;  // offered by the report when items failed; none when null
    GuardedCommand guarded;
    Report (*operation)(const SlotContext&);
};

const CommandTexts& textsOf(SlotCommands::Command command)
{
    static const CommandTexts kTexts[] = {
        {QT_TRANSLATE_NOOP("tolva::SlotCommands", "Are you sure to SAVE new preferences for %@ ?"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands",
                           "Please close the application, if it's currently open.\nPress SAVE to make a backup of "
                           "preferences."),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "SAVE"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Saving preferences…"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Preferences saved."),
         QT_TRANSLATE_N_NOOP("tolva::Completion", "saved"), QT_TRANSLATE_NOOP("tolva::SlotCommands", "Save &Again"),
         GuardedCommand::Save, &saveSlot},
        {QT_TRANSLATE_NOOP("tolva::SlotCommands", "Are you sure to RESTORE old preferences for %@ ?"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands",
                           "Please close the application, if it's currently open.\nPress RESTORE to overwrite "
                           "current preferences."),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "RESTORE"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Restoring preferences…"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Preferences restored."),
         QT_TRANSLATE_N_NOOP("tolva::Completion", "restored"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Restore an &Earlier Save…"), GuardedCommand::Restore, &restoreSlot},
        {QT_TRANSLATE_NOOP("tolva::SlotCommands", "Are you sure to DELETE preferences for %@ ?"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands",
                           "Please close the application, if it's currently open.\nPress DELETE to delete."),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "DELETE"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Deleting preferences…"),
         QT_TRANSLATE_NOOP("tolva::SlotCommands", "Preferences deleted."),
         QT_TRANSLATE_N_NOOP("tolva::Completion", "deleted"), nullptr, GuardedCommand::Delete, &deleteSlot},
    };
    return kTexts[static_cast<int>(command)];
}

// The title with the application name in place of %@, as plain text: a name
// holding "%" shows unchanged.
QString titleFor(const char* pattern, const std::string& applicationName)
{
    QString title = SlotCommands::tr(pattern);
    const qsizetype at = title.indexOf(QStringLiteral("%@"));
    return title.replace(at, 2, QString::fromStdString(applicationName));
}

QString problemLines(const std::vector<Problem>& problems)
{
    QStringList lines;
    for (const Problem& problem : problems)
        lines << QString::fromStdString(problem.path) + QStringLiteral(": ") + reasonText(problem.reason);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

SlotCommands::SlotCommands(SlotStore& store, Dialogs& dialogs, QObject* parent)
    : QObject(parent), store_(store), dialogs_(dialogs)
{
}

void SlotCommands::run(Command command, int slot)
{
    perform(command, slot, {});
}

void SlotCommands::perform(Command command, int slot, const std::string& fromSave)
{
    store_.makeCurrent(slot);
    const CommandTexts& texts = textsOf(command);
    // Nothing to save, restore or delete: say so, and where to begin.
    if (store_.hasNothingToWorkOn(slot)) {
        dialogs_.tell(tr("Slot %1 has no application yet").arg(slot),
                      tr("To give it one, open the Configure tab and click slot %1, then choose the application "
                         "whose settings it keeps and add its settings files and folders.")
                          .arg(slot));
        emit finished();
        return;
    }
    if (!continueDespiteRunning(dialogs_, store_.slotKey(slot), texts.guarded)) {
        emit finished();
        return;
    }
    const Alert confirmation{titleFor(texts.title, applicationNameOfKey(store_.slotKey(slot))), tr(texts.message),
                             tr(texts.confirmButton), std::nullopt, tr("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm) {
        emit finished();
        return;
    }

    // The key and the list are taken now: the work runs on a copy.
    SlotContext context = store_.contextOf(slot);
    context.fromSave = fromSave;
    // The report is shown while what a restore replaced is still being
    // removed; the next command waits for that in its progress dialog.
    context.cleanUpLater = true;
    Report report;
    dialogs_.runWithProgress(tr(texts.progress), [&](const ProgressCallback& progress) {
        context.progress = progress;
        report = texts.operation(context);
    });
    offerToGoOnWithoutUndo(dialogs_, report, tr(texts.progress),
                           [&](const std::vector<std::string>& items, const ProgressCallback& progress) {
                               SlotContext again = context;
                               again.items = items;
                               again.keepUndo = false;
                               again.progress = progress;
                               return texts.operation(again);
                           });
    const QString slotName = QString::fromStdString(shownSlotName(store_.slotName(slot), store_.slotKey(slot)));
    const bool nextStepChosen =
        showCompletion(dialogs_, report, tr(texts.done), QString::fromUtf8(texts.verb), slotName,
                       texts.nextStep ? std::optional<QString>(tr(texts.nextStep)) : std::nullopt);
    emit finished();
    if (nextStepChosen && command == Command::Restore)
        restoreEarlierSave(slot, false);
    else if (nextStepChosen)
        run(command, slot);
}

void SlotCommands::restoreEarlierSave(int slot, bool slotChoosable)
{
    SaveChoice choice;
    choice.slot = slot;
    choice.slotChoosable = slotChoosable;
    choice.savesOf = [this](int shown) { return savesOf(shown); };
    if (slotChoosable) {
        for (int other = 1; other <= kSlotCount; ++other) {
            if (isAssigned(store_.slotKey(other)))
                choice.offered.push_back({other, QString::fromStdString(applicationNameOfKey(store_.slotKey(other)))});
        }
        if (choice.offered.empty()) {
            dialogs_.tell(tr("No slot has an application yet"),
                          tr("Assign an application to a slot on the Configure tab and save its "
                             "preferences; its earlier saves can then be restored."));
            return;
        }
        const bool listed = std::any_of(choice.offered.begin(), choice.offered.end(),
                                        [slot](const SlotEntry& entry) { return entry.slot == slot; });
        if (!listed)
            choice.slot = choice.offered.front().slot;
    } else {
        choice.offered.push_back({slot, QString::fromStdString(applicationNameOfKey(store_.slotKey(slot)))});
    }
    const std::optional<ChosenSave> chosen = dialogs_.chooseSave(choice);
    if (!chosen)
        return;
    perform(Command::Restore, chosen->slot, chosen->path);
}

std::vector<SaveListing> SlotCommands::savesOf(int slot) const
{
    std::vector<SaveListing> listings;
    for (const HistoryEntry& save : listSaves(store_.installFolder(), slotBackupFolderName(store_.slotKey(slot)))) {
        SaveListing listing;
        listing.path = save.latest ? std::string() : save.path;
        listing.time = QDateTime::fromMSecsSinceEpoch(save.time, Qt::UTC);
        if (const Result<SaveSummary> summary = summarizeSave(save)) {
            if (summary->time != 0)
                listing.time = QDateTime::fromMSecsSinceEpoch(summary->time, Qt::UTC);
            listing.itemCount = summary->itemsSaved;
            listing.bytes = summary->bytes;
            listing.recorded = summary->recorded;
            listing.beingChecked = summary->beingChecked;
            for (const std::string& item : summary->missingItems)
                listing.missingItems << QFile::decodeName(item.c_str());
        } else {
            listing.problem = QString::fromStdString(summary.error().message);
        }
        listings.push_back(std::move(listing));
    }
    return listings;
}

void SlotCommands::resetAllSlots()
{
    const std::string& folder = store_.installFolder();
    const std::string tree = backupFolderPath(folder);
    // Told before the user answers: backups with no Trash to go to are gone for good.
    const bool toTrash = canMoveToTrash(tree);
    QString message = tr("Press RESET to reset all Buttons info.");
    if (!toTrash && pathExists(tree))
        message += tr(" There is no Trash for the saved backups on this system: they will be removed for good.");
    const Alert confirmation{tr("Are you sure to reset all Tolva data ?"), message, tr("RESET"), std::nullopt,
                             tr("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm)
        return;
    // An operation cut off midway may have left a live item aside in the
    // backup tree's journal: put it back first, or remove nothing. The
    // clean-up of a restore still at work ends before that. All of it on a
    // worker: the window repaints meanwhile.
    const QString backupFolder = QString::fromStdString(tree);
    const ListedItems listed = store_.listedItems();
    const std::string home = homeDirectory();
    std::vector<Problem> problems;
    bool pending = false;
    dialogs_.runWithProgress(tr("Resetting all Buttons…"), [&](const ProgressCallback&) {
        backgroundCleanup().awaitIdle();
        problems = recoverInterruptedOperation(folder, listed, home);
        pending = interruptedOperationPending(folder);
    });
    if (pending) {
        dialogs_.showReport(tr("Nothing was reset"),
                            tr("An interrupted save or restore still holds settings of yours aside and they "
                               "could not be put back, so the slots and the backups in %1 were kept. "
                               "The reasons are below.")
                                .arg(backupFolder),
                            problemLines(problems));
        return;
    }
    store_.resetSlots();
    if (toTrash) {
        // Promised the Trash: a tree that cannot go there stays where it is.
        Result<std::string> moved = Error{0, std::string()};
        dialogs_.runWithProgress(tr("Moving the backups to the Trash…"),
                                 [&](const ProgressCallback&) { moved = moveToTrash(tree); });
        if (moved) {
            logLine("Backups moved to the Trash: " + tree + " is now " + *moved);
        } else {
            logLine("Not moved to the Trash: " + moved.error().message);
            problems.push_back({tree, moved.error().message});
        }
        if (!problems.empty())
            dialogs_.showReport(moved ? tr("The backups are in the Trash")
                                      : tr("The backups were not moved to the Trash"),
                                moved ? tr("The saved settings in %1 were moved to the Trash, as %2. "
                                           "Some problems were met on the way; they are listed below.")
                                            .arg(backupFolder, QFile::decodeName(moved->c_str()))
                                      : tr("The saved settings stay in %1. The reasons are below.").arg(backupFolder),
                                problemLines(problems));
        emit finished();
        return;
    }
    std::vector<Problem> notRemoved;
    dialogs_.runWithProgress(tr("Removing the backups…"),
                             [&](const ProgressCallback&) { notRemoved = removeTree(tree).problems(); });
    for (const Problem& problem : notRemoved) {
        logLine("Not removed: " + problem.path + ": " + problem.reason);
        problems.push_back(problem);
    }
    if (!problems.empty())
        dialogs_.showReport(tr("The backups were not all removed"),
                            tr("Some saved settings in %1 could not be removed.").arg(backupFolder),
                            problemLines(problems));
    emit finished();
}

}  // namespace tolva
