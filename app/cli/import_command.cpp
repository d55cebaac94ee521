// import: an export's slots shown where they land, then made saves of the
// slots here. No live item is touched: restoring is left to the user.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <array>

#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "core/transfer/sealed_stream.h"
#include "core/transfer/slot_import.h"
#include "cli/commands.h"
#include "cli/passphrase.h"
#include "cli/terminal.h"

namespace tolva::cli {
namespace {

// Turns a path held as bytes in the local file-name encoding into a QString, which is the reverse
// of localPath.
QString local(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

// Resolves the operand against the current directory, drops "." and ".." parts, and encodes the
// result back into file-name bytes, so every later step sees one absolute path.
std::string localPath(const QString& path)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString();
}

// Only the first 64 bytes (fewer for a short file) go to looksSealed. A file that cannot be opened
// counts as not sealed, so it reaches readExportDescription with no passphrase, and that call
// reports the error.
bool isSealedFile(const std::string& path)
{
    QFile file(local(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return looksSealed(std::string_view(head.constData(), std::size_t(head.size())));
}

// Lists each application found in the application folders as an (id, path) pair, read with the
// locale keys of the messages language; planImport uses the list to tell which exported
// applications exist here.
std::vector<std::pair<std::string, std::string>> installedHere()
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const InstalledApplication& application :
         installedApplications(applicationFolders(), desktopLocaleKeys(messagesLocaleName())))
        found.emplace_back(application.id, application.path);
    return found;
}

// Builds one landing's JSON. "from" is the slot number in the export and "slot" is the one here,
// where 0 marks a landing that is not imported. "refusal" keys appear only when a refusal was
// given. landing.exported is dereferenced, so every landing in the plan must point at its exported
// slot.
QJsonObject landingJson(const SlotImport& landing, const ExportDescription& description)
{
    QJsonArray items;
    for (const ImportedItem& item : landing.items) {
        QJsonObject one{{QStringLiteral("exported"), QString::fromStdString(item.exported)},
                        {QStringLiteral("here"), local(item.here)},
                        {QStringLiteral("outsideHome"), item.outsideHome}};
        if (!item.refusal.empty())
            one.insert(QStringLiteral("refusal"), QString::fromStdString(item.refusal));
        items.append(one);
    }
    QJsonArray saves;
    for (const ExportedSave& save : landing.exported->saves)
        saves.append(QJsonObject{{QStringLiteral("date"), QString::fromStdString(isoDate(save.time))},
                                 {QStringLiteral("latest"), save.latest},
                                 {QStringLiteral("bytes"), qint64(save.bytes)}});
    QJsonObject object{{QStringLiteral("from"), landing.exported->slot},
                       {QStringLiteral("name"), QString::fromStdString(landing.exported->name)},
                       {QStringLiteral("application"), QString::fromStdString(landing.exported->applicationId)},
                       {QStringLiteral("machine"), QString::fromStdString(description.machine)},
                       {QStringLiteral("slot"), landing.slot},
                       {QStringLiteral("assigns"), landing.assigns},
                       {QStringLiteral("installedHere"), landing.installedHere},
                       {QStringLiteral("items"), items},
                       {QStringLiteral("saves"), saves}};
    if (!landing.refusal.empty())
        object.insert(QStringLiteral("refusal"), QString::fromStdString(landing.refusal));
    return object;
}

// Prints the export's origin line, then one line per landing with its first listed save's size and
// where it goes, then one indented line per item.
void printPreview(const ImportPlan& plan, const ExportDescription& description)
{
    printLine(QCoreApplication::translate("CommandLine", "From %1 (user %2, home %3), exported %4:")
                  .arg(QString::fromStdString(description.machine), QString::fromStdString(description.user),
                       local(description.home), QString::fromStdString(isoDate(description.time))));
    for (const SlotImport& landing : plan.landings) {
        const ExportedSlot& slot = *landing.exported;
        // A slot exported with no save shows a size of 0 rather than reading past the empty list.
        std::uint64_t bytes = slot.saves.empty() ? 0 : slot.saves.front().bytes;
        // The singular wording is used only for exactly one save; zero and two or more both take
        // the %n plural form, for example "2 saves".
        const QString form = slot.saves.size() == 1
                                 ? QCoreApplication::translate("CommandLine", "  %1 (%2): 1 save, %3")
                                 : QCoreApplication::translate("CommandLine", "  %1 (%2): %n saves, %3", nullptr,
                                                               int(slot.saves.size()));
        QString line = form.arg(QString::fromStdString(slot.name), QString::fromStdString(slot.applicationName),
                                QLocale().formattedDataSize(qint64(bytes)));
        // Slot 0 means planImport found no place for this slot; otherwise assigns tells whether
        // the target slot still needs the application or already has it.
        if (landing.slot == 0)
            line += QStringLiteral(" — ")
                    + QCoreApplication::translate("CommandLine", "not imported: %1")
                          .arg(QString::fromStdString(landing.refusal));
        else if (landing.assigns)
            line +=
                QStringLiteral(" → ")
                + QCoreApplication::translate("CommandLine", "slot %1, which gets the application").arg(landing.slot);
        else
            line += QStringLiteral(" → ")
                    + QCoreApplication::translate("CommandLine", "slot %1, which holds it already").arg(landing.slot);
        printLine(line);
        // Refused items show only their reason. Items outside the home keep their exported path,
        // so only the path here is printed. All others show the exported path mapped to the local
        // one.
        for (const ImportedItem& item : landing.items) {
            if (!item.refusal.empty())
                printLine(QCoreApplication::translate("CommandLine", "      %1: left out, %2")
                              .arg(QString::fromStdString(item.exported), QString::fromStdString(item.refusal)));
            else if (item.outsideHome)
                printLine(QCoreApplication::translate("CommandLine", "      %1 (outside the home: the same path here)")
                              .arg(local(item.here)));
            else
                printLine(QStringLiteral("      %1 → %2").arg(QString::fromStdString(item.exported), local(item.here)));
        }
    }
}

// Returns nullopt for an unsealed file and leaves status alone. For a sealed file it returns the
// passphrase text. On any failure it sets status and returns an empty string, so callers must test
// status and not the optional. A passphrase file comes first; asking on the terminal happens only
// when canAsk allows it.
std::optional<std::string> passphraseFor(const Session& session, const std::string& file, int& status)
{
    if (!isSealedFile(file))
        return std::nullopt;
    const Invocation& invocation = session.invocation;
    std::optional<QByteArray> passphrase;
    if (!invocation.passphraseFile.isEmpty()) {
        Result<QByteArray> read = readPassphraseFile(invocation.passphraseFile);
        if (!read) {
            printError(QString::fromStdString(read.error().message));
            // A passphrase file that cannot be read fails the command; there is no fallback to
            // asking on the terminal.
            status = kExitFailed;
            return std::string();
        }
        passphrase = std::move(*read);
    } else if (!canAsk()) {
        status = usageError(session, QCoreApplication::translate(
                                         "CommandLine",
                                         "The file is encrypted: give --passphrase-file F when not on a terminal."));
        return std::string();
    } else {
        passphrase = readPassphraseFromTerminal(
            QCoreApplication::translate("CommandLine", "Passphrase of %1: ").arg(local(file)), false);
        // An empty optional from the terminal read means no passphrase was obtained, and it fails
        // the command like an unreadable file.
        if (!passphrase) {
            status = kExitFailed;
            return std::string();
        }
    }
    // The text is copied out before the QByteArray buffer is wiped. The returned copy is wiped by
    // importExport once both import runs are done.
    std::string text = passphrase->toStdString();
    wipeSecret(passphrase->data(), std::size_t(passphrase->size()));
    return text;
}

}  // namespace

// Reads the export's description, snapshots the twelve slots here, and plans where each exported
// slot lands. It then runs the archive import once as a dry check, shows the preview, and asks for
// confirmation. It runs the import for real and records the plan in the slot store, then reports
// in text or JSON. It needs at least one operand, the export file.
int importExport(const Session& session)
{
    const Invocation& invocation = session.invocation;
    const std::string file = localPath(invocation.operands.constFirst());
    int status = kExitOk;
    std::optional<std::string> passphrase = passphraseFor(session, file, status);
    // The status is checked first, because on failure the passphrase holds an empty string, not a
    // real passphrase.
    if (status != kExitOk)
        return status;
    const Result<ExportDescription> description = readExportDescription(file, passphrase);
    if (!description) {
        printError(QCoreApplication::translate("CommandLine", "Nothing was imported: %1")
                       .arg(QString::fromStdString(description.error().message)));
        return kExitFailed;
    }
    // Slot n is stored at index n - 1, so slots 1 to 12 fill indices 0 to 11.
    std::array<SlotHere, 12> here;
    for (int slot = 1; slot <= 12; ++slot)
        here[std::size_t(slot - 1)] = {session.store.slotKey(slot), session.store.slotName(slot),
                                       session.store.contextOf(slot).items};
    ImportRequest request;
    request.installFolder = session.dataFolder;
    request.archivePath = file;
    request.passphrase = passphrase;
    request.keepPaths = invocation.keepPaths;
    // The home folder to map exported home paths onto is taken from slot 1's context.
    request.plan = planImport(*description, here, session.store.contextOf(1).homeFolder, installedHere());

    // The preview: what the file holds and where each part lands, checked whole first.
    request.dryRun = true;
    // The lambda limits the progress line's lifetime to the check, so it is gone before any error
    // or preview line is printed. The progress callback captures it by reference and must not
    // outlive it.
    Result<ImportReport> checked = [&] {
        ProgressLine progress(QCoreApplication::translate("CommandLine", "Checking the file…"));
        request.progress = [&progress](std::uint64_t reached, std::uint64_t total) {
            progress.fraction(reached, total);
        };
        return importArchive(request);
    }();
    // A failed check stops before any prompt, so nothing is written when the file is damaged or
    // the passphrase is wrong.
    if (!checked) {
        printError(QCoreApplication::translate("CommandLine", "Nothing was imported: %1")
                       .arg(QString::fromStdString(checked.error().message)));
        return kExitFailed;
    }
    // The preview is printed in text mode only; JSON output instead carries the same landings in
    // its "slots" array at the end.
    if (!invocation.json)
        printPreview(request.plan, *description);
    // The report starts as the dry run's result, which is what is reported when nothing is
    // imported. It is replaced by the real run's report after an import.
    ImportReport report = *checked;
    QStringList problems;  // the store's files that could not be written
    bool imported = false;
    // The prompts are skipped in a dry run or when the check found no save to import. missingYes
    // and refusal return an exit code when the user has not agreed, and the command then stops.
    if (!invocation.dryRun && !report.saves.empty()) {
        if (const std::optional<int> no = missingYes(session))
            return *no;
        if (const std::optional<int> no =
                refusal(session,
                        QCoreApplication::translate(
                            "CommandLine", "Import these saves? No live file is changed: restore them afterwards."),
                        {}))
            return *no;
        // The same request, with the same plan, passphrase and path options, is run again with
        // writing on, and a fresh progress line replaces the one from the check.
        request.dryRun = false;
        Result<ImportReport> done = [&] {
            ProgressLine progress(QCoreApplication::translate("CommandLine", "Importing…"));
            request.progress = [&progress](std::uint64_t reached, std::uint64_t total) {
                progress.fraction(reached, total);
            };
            return importArchive(request);
        }();
        if (!done) {
            printError(QCoreApplication::translate("CommandLine", "Nothing was imported: %1")
                           .arg(QString::fromStdString(done.error().message)));
            return kExitFailed;
        }
        report = *done;
        imported = true;
        // The handler is connected before applyToStore so that every failed write of the store's
        // files during that call is collected and printed afterwards.
        QObject::connect(&session.store, &SlotStore::writeFailed,
                         [&problems](const QString& problem) { problems << problem; });
        applyToStore(request.plan, session.store);
        for (const QString& problem : problems)
            printError(
                QCoreApplication::translate("CommandLine", "The slots' list could not be written: %1").arg(problem));
    }
    if (passphrase)
        wipeSecret(passphrase->data(), passphrase->size());

    // The command succeeds only when no save was refused and every store write succeeded; items
    // left out do not count against it. For example, 3 saves imported with 1 refused ends in
    // kExitFailed.
    const bool whole = report.refusedSaves.empty() && problems.isEmpty();
    if (invocation.json) {
        QJsonArray landings, refused, left, rewritten;
        for (const SlotImport& landing : request.plan.landings)
            landings.append(landingJson(landing, *description));
        for (const Problem& problem : report.refusedSaves)
            refused.append(QJsonObject{{QStringLiteral("save"), QString::fromStdString(problem.path)},
                                       {QStringLiteral("reason"), QString::fromStdString(problem.reason)}});
        for (const Problem& problem : report.leftOut)
            left.append(QJsonObject{{QStringLiteral("path"), local(problem.path)},
                                    {QStringLiteral("reason"), QString::fromStdString(problem.reason)}});
        for (const std::string& path : report.rewritten)
            rewritten.append(local(path));
        QJsonArray alreadyHere;
        for (const std::string& save : report.alreadyHere)
            alreadyHere.append(QString::fromStdString(save));
        // "saves" counts the saves in the report: saves that were imported, or in a dry run those
        // that would be.
        printJson({{QStringLiteral("command"), QStringLiteral("import")},
                   {QStringLiteral("file"), local(file)},
                   {QStringLiteral("dryRun"), invocation.dryRun},
                   {QStringLiteral("imported"), imported},
                   {QStringLiteral("machine"), QString::fromStdString(description->machine)},
                   {QStringLiteral("home"), local(description->home)},
                   {QStringLiteral("slots"), landings},
                   {QStringLiteral("saves"), qint64(report.saves.size())},
                   {QStringLiteral("refusedSaves"), refused},
                   {QStringLiteral("leftOut"), left},
                   {QStringLiteral("rewritten"), rewritten},
                   {QStringLiteral("alreadyHere"), alreadyHere},
                   {QStringLiteral("ok"), whole}});
        return whole ? kExitOk : kExitFailed;
    }
    // Text output lists the rewritten files, the saves already here, the left-out items, and the
    // refused saves, each under a fixed-width word, before the closing line.
    for (const std::string& path : report.rewritten)
        printLine(QCoreApplication::translate("CommandLine", "rewritten     %1 (the old home's path made this one's)")
                      .arg(local(path)));
    for (const std::string& save : report.alreadyHere)
        printLine(QCoreApplication::translate("CommandLine", "here already  %1").arg(QString::fromStdString(save)));
    for (const Problem& problem : report.leftOut)
        printLine(QCoreApplication::translate("CommandLine", "left out      %1: %2")
                      .arg(local(problem.path), QString::fromStdString(problem.reason)));
    for (const Problem& problem : report.refusedSaves)
        printLine(QCoreApplication::translate("CommandLine", "not imported  %1: %2")
                      .arg(QString::fromStdString(problem.path), QString::fromStdString(problem.reason)));
    // The closing line depends on what happened: an import, a dry run, or neither. Neither happens
    // outside a dry run when the check found no save to import.
    if (imported)
        printLine(report.saves.size() == 1
                      ? QCoreApplication::translate(
                          "CommandLine",
                          "1 save imported. Restore its slot to put its settings in place; undo can take that back.")
                      : QCoreApplication::translate("CommandLine",
                                                    "%n saves imported. Restore a slot to put its settings in place; "
                                                    "undo can take that back.",
                                                    nullptr, int(report.saves.size())));
    else if (invocation.dryRun)
        printLine(report.saves.size() == 1
                      ? QCoreApplication::translate("CommandLine", "1 save would be imported; nothing was written.")
                      : QCoreApplication::translate("CommandLine", "%n saves would be imported; nothing was written.",
                                                    nullptr, int(report.saves.size())));
    else
        printLine(QCoreApplication::translate("CommandLine", "Nothing was imported."));
    return whole ? kExitOk : kExitFailed;
}

}  // namespace tolva::cli
