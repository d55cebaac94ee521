// export: chosen slots' saves into one archive for another machine or home.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include "core/backup/engine.h"
#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/transfer/sealed_stream.h"
#include "core/transfer/slot_export.h"
#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/slot_argument.h"
#include "cli/terminal.h"

namespace tolva::cli {
namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
}

// The slots named on the command line, or every slot with an application.
std::optional<std::vector<int>> chosenSlots(const Session& session, const QStringList& names, int& status)
{
    std::vector<int> numbers;
    if (names.isEmpty()) {
        for (int slot = 1; slot <= 12; ++slot)
            if (isAssigned(session.store.slotKey(slot)))
                numbers.push_back(slot);
        if (numbers.empty()) {
            printError(QCoreApplication::translate("CommandLine",
                                                   "No slot has an application yet: there is nothing to export."));
            status = kExitFailed;
            return std::nullopt;
        }
        return numbers;
    }
    for (const QString& name : names) {
        const SlotChoice choice = chooseSlot(session.store, name);
        if (!choice.error.isEmpty()) {
            status = usageError(session, choice.error);
            return std::nullopt;
        }
        if (!isAssigned(session.store.slotKey(choice.slot))) {
            printError(QCoreApplication::translate("CommandLine",
                                                   "Slot %1 has no application: there is nothing to export from it.")
                           .arg(choice.slot));
            status = kExitUsage;
            return std::nullopt;
        }
        if (std::find(numbers.begin(), numbers.end(), choice.slot) == numbers.end())
            numbers.push_back(choice.slot);
    }
    return numbers;
}

QString sizeText(std::uint64_t bytes)
{
    return QLocale().formattedDataSize(qint64(bytes));
}

}  // namespace

int exportSlotsToFile(const Session& session)
{
    const Invocation& invocation = session.invocation;
    int status = kExitOk;
    const std::optional<std::vector<int>> numbers = chosenSlots(session, invocation.operands.mid(1), status);
    if (!numbers)
        return status;

    ExportRequest request;
    if (invocation.encrypt) {
        // Asked or read before anything is written; never an argument, never logged.
        std::optional<QByteArray> passphrase;
        if (!invocation.passphraseFile.isEmpty()) {
            Result<QByteArray> read = readPassphraseFile(invocation.passphraseFile);
            if (!read) {
                printError(QString::fromStdString(read.error().message));
                return kExitFailed;
            }
            passphrase = std::move(*read);
        } else if (!canAsk()) {
            return usageError(session,
                              QCoreApplication::translate(
                                  "CommandLine", "--encrypt asks for the passphrase on a terminal; without one, give "
                                                 "--passphrase-file F."));
        } else {
            passphrase =
                readPassphraseFromTerminal(QCoreApplication::translate("CommandLine", "Passphrase for the export: "),
                                           true);
            if (!passphrase)
                return kExitFailed;
        }
        request.passphrase = passphrase->toStdString();
        wipeSecret(passphrase->data(), std::size_t(passphrase->size()));
    }
    request.installFolder = session.dataFolder;
    request.archivePath = localPath(invocation.operands.constFirst());
    request.allSaves = invocation.allSaves;
    QStringList settling;
    for (int slot : *numbers) {
        SlotContext context = session.store.contextOf(slot);
        request.homeFolder = context.homeFolder;
        // A save still being checked is checked now, so the archive carries whole records.
        Report report;
        settleSlotForReading(context, report);
        for (const std::string& line : report.cleanup)
            settling << QString::fromStdString(line);
        request.chosenSlots.push_back(slotToExport(session.store, slot));
    }
    Result<ExportResult> result = [&] {
        ProgressLine progress(QCoreApplication::translate("CommandLine", "Exporting…"));
        request.progress = [&progress](std::uint64_t done, std::uint64_t total) { progress.fraction(done, total); };
        return exportSlots(request);
    }();
    if (request.passphrase)
        wipeSecret(request.passphrase->data(), request.passphrase->size());
    for (const QString& line : settling)
        printError(line);
    if (!result) {
        if (invocation.json)
            printJson({{QStringLiteral("command"), QStringLiteral("export")},
                       {QStringLiteral("file"), QFile::decodeName(request.archivePath.c_str())},
                       {QStringLiteral("ok"), false},
                       {QStringLiteral("error"), QString::fromStdString(result.error().message)}});
        printError(QCoreApplication::translate("CommandLine", "Nothing was exported: %1")
                       .arg(QString::fromStdString(result.error().message)));
        return kExitFailed;
    }

    QJsonArray slotArray;
    for (const ExportedSlot& slot : result->description.exportedSlots) {
        slotArray.append(QJsonObject{{QStringLiteral("slot"), slot.slot},
                                     {QStringLiteral("name"), QString::fromStdString(slot.name)},
                                     {QStringLiteral("application"), QString::fromStdString(slot.applicationId)},
                                     {QStringLiteral("saves"), qint64(slot.saves.size())}});
    }
    QJsonArray left;
    for (const Problem& problem : result->left)
        left.append(QJsonObject{{QStringLiteral("path"), QString::fromStdString(problem.path)},
                                {QStringLiteral("reason"), QString::fromStdString(problem.reason)}});
    if (invocation.json) {
        printJson({{QStringLiteral("command"), QStringLiteral("export")},
                   {QStringLiteral("file"), QFile::decodeName(request.archivePath.c_str())},
                   {QStringLiteral("ok"), true},
                   {QStringLiteral("slots"), slotArray},
                   {QStringLiteral("entries"), qint64(result->entries)},
                   {QStringLiteral("bytes"), qint64(result->bytes)},
                   {QStringLiteral("left"), left}});
        return kExitOk;
    }
    for (const std::string& name : result->unsaved)
        printLine(QCoreApplication::translate("CommandLine", "%1 has no save yet: only its list of items is exported.")
                      .arg(QString::fromStdString(name)));
    for (const Problem& problem : result->left)
        printLine(QCoreApplication::translate("CommandLine", "left out      %1: %2")
                      .arg(QString::fromStdString(problem.path), QString::fromStdString(problem.reason)));
    const int count = int(result->description.exportedSlots.size());
    const QString size = sizeText(result->bytes);
    const QString file = QFile::decodeName(request.archivePath.c_str());
    printLine(count == 1
                  ? QCoreApplication::translate("CommandLine", "Exported 1 slot, with %1 of saved files, to %2.")
                        .arg(size, file)
                  : QCoreApplication::translate("CommandLine", "Exported %n slots, with %1 of saved files, to %2.",
                                                nullptr, count)
                        .arg(size, file));
    return kExitOk;
}

}  // namespace tolva::cli
