// list, status, history and verify: they read, and change nothing.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

#include "core/app/reason_text.h"
#include "core/backup/compare/compare.h"
#include "core/backup/verify.h"
#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "cli/commands.h"
#include "cli/slot_argument.h"
#include "cli/terminal.h"
#include "cli/words.h"

namespace tolva::cli {
namespace {

// Each path with the difference found in it, where one was told.
QJsonArray pathsWithDifferences(const std::vector<std::string>& paths, const std::vector<std::string>& differences)
{
    // Paths and differences are paired by index. A path past the end of differences gets an empty
    // difference, and extra differences are ignored.
    QJsonArray array;
    for (std::size_t i = 0; i < paths.size(); ++i)
        array.append(QJsonObject{{QStringLiteral("path"), decoded(paths[i])},
                                 {QStringLiteral("difference"),
                                  i < differences.size() ? QString::fromStdString(differences[i]) : QString()}});
    return array;
}

// The application's name, or null for an unassigned slot.
QJsonValue applicationJson(const std::string& key)
{
    return isAssigned(key) ? QJsonValue(QString::fromStdString(applicationName(key))) : QJsonValue();
}

// The text counterpart of applicationJson, where "-" stands in a table cell for an unassigned
// slot.
QString applicationText(const std::string& key)
{
    return isAssigned(key) ? QString::fromStdString(applicationName(key)) : QStringLiteral("-");
}

// one and many are untranslated source texts marked with QT_TRANSLATE_NOOP and translated here.
// many takes the count at %1, for example counted(3, ...) gives "3 items".
QString counted(std::size_t count, const char* one, const char* many)
{
    return count == 1 ? translated(one) : translated(many).arg(count);
}

// "    damaged   /home/u/.config/app.conf (why)": an entry under its slot or
// save, its word in a column of `width`.
QString entryLine(const QString& word, int width, const std::string& path, const QString& why = {})
{
    // A negative field width left-aligns the word and pads it with spaces. For example, "damaged"
    // at width 10 becomes "damaged   " so the paths line up. A longer word is not cut and pushes
    // its path right.
    QString line = QStringLiteral("    %1  %2").arg(word, -width).arg(decoded(path));
    if (!why.isEmpty())
        line += QStringLiteral(" (") + why + QLatin1Char(')');
    return line;
}

QJsonValue dateJson(const std::vector<DatedSave>& saves)
{
    // This is the first save's date, or null when the slot has none. showHistory prints the same
    // list under a newest-first heading, so the first entry is the latest.
    return saves.empty() ? QJsonValue() : QJsonValue(jsonDate(saves.front()));
}

// The slot's name as the window shows it; the store's own default word is
// shown in the user's language. Only shown: the name file is left as it is.
QString shownName(const SlotStore& store, int slot)
{
    // When shownSlotName yields nothing, the slot is shown as the translated word "Unassigned".
    const std::string shown = shownSlotName(store.slotName(slot), store.slotKey(slot));
    return shown.empty() ? QCoreApplication::translate("CommandLine", "Unassigned") : QString::fromStdString(shown);
}

// The name for scripts: the shown one, or the stored default word.
QString shownNameJson(const SlotStore& store, int slot)
{
    // Unlike shownName, this falls back to the stored name untranslated, so scripts get the same
    // text in every language.
    const std::string shown = shownSlotName(store.slotName(slot), store.slotKey(slot));
    return QString::fromStdString(shown.empty() ? store.slotName(slot) : shown);
}

// The rows as aligned columns, numbers to the right.
QStringList columns(const QList<QStringList>& rows, const std::vector<bool>& rightAligned)
{
    // Each column is as wide as its widest cell, the header row included. Cells beyond the number
    // of rightAligned flags are dropped. For example, widths 2 and 4 turn the row {"3", "Mail"}
    // into " 3  Mail".
    std::vector<qsizetype> widths(rightAligned.size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size() && i < qsizetype(widths.size()); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (qsizetype i = 0; i < row.size() && i < qsizetype(widths.size()); ++i) {
            // Last refers to the row's own length, so a short row (a two-cell row in showStatus)
            // also ends without trailing padding.
            const bool last = i + 1 == row.size();
            // A right-aligned cell is always padded, even in the last column. Any other last cell
            // is left as it is, so lines carry no trailing spaces.
            cells << (rightAligned[i] ? row[i].rightJustified(widths[i])
                      : last          ? row[i]
                                      : row[i].leftJustified(widths[i]));
        }
        lines << cells.join(QStringLiteral("  "));
    }
    return lines;
}

}  // namespace

void printJson(const QJsonObject& document)
{
    // The trimming removes the newline that QJsonDocument's indented output ends with.
    printLine(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)).trimmed());
}

