// save, restore, delete and undo: each asks (or needs --yes), warns of the
// slot's application running, runs the same core operation as the window
// and reports item by item.
#include <QCoreApplication>
#include <QFile>

#include "core/app/data_folder.h"
#include "core/app/reason_text.h"
#include "core/backup/engine.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/undo_operation.h"
#include "core/desktop/application_names.h"
#include "core/desktop/running_application.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "cli/commands.h"
#include "cli/report_output.h"
#include "cli/slot_argument.h"
#include "cli/terminal.h"
#include "cli/words.h"

namespace tolva::cli {
namespace {

// The warning when the slot's application runs now; empty when it does
// not, when the slot has none, or when that cannot be told within a moment.
QString runningWarning(const std::string& slotKey)
{
    if (!slotApplicationRuns(slotKey))
        return {};
    return QCoreApplication::translate("CommandLine", "%1 is running: its settings may be written over when it quits.")
        .arg(QString::fromStdString(applicationNameOfKey(slotKey)));
}

int finish(const Session& session, const Report& report, const QString& verb, QJsonObject document)
{
    if (session.invocation.json) {
        const QJsonObject reportObject = reportJson(report);
        for (auto it = reportObject.begin(); it != reportObject.end(); ++it)
            document.insert(it.key(), it.value());
        printJson(document);
    } else {
        printLine(reportLines(report, verb).join(QLatin1Char('\n')));
        // What the user can do about items held back for want of undo.
        if (!report.itemsNotKeptForUndo().empty())
            printError(QCoreApplication::translate(
                "CommandLine",
                "What the failed items above hold could not be kept for undo, so they were left as they are. "
                "Make room in the data folder, or run the command again with --without-undo to go on "
                "without undo."));
    }
    return everythingWentThrough(report) ? kExitOk : kExitFailed;
}

// A restore's report comes before the removal of what it replaced, which the
// command then waits for. Its problems are clean-up lines as the report's
// are, printed to standard error, and fail the command as those do. A JSON
// document is printed whole once the removal has ended.
int finishAfterCleanup(const Session& session, Report& report, const QString& verb, const QJsonObject& document)
{
    if (session.invocation.json) {
        const std::vector<std::string> lines = backgroundCleanup().wait();
        report.cleanup.insert(report.cleanup.end(), lines.begin(), lines.end());
        return finish(session, report, verb, document);
    }
    const int status = finish(session, report, verb, document);
    const std::vector<std::string> lines = backgroundCleanup().wait();
    for (const std::string& line : lines)
        printErrorLine(QString::fromStdString(line));
    return lines.empty() ? status : kExitFailed;
}

// Told with the question when --without-undo is given.
QString withoutUndoNote()
{
    return QCoreApplication::translate("CommandLine",
                                       "Without undo: what cannot be kept for undo is replaced or removed for good.");
}

struct OperationTexts {
    const char* question;  // %1: the application, %2: the slot number
    const char* progress;
    const char* verb;
    const char* command;
    Report (*operation)(const SlotContext&);
};

const OperationTexts& textsOf(Command command)
{
    static const OperationTexts kSave{QT_TRANSLATE_NOOP("CommandLine", "Save the preferences of %1 (slot %2)?"),
                                      QT_TRANSLATE_NOOP("CommandLine", "Saving"),
                                      QT_TRANSLATE_NOOP("CommandLine", "saved"), "save", &saveSlot};
    static const OperationTexts kRestore{
        QT_TRANSLATE_NOOP("CommandLine", "Restore the preferences of %1 (slot %2) from the save of %3? They "
                                         "overwrite the current ones."),
        QT_TRANSLATE_NOOP("CommandLine", "Restoring"), QT_TRANSLATE_NOOP("CommandLine", "restored"), "restore",
        &restoreSlot};
    static const OperationTexts kDelete{
        QT_TRANSLATE_NOOP("CommandLine", "Delete the preferences of %1 (slot %2)? Undo can put them back."),
        QT_TRANSLATE_NOOP("CommandLine", "Deleting"), QT_TRANSLATE_NOOP("CommandLine", "deleted"), "delete",
        &deleteSlot};
    return command == Command::Save ? kSave : command == Command::Restore ? kRestore : kDelete;
}

}  // namespace

int runSlotOperation(const Session& session)
{
    if (const std::optional<int> status = missingYes(session))
        return *status;
    const Command command = session.invocation.command;
    const OperationTexts& texts = textsOf(command);
    const SlotChoice choice = chooseSlot(session.store, session.invocation.operands.constFirst());
    if (!choice.error.isEmpty())
        return usageError(session, choice.error);
    if (session.store.hasNothingToWorkOn(choice.slot))
        return noApplication(choice.slot);
    // The key and the list are taken now, as the window takes them.
    SlotContext context = session.store.contextOf(choice.slot);
    const QString application = QString::fromStdString(applicationName(context.slotKey));
    // People read the application's own name; JSON keeps its id, as `list` gives it.
    const QString shownApplication = QString::fromStdString(applicationNameOfKey(context.slotKey));
    QString question = translated(texts.question).arg(shownApplication, QString::number(choice.slot));
    QJsonObject document{{QStringLiteral("command"), QLatin1String(texts.command)},
                         {QStringLiteral("slot"), choice.slot},
                         {QStringLiteral("application"), application}};
    if (command == Command::Restore) {
        const std::vector<DatedSave> saves = datedSaves(session.dataFolder, context.slotKey);
        if (saves.empty()) {
            printError(QCoreApplication::translate("CommandLine", "Slot %1 (%2) has no save to restore.")
                           .arg(QString::number(choice.slot), shownApplication));
            return kExitFailed;
        }
        const DatedSave* save = &saves.front();
        if (!session.invocation.from.isEmpty()) {
            const SaveMatch match = chooseSave(saves, session.invocation.from);
            if (!match.save)
                return usageError(session, match.error);
            save = match.save;
        }
        // The latest save is the slot backup folder itself, as the window passes it.
        context.fromSave = save->entry.latest ? std::string() : save->entry.path;
        question = question.arg(save->date);
        document.insert(QStringLiteral("from"), jsonDate(*save));
    }
    context.keepUndo = !session.invocation.withoutUndo;
    if (!context.keepUndo && command != Command::Save)
        question += QLatin1Char(' ') + withoutUndoNote();
    if (const std::optional<int> status = refusal(session, question, runningWarning(context.slotKey)))
        return *status;

    context.cleanUpLater = true;
    Report report;
    {
        ProgressLine progress(translated(texts.progress));
        context.work.entryReached = progress.copyCounter();
        context.progress = [&progress](std::size_t number, std::size_t count, const std::string& item) {
            progress.item(number, count, item);
        };
        report = texts.operation(context);
    }
    return finishAfterCleanup(session, report, translated(texts.verb), document);
}

int undoLatest(const Session& session)
{
    if (const std::optional<int> status = missingYes(session))
        return *status;
    const std::optional<UndoEntry> entry = latestUndoEntry(session.dataFolder, session.store.listedItems());
    if (!entry) {
        printError(QCoreApplication::translate("CommandLine", "There is nothing to undo."));
        return kExitFailed;
    }
    // An entry of an undo is taken back by doing its operation again: every
    // text names the way this one runs.
    const UndoDirection direction = undoDirectionOf(entry->description);
    const QString what = undoneText(direction);
    QString question =
        direction.redo
            ? QCoreApplication::translate("CommandLine", "Redo %1? What the undo put back is changed again.").arg(what)
            : QCoreApplication::translate("CommandLine", "Undo %1? What it changed is put back.").arg(what);
    if (session.invocation.withoutUndo)
        question += QLatin1Char(' ') + withoutUndoNote();
    const QString warning = runningWarning(session.store.slotKeyWithBackupFolder(entry->entry.slotFolderName));
    if (const std::optional<int> status = refusal(session, question, warning))
        return *status;
    Report report;
    {
        ProgressLine progress(direction.redo ? QCoreApplication::translate("CommandLine", "Redoing")
                                             : QCoreApplication::translate("CommandLine", "Undoing"));
        UndoOptions options{session.store.listedItems(), !session.invocation.withoutUndo,
                            [&progress](std::size_t number, std::size_t count, const std::string& item) {
                                progress.item(number, count, item);
                            }};
        options.work.entryReached = progress.copyCounter();
        options.cleanUpLater = true;
        report = undo(session.dataFolder, homeDirectory(), *entry, options);
    }
    const int status = finishAfterCleanup(session, report,
                                          direction.redo ? QCoreApplication::translate("CommandLine", "redone")
                                                         : QCoreApplication::translate("CommandLine", "undone"),
                                          {{QStringLiteral("command"), QStringLiteral("undo")},
                                           {QStringLiteral("undone"), QString::fromStdString(entry->description)},
                                           {QStringLiteral("direction"),
                                            direction.redo ? QStringLiteral("redo") : QStringLiteral("undo")},
                                           {QStringLiteral("what"), QString::fromStdString(direction.what)}});
    if (!session.invocation.json && status == kExitOk)
        printLine(direction.redo ? QCoreApplication::translate("CommandLine", "%1 redone.").arg(what)
                                 : QCoreApplication::translate("CommandLine", "%1 undone.").arg(what));
    return status;
}

}  // namespace tolva::cli
