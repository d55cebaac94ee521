#include "cli/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/app/data_folder.h"
#include "core/base/application_info.h"
#include "core/base/translation.h"
#include "core/store/instance_lock.h"
#include "core/store/slot_store.h"
#include "cli/commands.h"
#include "cli/terminal.h"

namespace tolva::cli {
namespace {

void printUsageError(const QString& error, std::optional<Command> about)
{
    printError(error);
    if (about)
        printErrorLine(QCoreApplication::translate("CommandLine", "Usage: %1").arg(usageOf(*about)));
    else
        printErrorLine(QCoreApplication::translate("CommandLine", "See \"tolva --help\"."));
}

std::string absoluteDataDir(const QString& dataDir)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath())).toStdString();
}

// list, status, history and verify read and change nothing, so they run
// beside the window or another command. What they read is whole: the store's
// files are replaced atomically, a save is made aside and renamed into place,
// and neither journal recovery nor an undo roll-back runs for them. A save
// moved into the history while verify reads it may be told as unreadable,
// which the next verify settles.
bool changesNothing(Command command)
{
    return command == Command::List || command == Command::Status || command == Command::History
           || command == Command::Verify;
}

int runReadingCommand(const Invocation& invocation, const std::string& folder)
{
    SlotStore store(folder);
    store.load(UnusableFile::LeaveInPlace);
    const Session session{invocation, store, folder};
    switch (invocation.command) {
    case Command::List: return listSlots(session);
    case Command::Status: return showStatus(session);
    case Command::History: return showHistory(session);
    case Command::Verify: return verifySaves(session);
    default: break;
    }
    return kExitFailed;
}

int runCommand(const Invocation& invocation)
{
    const Result<std::string> folder = dataFolder(runningExecutablePath());
    if (!folder) {
        printError(QString::fromStdString(folder.error().message));
        return kExitFailed;
    }
    if (changesNothing(invocation.command))
        return runReadingCommand(invocation, *folder);
    // The window's lock, for the length of the command: the window writes
    // its idea of the store at quit, and no two operations may overlap.
    const InstanceLock lock(*folder);
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        printError(QCoreApplication::translate(
                       "CommandLine", "Tolva is already running with the data folder %1 (in a window, or another tolva "
                                      "command). Quit it, or let it finish, and try again.")
                       .arg(QFile::decodeName(folder->c_str())));
        return kExitFailed;
    }
    if (lock.state() == InstanceLock::State::Unusable) {
        printError(QCoreApplication::translate("CommandLine",
                                               "Tolva cannot lock its data folder: %1. Remove it and try again.")
                       .arg(QString::fromStdString(lock.problem())));
        return kExitFailed;
    }
    SlotStore store(*folder);
    store.load();
    const Session session{invocation, store, *folder};
    switch (invocation.command) {
    case Command::Save:
    case Command::Restore:
    case Command::Delete: return runSlotOperation(session);
    case Command::Undo: return undoLatest(session);
    case Command::Assign: return assignApplication(session);
    case Command::Add: return addItems(session);
    case Command::Remove: return removeItems(session);
    case Command::Rename: return renameSlot(session);
    case Command::Unassign: return unassignSlot(session);
    case Command::Export: return exportSlotsToFile(session);
    case Command::Import: return importExport(session);
    default: break;
    }
    return kExitFailed;
}

// On a terminal a person reads the results, and the log lines are for
// --verbose. Without one (a timer's journal) they are the record, and stay.
// QT_LOGGING_RULES is read after these rules, and wins over them.
void quietLogOnTerminal(const Invocation& invocation)
{
    if (invocation.verbose || !standardErrorIsTerminal())
        return;
    QLoggingCategory::setFilterRules(QStringLiteral("tolva.info=false\ntolva.*.info=false"));
}

}  // namespace

int usageError(const Session& session, const QString& error)
{
    printUsageError(error, session.invocation.command);
    return kExitUsage;
}

std::optional<int> runCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Invocation invocation = parseArguments(arguments);
    // Made when used: by the window, which tells in a dialog when it cannot,
    // or by the command.
    if (!invocation.dataDir.isEmpty())
        overrideDataFolder(absoluteDataDir(invocation.dataDir));
    if (invocation.command == Command::Window && invocation.error.isEmpty())
        return std::nullopt;

    // No QGuiApplication: the commands run without a display.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tolva"));
    QCoreApplication::setApplicationVersion(applicationVersion());
    // Parsed again once the translation is in, so that a mistake is told in
    // the user's language.
    if (installTranslations())
        invocation = parseArguments(arguments);
    if (!invocation.error.isEmpty()) {
        printUsageError(invocation.error, invocation.errorAbout);
        return kExitUsage;
    }
    switch (invocation.command) {
    case Command::Help: printLine(helpText(invocation.helpAbout).trimmed()); return kExitOk;
    case Command::Version: printLine(QStringLiteral("tolva ") + QCoreApplication::applicationVersion()); return kExitOk;
    default: break;
    }
    quietLogOnTerminal(invocation);
    return runCommand(invocation);
}

}  // namespace tolva::cli