// Lists every slot from 1 to kSlotCount, assigned or not, building the JSON array and the table
// rows in the same pass. Only one of them is printed.
int listSlots(const Session& session)
{
    QJsonArray slotArray;
    // The header is the first row, so its words also set the column widths.
    QList<QStringList> rows{
        {QCoreApplication::translate("CommandLine", "Slot"), QCoreApplication::translate("CommandLine", "Name"),
         QCoreApplication::translate("CommandLine", "Application"), QCoreApplication::translate("CommandLine", "Items"),
         QCoreApplication::translate("CommandLine", "Last save")}};
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& key = session.store.slotKey(slot);
        // The slot's item list is read from the store's preferences under the slot's key.
        const StringList& items = preferenceList(session.store.data(), key);
        const std::vector<DatedSave> saves = datedSaves(session.dataFolder, key);
        QJsonArray itemArray;
        for (const std::string& item : items)
            itemArray.append(decoded(item));
        slotArray.append(QJsonObject{
            {QStringLiteral("slot"), slot},
            {QStringLiteral("name"), shownNameJson(session.store, slot)},
            {QStringLiteral("storedName"), QString::fromStdString(session.store.slotName(slot))},
            {QStringLiteral("application"), applicationJson(key)},
            {QStringLiteral("key"), QString::fromStdString(key)},
            {QStringLiteral("items"), itemArray},
            {QStringLiteral("lastSave"), dateJson(saves)},
        });
        rows << QStringList{QString::number(slot), shownName(session.store, slot), applicationText(key),
                            QString::number(items.size()), saves.empty() ? QStringLiteral("-") : saves.front().date};
    }
    if (session.invocation.json)
        printJson({{QStringLiteral("dataFolder"), decoded(session.dataFolder)}, {QStringLiteral("slots"), slotArray}});
    else
        printLine(columns(rows, {true, false, false, true, false}).join(QLatin1Char('\n')));
    return kExitOk;
}

namespace {

// These are fixed English keys for JSON; kindWords gives the translated words for text. Both
// return an empty string for a value outside the three cases.
QString kindKey(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added: return QStringLiteral("added");
    case ChangeKind::Removed: return QStringLiteral("removed");
    case ChangeKind::Changed: return QStringLiteral("changed");
    }
    return {};
}

QString kindWords(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added: return QCoreApplication::translate("CommandLine", "added");
    case ChangeKind::Removed: return QCoreApplication::translate("CommandLine", "removed");
    case ChangeKind::Changed: return QCoreApplication::translate("CommandLine", "changed");
    }
    return {};
}

// "Browser (Safari)", or "Safari" alone where the name is the application's.
QString nameWithApplication(const SlotStore& store, int slot)
{
    // The comparison ignores case, so a slot named "safari" for Safari shows just "safari" and not
    // "safari (Safari)".
    const QString name = shownName(store, slot);
    const QString application = applicationText(store.slotKey(slot));
    return name.compare(application, Qt::CaseInsensitive) == 0 ? name
                                                               : QStringLiteral("%1 (%2)").arg(name, application);
}

