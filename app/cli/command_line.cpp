#include "cli/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/application_info.h"
#include "core/backup/bundle.h"
#include "core/store/instance_lock.h"
#include "core/store/slot_store.h"
#include "core/translation.h"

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

int runCommand(const Invocation& invocation)
{
    const Result<std::string> folder = dataFolder();
    if (!folder) {
        printError(QString::fromStdString(folder.error().message));
        return kExitFailed;
    }
    // The window's lock, for the length of the command: the window writes
    // its idea of the store at quit, and no two operations may overlap.
    const InstanceLock lock(*folder);
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        printError(QCoreApplication::translate("CommandLine",
            "Tolva is already running with the data folder %1 (in a window, or another tolva "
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
    case Command::List: return listSlots(session);
    case Command::Status: return showStatus(session);
    case Command::History: return showHistory(session);
    case Command::Verify: return verifySaves(session);
    case Command::Save:
    case Command::Restore:
    case Command::Delete: return runSlotOperation(session);
    case Command::Undo: return undoLatest(session);
    case Command::Window:
    case Command::Help:
    case Command::Version: break;
    }
    return kExitFailed;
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
    return runCommand(invocation);
}

}  // namespace tolva::cli
