#include "gui/slot_commands.h"

#include <QStringList>

#include "core/backup/bundle.h"
#include "core/backup/engine.h"
#include "core/backup/fileops.h"
#include "core/backup/log.h"
#include "core/store/keys.h"
#include "core/store/slot_store.h"
#include "gui/completion.h"
#include "gui/dialogs.h"

namespace tolva {
namespace {

struct CommandTexts {
    const char* title;  // "%@" stands for the application's name
    const char* message;
    const char* confirmButton;
    const char* progress;
    const char* done;
    const char* verb;  // for a completion that lists what did not go through
    Report (*operation)(const SlotContext&);
};

const CommandTexts& textsOf(SlotCommands::Command command)
{
    static const CommandTexts kTexts[] = {
        {"Are you sure to SAVE new preferences for %@ ?",
         "Please close the application, if it's currently open.\nPress SAVE to make a backup of preferences.", "SAVE",
         "Saving preferences…", "Preferences saved.", "saved", &saveSlot},
        {"Are you sure to RESTORE old preferences for %@ ?",
         "Please close the application, if it's currently open.\nPress RESTORE to overwrite current preferences.",
         "RESTORE", "Restoring preferences…", "Preferences restored.", "restored", &restoreSlot},
        {"Are you sure to DELETE preferences for %@ ?",
         "Please close the application, if it's currently open.\nPress DELETE to delete.", "DELETE",
         "Deleting preferences…", "Preferences deleted.", "deleted", &deleteSlot},
    };
    return kTexts[static_cast<int>(command)];
}

// The title with the application name in place of %@, as plain text: a name
// holding "%" shows unchanged.
QString titleFor(const char* pattern, const std::string& applicationName)
{
    QString title = QString::fromUtf8(pattern);
    const qsizetype at = title.indexOf(QStringLiteral("%@"));
    return title.replace(at, 2, QString::fromStdString(applicationName));
}

QString problemLines(const std::vector<Problem>& problems)
{
    QStringList lines;
    for (const Problem& problem : problems)
        lines << QString::fromStdString(problem.path + ": " + problem.reason);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

SlotCommands::SlotCommands(SlotStore& store, Dialogs& dialogs, QObject* parent)
    : QObject(parent), store_(store), dialogs_(dialogs)
{
}

void SlotCommands::run(Command command, int slot)
{
    store_.makeCurrent(slot);
    const CommandTexts& texts = textsOf(command);
    const Alert confirmation{titleFor(texts.title, applicationName(store_.slotKey(slot))),
                             QString::fromUtf8(texts.message), QString::fromUtf8(texts.confirmButton), std::nullopt,
                             QStringLiteral("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm)
        return;

    // The key and the list are taken now: the work runs on a copy.
    SlotContext context;
    context.installFolder = store_.installFolder();
    context.slotKey = store_.currentKey().value_or(std::string());
    context.items = store_.currentList();
    context.homeFolder = homeDirectory();
    Report report;
    dialogs_.runWithProgress(QString::fromUtf8(texts.progress), [&](const ProgressCallback& progress) {
        context.progress = progress;
        report = texts.operation(context);
    });

    const Completion completion =
        describeCompletion(report, QString::fromUtf8(texts.done), QString::fromUtf8(texts.verb));
    if (completion.everyItemWentThrough)
        dialogs_.tell(QStringLiteral("Information"), completion.summary);
    else
        dialogs_.showReport(QStringLiteral("Information"), completion.summary, completion.details);
}

void SlotCommands::resetAllSlots()
{
    const Alert confirmation{QStringLiteral("Are you sure to reset all Tolva data ?"),
                             QStringLiteral("Press RESET to reset all Buttons info."), QStringLiteral("RESET"),
                             std::nullopt, QStringLiteral("Exit")};
    if (dialogs_.ask(confirmation) != Answer::Confirm)
        return;
    // An operation cut off midway may have left a live item aside in the
    // backup tree's journal: put it back first, or remove nothing.
    const std::string& folder = store_.installFolder();
    const QString backupFolder = QString::fromStdString(backupFolderPath(folder));
    std::vector<Problem> problems = recoverInterruptedOperation(folder);
    if (interruptedOperationPending(folder)) {
        dialogs_.showReport(QStringLiteral("Nothing was reset"),
                             QStringLiteral("An interrupted save or restore still holds settings of yours aside and they "
                                            "could not be put back, so the slots and the backups in %1 were kept. "
                                            "The reasons are below.")
                                 .arg(backupFolder),
                             problemLines(problems));
        return;
    }
    store_.resetSlots();
    for (const Problem& problem : removeTree(backupFolderPath(folder)).problems()) {
        logLine("Not removed: " + problem.path + ": " + problem.reason);
        problems.push_back(problem);
    }
    if (!problems.empty())
        dialogs_.showReport(QStringLiteral("The backups were not all removed"),
                             QStringLiteral("Some saved settings in %1 could not be removed.").arg(backupFolder),
                             problemLines(problems));
}

}  // namespace tolva
