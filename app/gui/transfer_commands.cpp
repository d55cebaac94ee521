/*
 * Drives the export and import of slots between the slot store and archive files. It asks the user
 * through Dialogs and does the long work inside runWithDataProgress. Export offers each assigned
 * slot with its count of saves, settles saves still being checked, writes the chosen slots with
 * exportSlots, then reports what was made or left out. Import asks for a passphrase when the
 * file's head looks sealed, reads the export's description, plans where each exported slot lands,
 * and runs importArchive as a dry run to build the preview. Only after the user confirms does the
 * real import run; the plan is then applied to the store through the edit history, and finished is
 * emitted.
 */
#include "gui/transfer_commands.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/base/log.h"
#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/transfer/sealed_stream.h"
#include "core/transfer/slot_export.h"
#include "core/transfer/slot_import.h"
#include "gui/date_text.h"
#include "gui/dialogs.h"
#include "gui/edit_history.h"

namespace tolva {
namespace {

// Where exports go and are looked for first: the user's documents, else the home.
QString documentsFolder()
{
    // An empty location, or a folder that does not exist, falls back to the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return folder;
}

QString suggestedPath()
{
    // Named after the machine and today's date in ISO form, as in tolva-host-YYYY-MM-DD.tar.zst.
    const QString name = QStringLiteral("tolva-%1-%2.tar.zst")
                             .arg(QSysInfo::machineHostName(), QDate::currentDate().toString(Qt::ISODate));
    return QDir(documentsFolder()).filePath(name);
}

QString local(const std::string& path)
{
    // Paths from the core are local file-system bytes and are decoded with the file-name encoding;
    // text, below, is for words and reads them as UTF-8.
    return QFile::decodeName(path.c_str());
}

QString text(const std::string& words)
{
    return QString::fromStdString(words);
}

bool isSealedFile(const QString& path)
{
    // A file that cannot be opened counts as not sealed, so no passphrase is asked for it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most the first 64 bytes are read, fewer for a shorter file, and looksSealed decides from
    // them.
    const QByteArray head = file.read(64);
    return looksSealed(std::string_view(head.constData(), std::size_t(head.size())));
}

// The slots as the store holds them, for the plan.
std::array<SlotHere, kSlotCount> slotsHere(const SlotStore& store)
{
    // Slot n goes at index n - 1.
    std::array<SlotHere, kSlotCount> here;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        here[std::size_t(slot - 1)] = {store.slotKey(slot), store.slotName(slot), store.contextOf(slot).items};
    return here;
}

std::vector<std::pair<std::string, std::string>> installedHere(const std::vector<std::string>& localeKeys)
{
    std::vector<std::pair<std::string, std::string>> found;
    // Each installed application found in the application folders becomes an id and path pair,
    // which planImport matches exported applications against.
    for (const InstalledApplication& application : installedApplications(applicationFolders(), localeKeys))
        found.emplace_back(application.id, application.path);
    return found;
}

// A file each save of a slot holds is rewritten in each: it is named once.
QStringList eachOnce(const std::vector<std::string>& paths)
{
    // Keeps the order in which paths are first seen; a path held by three saves appears once.
    QStringList once;
    for (const std::string& path : paths)
        if (!once.contains(local(path)))
            once << local(path);
    return once;
}

QString landingText(const SlotImport& landing)
{
    // Slot 0 marks an exported slot the plan refused, with its reason in refusal.
    if (landing.slot == 0)
        return QCoreApplication::translate("tolva::TransferCommands", "Not imported: %1").arg(text(landing.refusal));
    // assigns tells whether the landing slot gets the exported application or holds it already.
    return landing.assigns
               ? QCoreApplication::translate("tolva::TransferCommands", "Slot %1, which gets the application")
                     .arg(landing.slot)
               : QCoreApplication::translate("tolva::TransferCommands", "Slot %1, which holds it already")
                     .arg(landing.slot);
}

QString shownTime(std::int64_t time)
{
    // Export times are milliseconds since the epoch.
    return shownDate(QDateTime::fromMSecsSinceEpoch(time));
}

// What the dry run found, as the preview shows it.
ImportPreview previewOf(const QString& file, const ExportDescription& description, const ImportPlan& plan,
                        const ImportReport& checked)
{
    // The count is of saves the dry run would import; the empty members are filled below.
    ImportPreview preview{file,
                          text(description.machine),
                          text(description.user),
                          local(description.home),
                          shownTime(description.time),
                          {},
                          int(checked.saves.size()),
                          {},
                          {}};
    const QLocale locale;
    for (const SlotImport& landing : plan.landings) {
        // Each landing points at its exported slot. The row shows the slot's name, its
        // application, its count of saves and where it lands.
        const ExportedSlot& slot = *landing.exported;
        ImportPreviewSlot row{text(slot.name),
                              text(slot.applicationName),
                              int(slot.saves.size()),
                              {},
                              {},
                              landing.slot,
                              landingText(landing),
                              {}};
        // The front save is shown as the latest, with its time and size.
        if (!slot.saves.empty()) {
            row.latest = shownTime(slot.saves.front().time);
            row.size = locale.formattedDataSize(qint64(slot.saves.front().bytes));
        }
        for (const ImportedItem& item : landing.items)
            row.items.push_back({text(item.exported), local(item.here), item.outsideHome, text(item.refusal)});
        preview.exportedSlots.push_back(std::move(row));
    }
    // A file rewritten in several saves is listed once.
    preview.rewritten = eachOnce(checked.rewritten);
    // The refused lines gather three kinds: saves refused, items left out, and saves already here.
    for (const Problem& problem : checked.refusedSaves)
        preview.refused << QCoreApplication::translate("tolva::TransferCommands", "Not imported: %1 (%2)")
                               .arg(text(problem.path), text(problem.reason));
    for (const Problem& problem : checked.leftOut)
        preview.refused << QCoreApplication::translate("tolva::TransferCommands", "Left out: %1 (%2)")
                               .arg(local(problem.path), text(problem.reason));
    for (const std::string& save : checked.alreadyHere)
        preview.refused << QCoreApplication::translate("tolva::TransferCommands", "Here already: %1").arg(text(save));
    return preview;
}

// Why nothing was imported: a wrong passphrase in words the user acts on,
// anything else as the core says it.
ReportNotice notImported(const QString& file, const Error& error)
{
    // Only a wrong passphrase gets its own words; in both cases the core's message is kept as the
    // details.
    if (error.code == kSealedWrongPassphrase)
        return {QCoreApplication::translate("tolva::TransferCommands", "Nothing was imported"),
                QCoreApplication::translate(
                    "tolva::TransferCommands",
                    "The passphrase is not the one %1 was encrypted with. Nothing was changed; try again with "
                    "the right one.")
                    .arg(file),
                text(error.message), Severity::Warning};
    return {QCoreApplication::translate("tolva::TransferCommands", "Nothing was imported"),
            QCoreApplication::translate("tolva::TransferCommands", "%1 could not be imported. Nothing was changed.")
                .arg(file),
            text(error.message), Severity::Warning};
}

}  // namespace

TransferCommands::TransferCommands(SlotStore& store, Dialogs& dialogs, EditHistory& edits, QObject* parent)
    : QObject(parent), store_(store), dialogs_(dialogs), edits_(edits)
{
}

void TransferCommands::exportSlots()
{
    // The path starts as the suggested file in the documents folder.
    ExportQuestion question{{}, suggestedPath()};
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& key = store_.slotKey(slot);
        // Slots with no application are not offered.
        if (!isAssigned(key))
            continue;
        // The shown name is used, or the stored name when the shown name is empty.
        const std::string shown = shownSlotName(store_.slotName(slot), key);
        // The count of saves in the slot's backup folder, shown with the offer.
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
    // cleanPath removes doubled separators and dot parts before the path is encoded to local
    // bytes.
    request.archivePath = QFile::encodeName(QDir::cleanPath(answer->path)).toStdString();
    request.allSaves = answer->allSaves;
    if (answer->passphrase)
        request.passphrase = answer->passphrase->toStdString();
    std::vector<SlotContext> contexts;
    for (int slot : answer->chosenSlots) {
        contexts.push_back(store_.contextOf(slot));
        const SlotContext& context = contexts.back();
        // Every chosen slot sets homeFolder, so the last one's value stands; contexts keeps each
        // slot for the settling below.
        request.homeFolder = context.homeFolder;
        request.chosenSlots.push_back(slotToExport(store_, slot));
    }
    // Set by the work done under the progress dialog and read after it.
    std::optional<Result<ExportResult>> result;
    std::vector<std::string> settling;  // what the check of a save still being checked could not do
    dialogs_.runWithDataProgress(tr("Exporting…"), [&](const DataProgressCallback& progress) {
        // A save still being checked is checked first, so the file carries whole records.
        for (const SlotContext& context : contexts) {
            Report settled;
            // What the settling could not clear is collected and listed among the details after
            // the export.
            settleSlotForReading(context, settled);
            settling.insert(settling.end(), settled.cleanup.begin(), settled.cleanup.end());
        }
        request.progress = progress;
        result = tolva::exportSlots(request);
    });
    // The request's copy of the passphrase is overwritten once the export is over, whatever its
    // result.
    if (request.passphrase)
        wipeSecret(request.passphrase->data(), request.passphrase->size());
    const QString file = QFile::decodeName(request.archivePath.c_str());
    // A failed export is logged and reported, and nothing else happens.
    if (!*result) {
        logLine("Export not made: " + result->error().message);
        dialogs_.presentReport({tr("The slots could not be exported"), tr("Nothing was written to %1.").arg(file),
                                QString::fromStdString(result->error().message), Severity::Warning});
        return;
    }
    // made holds what was written, the slots that had no save, and the items left out.
    const ExportResult& made = **result;
    logLine("Exported " + std::to_string(made.description.exportedSlots.size()) + " slots to " + request.archivePath);
    QStringList details;
    for (const std::string& line : settling)
        details << QString::fromStdString(line);
    for (const std::string& name : made.unsaved)
        details << tr("%1 has no save yet: only its list of items is exported.").arg(QString::fromStdString(name));
    for (const Problem& problem : made.left)
        details << tr("Left out: %1 (%2)")
                       .arg(QFile::decodeName(problem.path.c_str()), QString::fromStdString(problem.reason));
    const int count = int(made.description.exportedSlots.size());
    const QString size = QLocale().formattedDataSize(qint64(made.bytes));
    // One slot gets its own sentence; other counts use the %n plural form.
    const QString summary =
        count == 1 ? tr("1 slot exported to %1, with %2 of saved files.").arg(file, size)
                   : tr("%n slots exported to %1, with %2 of saved files.", nullptr, count).arg(file, size);
    // With nothing to add, a plain message is shown; otherwise a report with one detail per line.
    if (details.isEmpty())
        dialogs_.tell(tr("Slots exported"), summary);
    else
        dialogs_.showReport(tr("Slots exported"), summary, details.join(QLatin1Char('\n')));
}

void TransferCommands::importSlots()
{
    const FileChoice choice{tr("Import Slots"),
                            documentsFolder(),
                            false,
                            false,
                            false,
                            QStringList{tr("Exports (*.tar.zst *.tar.zst.enc)"), tr("All files (*)")}};
    const std::optional<QStringList> chosen = dialogs_.chooseFiles(choice);
    // A cancelled or empty choice ends here; only the first file chosen is imported.
    if (!chosen || chosen->isEmpty())
        return;
    // Made absolute and cleaned, so the file is named the same way in every message.
    const QString file = QDir::cleanPath(QFileInfo(chosen->front()).absoluteFilePath());

    ImportRequest request;
    request.installFolder = store_.installFolder();
    request.archivePath = QFile::encodeName(file).toStdString();
    // Wiped however this returns.
    struct Wipe {
        // Holds a reference to the request's passphrase, so a passphrase set below is wiped on
        // every return.
        std::optional<std::string>& secret;
        ~Wipe()
        {
            if (secret)
                wipeSecret(secret->data(), secret->size());
        }
    } wipe{request.passphrase};
    // A sealed file needs its passphrase before anything in it can be read; declining the question
    // ends the import.
    if (isSealedFile(file)) {
        std::optional<QByteArray> typed =
            dialogs_.askPassphrase(tr("Encrypted Export"),
                                   tr("%1 is encrypted. Its passphrase:").arg(QFileInfo(file).fileName()));
        if (!typed)
            return;
        request.passphrase = typed->toStdString();
        // The typed bytes are wiped as soon as they are copied; the request's copy is left to
        // wipe.
        wipeSecret(typed->data(), std::size_t(typed->size()));
    }

    // The file is read and checked whole before the preview: what it shows
    // is what Import does.
    const std::array<SlotHere, kSlotCount> here = slotsHere(store_);
    // The home folder for the plan is taken from slot 1's context.
    const std::string home = store_.contextOf(1).homeFolder;
    const std::vector<std::string> localeKeys = desktopLocaleKeys(messagesLocaleName());
    std::optional<Result<ExportDescription>> description;
    std::optional<Result<ImportReport>> checked;
    dialogs_.runWithDataProgress(tr("Checking the file…"), [&](const DataProgressCallback& progress) {
        // If the description cannot be read, the dry run is skipped and checked stays unset. The
        // test after the run never looks at checked then, because the description's failure is
        // tested first.
        description = readExportDescription(request.archivePath, request.passphrase);
        if (!*description)
            return;
        // The plan is kept in the request, so the real import lands slots exactly where the
        // preview showed.
        request.plan = planImport(**description, here, home, installedHere(localeKeys));
        // A dry run first; after confirmation the same request runs again for real.
        request.dryRun = true;
        request.progress = progress;
        checked = importArchive(request);
    });
    if (!*description || !*checked) {
        // The description's error is used when reading it failed; otherwise the dry run's.
        const Error& error = !*description ? description->error() : (*checked).error();
        logLine("Import not made: " + error.message);
        dialogs_.presentReport(notImported(file, error));
        return;
    }
    // Without a save to make, the preview offers no Import.
    if (!dialogs_.confirmImport(previewOf(file, **description, request.plan, **checked)) || (*checked)->saves.empty())
        return;

    std::optional<Result<ImportReport>> done;
    dialogs_.runWithDataProgress(tr("Importing…"), [&](const DataProgressCallback& progress) {
        // Same request and plan as the dry run, now made for real.
        request.dryRun = false;
        request.progress = progress;
        done = importArchive(request);
    });
    if (!*done) {
        // Saves made whole before the failure may stay in the histories; the slots are as they were.
        logLine("Import stopped: " + done->error().message);
        dialogs_.presentReport(
            {tr("The import stopped"),
             tr("The import of %1 stopped before it was done. The slots were not changed.").arg(file),
             QString::fromStdString(done->error().message), Severity::Warning});
        // finished is emitted even here, since saves completed before the failure may remain in
        // the histories.
        emit finished();
        return;
    }
    const ImportReport& report = **done;
    // Landings at slot 0 were refused and are not counted.
    int landed = 0;
    for (const SlotImport& landing : request.plan.landings)
        landed += landing.slot != 0 ? 1 : 0;
    // The plan is applied to the store through edits_.change, under a name that counts the slots
    // that landed.
    edits_.change(landed == 1 ? tr("Import of 1 Slot") : tr("Import of %n Slots", nullptr, landed),
                  [&] { applyToStore(request.plan, store_); });
    logLine("Imported " + std::to_string(report.saves.size()) + " saves from " + request.archivePath);
    // finished is emitted before the summary is shown.
    emit finished();

    const int saves = int(report.saves.size());
    const QString summary =
        saves == 1 ? tr("1 save imported. Restore its slot to put its settings in place; Edit › Undo can take "
                        "that back.")
                   : tr("%n saves imported. Restore a slot to put its settings in place; Edit › Undo can take "
                        "that back.",
                        nullptr, saves);
    QStringList details;
    for (const Problem& problem : report.refusedSaves)
        details << tr("Not imported: %1 (%2)").arg(text(problem.path), text(problem.reason));
    for (const Problem& problem : report.leftOut)
        details << tr("Left out: %1 (%2)").arg(local(problem.path), text(problem.reason));
    for (const QString& path : eachOnce(report.rewritten))
        details << tr("Rewritten: %1 (the old home's path made this one's)").arg(path);
    // The report is a warning only when some save was refused; left-out items and rewritten paths
    // alone keep it informational.
    if (details.isEmpty())
        dialogs_.tell(tr("Saves imported"), summary);
    else
        dialogs_.presentReport({tr("Saves imported"), summary, details.join(QLatin1Char('\n')),
                                report.refusedSaves.empty() ? Severity::Information : Severity::Warning});
}

}  // namespace tolva
