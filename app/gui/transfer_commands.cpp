#include "gui/transfer_commands.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/base/log.h"
#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/transfer/sealed_stream.h"
#include "core/transfer/slot_export.h"
#include "gui/dialogs.h"

namespace tolva {
namespace {

QString suggestedPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString name = QStringLiteral("tolva-%1-%2.tar.zst")
                             .arg(QSysInfo::machineHostName(), QDate::currentDate().toString(Qt::ISODate));
    return QDir(folder).filePath(name);
}

}  // namespace

TransferCommands::TransferCommands(SlotStore& store, Dialogs& dialogs, QObject* parent)
    : QObject(parent), store_(store), dialogs_(dialogs)
{
}

void TransferCommands::exportSlots()
{
    ExportQuestion question{{}, suggestedPath()};
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& key = store_.slotKey(slot);
        if (!isAssigned(key))
            continue;
        const std::string shown = shownSlotName(store_.slotName(slot), key);
        const int saves = int(listSaves(store_.installFolder(), slotBackupFolderName(key)).size());
        question.offers.push_back({slot, QString::fromStdString(shown.empty() ? store_.slotName(slot) : shown), saves});
    }
    if (question.offers.empty()) {
        dialogs_.tell(tr("Nothing to export"),
                      tr("No slot has an application yet. Give a slot its application in the Configure tab, "
                         "save it, then export it."));
        return;
    }
    const std::optional<ExportAnswer> answer = dialogs_.chooseExport(question);
    if (!answer)
        return;

    ExportRequest request;
    request.installFolder = store_.installFolder();
    request.archivePath = QFile::encodeName(QDir::cleanPath(answer->path)).toStdString();
    request.allSaves = answer->allSaves;
    if (answer->passphrase)
        request.passphrase = answer->passphrase->toStdString();
    std::vector<SlotContext> contexts;
    for (int slot : answer->chosenSlots) {
        contexts.push_back(store_.contextOf(slot));
        const SlotContext& context = contexts.back();
        request.homeFolder = context.homeFolder;
        const std::string shown = shownSlotName(store_.slotName(slot), context.slotKey);
        request.chosenSlots.push_back(
            {slot, context.slotKey, shown.empty() ? store_.slotName(slot) : shown, context.items});
    }
    std::optional<Result<ExportResult>> result;
    dialogs_.runWithDataProgress(tr("Exporting…"), [&](const DataProgressCallback& progress) {
        // A save still being checked is checked first, so the file carries whole records.
        for (const SlotContext& context : contexts) {
            Report settled;
            settleSlotForReading(context, settled);
        }
        request.progress = progress;
        result = tolva::exportSlots(request);
    });
    if (request.passphrase)
        wipeSecret(request.passphrase->data(), request.passphrase->size());
    const QString file = QFile::decodeName(request.archivePath.c_str());
    if (!*result) {
        logLine("Export not made: " + result->error().message);
        dialogs_.presentReport({tr("The slots could not be exported"), tr("Nothing was written to %1.").arg(file),
                                QString::fromStdString(result->error().message), Severity::Warning});
        return;
    }
    const ExportResult& made = **result;
    logLine("Exported " + std::to_string(made.description.exportedSlots.size()) + " slots to " + request.archivePath);
    QStringList details;
    for (const std::string& name : made.unsaved)
        details << tr("%1 has no save yet: only its list of items is exported.").arg(QString::fromStdString(name));
    for (const Problem& problem : made.left)
        details << tr("Left out: %1 (%2)")
                       .arg(QFile::decodeName(problem.path.c_str()), QString::fromStdString(problem.reason));
    const int count = int(made.description.exportedSlots.size());
    const QString size = QLocale().formattedDataSize(qint64(made.bytes));
    const QString summary =
        count == 1 ? tr("1 slot exported to %1, with %2 of saved files.").arg(file, size)
                   : tr("%n slots exported to %1, with %2 of saved files.", nullptr, count).arg(file, size);
    if (details.isEmpty())
        dialogs_.tell(tr("Slots exported"), summary);
    else
        dialogs_.showReport(tr("Slots exported"), summary, details.join(QLatin1Char('\n')));
}

}  // namespace tolva