// "saved 2026-12-13T04:30:00, 2 files changed since"
QString statusText(const SlotStatus& status)
{
    // A slot never saved gets only this text. Otherwise a save time of zero shows as "?".
    if (!status.saved)
        return QCoreApplication::translate("CommandLine", "never saved");
    QString text = QCoreApplication::translate("CommandLine", "saved %1")
                       .arg(status.saveTime ? dateText(status.saveTime) : QStringLiteral("?"));
    // A count of changed files takes precedence over item counts, and "unchanged since" appears
    // only when both are zero. Unreadable entries are appended in either case.
    if (status.changedFiles > 0)
        text += QStringLiteral(", ")
                + counted(status.changedFiles, QT_TRANSLATE_NOOP("CommandLine", "1 file changed since"),
                          QT_TRANSLATE_NOOP("CommandLine", "%1 files changed since"));
    else if (const std::size_t items = status.added + status.removed + status.changed)
        text += QStringLiteral(", ")
                + counted(items, QT_TRANSLATE_NOOP("CommandLine", "1 item changed since"),
                          QT_TRANSLATE_NOOP("CommandLine", "%1 items changed since"));
    else
        text += QStringLiteral(", ") + QCoreApplication::translate("CommandLine", "unchanged since");
    if (status.unreadable > 0)
        text += QStringLiteral(", ")
                + counted(status.unreadable, QT_TRANSLATE_NOOP("CommandLine", "1 entry could not be read"),
                          QT_TRANSLATE_NOOP("CommandLine", "%1 entries could not be read"));
    return text;
}

}  // namespace

// With an operand it shows that one slot, even if unassigned, and its differences. Without one it
// shows every assigned slot, with no details. Differences alone never fail the command; any entry
// the comparison could not read makes both "ok" and the exit code report failure.
int showStatus(const Session& session)
{
    std::vector<int> shown;
    const bool one = !session.invocation.operands.isEmpty();
    if (one) {
        const SlotChoice choice = chooseSlot(session.store, session.invocation.operands.constFirst());
        if (!choice.error.isEmpty())
            return usageError(session, choice.error);
        shown.push_back(choice.slot);
    } else {
        for (int slot = 1; slot <= kSlotCount; ++slot)
            if (isAssigned(session.store.slotKey(slot)))
                shown.push_back(slot);
    }
    QJsonArray slotArray;
    QList<QStringList> rows;
    QStringList details;  // one slot's differences
    bool allRead = true;
    for (const int slot : shown) {
        const SlotContext context = session.store.contextOf(slot);
        // An unassigned slot is not compared; an empty Comparison stands for it, so it reports as
        // never saved with no differences.
        const Comparison comparison = isAssigned(context.slotKey) ? compareWithSave(context, CompareDepth::Quick)
                                                                  : Comparison{};
        const SlotStatus status = statusOf(comparison);
        // allRead turns false at the first slot with problems and stays false for the slots after
        // it.
        allRead = allRead && comparison.problems.empty();
        QJsonArray differences;
        QStringList differenceLines;
        for (const Difference& difference : comparison.differences) {
            differences.append(QJsonObject{{QStringLiteral("path"), decoded(difference.path)},
                                           {QStringLiteral("kind"), kindKey(difference.kind)}});
            differenceLines << entryLine(kindWords(difference.kind), 8, difference.path);
        }
        QJsonArray problems;
        for (const Problem& problem : comparison.problems) {
            problems.append(QJsonObject{{QStringLiteral("path"), decoded(problem.path)},
                                        {QStringLiteral("reason"), QString::fromStdString(problem.reason)}});
            // Unread entries join the same detail lines as differences, under the word "unread",
            // with the reason text in brackets.
            differenceLines << entryLine(QCoreApplication::translate("CommandLine", "unread"), 8, problem.path,
                                         reasonText(problem.reason));
        }
        slotArray.append(QJsonObject{
            {QStringLiteral("slot"), slot},
            {QStringLiteral("name"), shownNameJson(session.store, slot)},
            {QStringLiteral("application"), applicationJson(context.slotKey)},
            {QStringLiteral("saved"), status.saved},
            {QStringLiteral("lastSave"),
             status.saved && status.saveTime ? QJsonValue(jsonDate(status.saveTime)) : QJsonValue()},
            {QStringLiteral("changedFiles"), qint64(status.changedFiles)},
            {QStringLiteral("added"), qint64(status.added)},
            {QStringLiteral("removed"), qint64(status.removed)},
            {QStringLiteral("changed"), qint64(status.changed)},
            {QStringLiteral("differences"), differences},
            {QStringLiteral("problems"), problems},
        });
        // An unassigned slot still gets its JSON object but only a short table row, and it never
        // provides detail lines.
        if (!isAssigned(context.slotKey)) {
            rows << QStringList{QString::number(slot), QCoreApplication::translate("CommandLine", "no application")};
            continue;
        }
        rows << QStringList{QString::number(slot), nameWithApplication(session.store, slot), statusText(status)};
        // Details are kept only when a single slot was asked for, so a full listing stays one row
        // per slot.
        if (one)
            details = differenceLines;
    }
    if (session.invocation.json)
        printJson({{QStringLiteral("ok"), allRead}, {QStringLiteral("slots"), slotArray}});
    else if (rows.isEmpty())
        printLine(QCoreApplication::translate("CommandLine", "No slot has an application yet."));
    else
        printLine((columns(rows, {true, false, false}) + details).join(QLatin1Char('\n')));
    return allRead ? kExitOk : kExitFailed;
}

// Shows one slot's saves; it needs an operand. It returns kExitOk even when some saves cannot be
// read, and reports each of those through its problem text.
int showHistory(const Session& session)
{
    const SlotChoice choice = chooseSlot(session.store, session.invocation.operands.constFirst());
    if (!choice.error.isEmpty())
        return usageError(session, choice.error);
    const std::string& key = session.store.slotKey(choice.slot);
    const std::vector<DatedSave> saves = datedSaves(session.dataFolder, key);
    QJsonArray saveArray;
    QStringList lines;
    for (const DatedSave& save : saves) {
        QJsonArray missing;
        // The date is followed by "latest" or blanks, padded to 8 so the summaries that follow
        // start in one column.
        QString line = QStringLiteral("%1  %2").arg(save.date).arg(
            save.entry.latest ? QCoreApplication::translate("CommandLine", "latest") : QString(), -8);
        // Without a summary the save could not be read, and the line ends with its problem instead
        // of counts.
        if (save.summary) {
            for (const std::string& item : save.summary->missingItems)
                missing.append(decoded(item));
            line += QStringLiteral("  ")
                    + counted(save.summary->itemsSaved, QT_TRANSLATE_NOOP("CommandLine", "1 item"),
                              QT_TRANSLATE_NOOP("CommandLine", "%1 items"))
                    + QStringLiteral(", ") + QLocale().formattedDataSize(qint64(save.summary->bytes));
            if (save.summary->beingChecked)
                line += QStringLiteral(" (") + QCoreApplication::translate("CommandLine", "being checked")
                        + QLatin1Char(')');
            if (!save.summary->missingItems.empty())
                line += QStringLiteral(" (")
                        + counted(save.summary->missingItems.size(),
                                  QT_TRANSLATE_NOOP("CommandLine", "1 listed item was not there"),
                                  QT_TRANSLATE_NOOP("CommandLine", "%1 listed items were not there"))
                        + QLatin1Char(')');
        } else {
            line += QStringLiteral("  ")
                    + QCoreApplication::translate("CommandLine", "cannot be read: %1")
                          .arg(QString::fromStdString(save.problem));
        }
        lines << line;
        // Items and bytes are null when the save has no summary, while "recorded" and
        // "beingChecked" are false.
        saveArray.append(QJsonObject{
            {QStringLiteral("date"), jsonDate(save)},
            {QStringLiteral("latest"), save.entry.latest},
            {QStringLiteral("items"), save.summary ? QJsonValue(qint64(save.summary->itemsSaved)) : QJsonValue()},
            {QStringLiteral("bytes"), save.summary ? QJsonValue(qint64(save.summary->bytes)) : QJsonValue()},
            {QStringLiteral("recorded"), save.summary && save.summary->recorded},
            {QStringLiteral("beingChecked"), save.summary && save.summary->beingChecked},
            {QStringLiteral("missingItems"), missing},
            {QStringLiteral("problem"),
             save.problem.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(save.problem))},
        });
    }
    if (session.invocation.json) {
        printJson({{QStringLiteral("slot"), choice.slot},
                   {QStringLiteral("application"), applicationJson(key)},
                   {QStringLiteral("saves"), saveArray}});
    } else if (saves.empty()) {
        printLine(QCoreApplication::translate("CommandLine", "Slot %1 (%2) has no save yet.")
                      .arg(QString::number(choice.slot), applicationText(key)));
    } else {
        printLine(QCoreApplication::translate("CommandLine", "Saves of slot %1 (%2), newest first:")
                      .arg(QString::number(choice.slot), applicationText(key)));
        printLine(lines.join(QLatin1Char('\n')));
    }
    return kExitOk;
}

namespace {

// Decodes each path for JSON, keeping their order.
QJsonArray pathArray(const std::vector<std::string>& paths)
{
    QJsonArray array;
    for (const std::string& path : paths)
        array.append(decoded(path));
    return array;
}

}  // namespace

// Verifies every save under the data folder, with a progress line limited to the inner block so it
// ends before any output. It counts all saves, the ones that are not intact, and the ones never
// recorded. Only saves that are not intact make the command fail.
int verifySaves(const Session& session)
{
    VerifyReport report;
    {
        ProgressLine progress(QCoreApplication::translate("CommandLine", "Verifying backups…"));
        report = verifyBackups(session.dataFolder, [&progress](std::uint64_t done, std::uint64_t total) {
            progress.fraction(done, total);
        });
    }
    QJsonArray saveArray;
    QStringList lines;
    std::size_t total = 0;
    std::size_t damaged = 0;
    std::size_t unrecorded = 0;
    for (const SlotCheck& slot : report.slotChecks) {
        // Two saves of the slot within one second are told apart by their milliseconds.
        QStringList seconds;
        // The seconds of all the slot's saves are gathered first, so each save can then be checked
        // against its siblings.
        for (const SaveCheck& save : slot.saves)
            seconds << dateText(save.save.time);
        for (const SaveCheck& save : slot.saves) {
            // For example, two saves at 04:30:00.120 and 04:30:00.870 share a second text, so
            // jsonDate is asked to keep their milliseconds and the two dates stay distinct.
            const bool sharesItsSecond = seconds.count(dateText(save.save.time)) > 1;
            ++total;
            // The bool adds 1 for a save that was never recorded and 0 otherwise.
            unrecorded += !save.recorded;
            const QJsonArray damagedArray = pathsWithDifferences(save.damaged, save.differences);
            const QJsonArray changedArray = pathsWithDifferences(save.metadataChanged, save.metadataDifferences);
            QJsonArray unreadable;
            for (const Problem& problem : save.unreadable)
                unreadable.append(QJsonObject{{QStringLiteral("path"), decoded(problem.path)},
                                              {QStringLiteral("reason"), QString::fromStdString(problem.reason)}});
            saveArray.append(QJsonObject{
                {QStringLiteral("slotFolder"), QString::fromStdString(slot.slotFolderName)},
                {QStringLiteral("date"), jsonDate(save.save.time, sharesItsSecond)},
                {QStringLiteral("latest"), save.save.latest},
                {QStringLiteral("recorded"), save.recorded},
                {QStringLiteral("intact"), save.intact()},
                {QStringLiteral("damaged"), damagedArray},
                {QStringLiteral("changed"), changedArray},
                {QStringLiteral("missing"), pathArray(save.missing)},
                {QStringLiteral("extra"), pathArray(save.extra)},
                {QStringLiteral("unreadable"), unreadable},
                {QStringLiteral("beingChecked"), pathArray(save.beingChecked)},
            });
            // Intact saves appear only in JSON; the text lists just the saves that need attention.
            if (save.intact())
                continue;
            ++damaged;
            lines << QStringLiteral("%1, %2").arg(QString::fromStdString(slot.slotFolderName),
                                                  dateText(save.save.time));
            // Damaged paths and changed metadata are paired with their difference texts by index;
            // a missing text leaves the brackets out.
            for (std::size_t i = 0; i < save.damaged.size(); ++i)
                lines << entryLine(QCoreApplication::translate("CommandLine", "damaged"), 10, save.damaged[i],
                                   i < save.differences.size() ? QString::fromStdString(save.differences[i])
                                                               : QString());
            for (std::size_t i = 0; i < save.metadataChanged.size(); ++i)
                lines << entryLine(QCoreApplication::translate("CommandLine", "changed"), 10, save.metadataChanged[i],
                                   i < save.metadataDifferences.size()
                                       ? QString::fromStdString(save.metadataDifferences[i])
                                       : QString());
            for (const std::string& path : save.missing)
                lines << entryLine(QCoreApplication::translate("CommandLine", "missing"), 10, path);
            for (const std::string& path : save.extra)
                lines << entryLine(QCoreApplication::translate("CommandLine", "extra"), 10, path);
            for (const Problem& problem : save.unreadable)
                lines << entryLine(QCoreApplication::translate("CommandLine", "unread"), 10, problem.path,
                                   reasonText(problem.reason));
            // One line, however many files: the check goes on as a whole (the
            // JSON document names them).
            if (!save.beingChecked.empty())
                lines << QStringLiteral("    %1  ").arg(QCoreApplication::translate("CommandLine", "checking"), -10)
                             + counted(save.beingChecked.size(),
                                       QT_TRANSLATE_NOOP("CommandLine",
                                                         "1 file not yet checked after the save; the next save, "
                                                         "restore or delete of the slot finishes the check"),
                                       QT_TRANSLATE_NOOP("CommandLine",
                                                         "%1 files not yet checked after the save; the next save, "
                                                         "restore or delete of the slot finishes the check"));
        }
    }
    if (session.invocation.json) {
        // The JSON "ok" follows the same rule as the exit code: true only when no save is damaged.
        printJson({{QStringLiteral("ok"), damaged == 0}, {QStringLiteral("saves"), saveArray}});
    } else {
        // The first matching case picks the summary. Intact saves are counted without the
        // unrecorded ones: with 3 saves and 1 unrecorded it reads "All 2 saves are intact". When
        // every save is unrecorded, no intact line is printed.
        if (total == 0)
            lines << QCoreApplication::translate("CommandLine", "There is no save to verify yet.");
        else if (damaged == 1)
            lines << QCoreApplication::translate("CommandLine", "1 of %1 saves is not intact.").arg(total);
        else if (damaged > 0)
            lines << QCoreApplication::translate("CommandLine", "%1 of %2 saves are not intact.")
                         .arg(QString::number(damaged), QString::number(total));
        else if (total > unrecorded)
            lines << counted(total - unrecorded, QT_TRANSLATE_NOOP("CommandLine", "The save is intact."),
                             QT_TRANSLATE_NOOP("CommandLine", "All %1 saves are intact."));
        // The note on unrecorded saves is added after any summary, even one that reports damage.
        if (unrecorded > 0)
            lines << counted(
                unrecorded,
                QT_TRANSLATE_NOOP("CommandLine",
                                  "1 older save was not checked: it was made before Tolva recorded what a save holds."),
                QT_TRANSLATE_NOOP(
                    "CommandLine",
                    "%1 older saves were not checked: they were made before Tolva recorded what a save holds."));
        printLine(lines.join(QLatin1Char('\n')));
    }
    return damaged == 0 ? kExitOk : kExitFailed;
}

}  // namespace tolva::cli
