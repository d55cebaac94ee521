// assign, add, remove, rename and unassign: the changes the window's
// Configure tab and drawer make, through the same store and with the same
// checks, each written at once. The window keeps them for Edit › Undo; a
// command cannot, so those that lose more than they are told ask first (or
// need --yes): unassign, and assign over a list that holds items. add,
// remove and rename change only what they are given, and ask nothing.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QObject>

#include <algorithm>
#include <functional>
#include <string_view>

#include "core/app/data_folder.h"
#include "core/app/reason_text.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/places/safety.h"
#include "core/desktop/application_names.h"
#include "core/format/plist_file.h"
#include "core/format/slot_keys.h"
#include "core/fs/fileops.h"
#include "core/store/slot_store.h"
#include "core/store/storable_path.h"
#include "cli/application_argument.h"
#include "cli/commands.h"
#include "cli/slot_argument.h"
#include "cli/terminal.h"
#include "cli/words.h"

namespace tolva::cli {
namespace {

QJsonArray pathArray(const StringList& paths)
{
    QJsonArray array;
    for (const std::string& path : paths)
        array.append(decoded(path));
    return array;
}

// What the store could not write while `change` ran, one line per file.
QStringList writeProblems(SlotStore& store, const std::function<void()>& change)
{
    QStringList problems;
    const QMetaObject::Connection connection =
        QObject::connect(&store, &SlotStore::writeFailed, [&problems](const QString& problem) { problems << problem; });
    change();
    QObject::disconnect(connection);
    return problems;
}

// --json: the document with "ok" and "problems". Otherwise the lines once
// the change is written, or what kept it from being written. 0 when every
// part went through and was written.
int finishChange(const Session& session, QJsonObject document, const QStringList& lines, const QStringList& problems,
                 bool wentThrough = true)
{
    const bool ok = wentThrough && problems.isEmpty();
    if (session.invocation.json) {
        document.insert(QStringLiteral("ok"), ok);
        document.insert(QStringLiteral("problems"), QJsonArray::fromStringList(problems));
        printJson(document);
    } else if (problems.isEmpty()) {
        if (!lines.isEmpty())
            printLine(lines.join(QLatin1Char('\n')));
    } else {
        for (const QString& problem : problems)
            printError(QCoreApplication::translate("CommandLine", "The change could not be written: %1").arg(problem));
    }
    return ok ? kExitOk : kExitFailed;
}

// What became of one PATH given to add or remove.
struct PathOutcome {
    QString path;         // absolute, as the list keeps it
    const char* outcome;  // for --json: "added", "alreadyListed", "refused", "removed", "notListed"
    const char* word;     // the same for a person, translated when shown
    std::string code;     // a refusal's code for --json ("holdsHome"), else empty
    std::string reason;   // a refusal in English, for --json
    QString why;          // a refusal in the user's language
};

QJsonArray outcomesJson(const std::vector<PathOutcome>& outcomes)
{
    QJsonArray array;
    for (const PathOutcome& outcome : outcomes)
        array.append(QJsonObject{{QStringLiteral("path"), outcome.path},
                                 {QStringLiteral("outcome"), QLatin1String(outcome.outcome)},
                                 {QStringLiteral("code"), QString::fromStdString(outcome.code)},
                                 {QStringLiteral("reason"), QString::fromStdString(outcome.reason)}});
    return array;
}

// "added           /home/u/.vimrc", a refusal with its reason; then how
// many items the slot lists now.
QStringList outcomeLines(const std::vector<PathOutcome>& outcomes, int slot, const std::string& key, std::size_t listed)
{
    QStringList lines;
    for (const PathOutcome& outcome : outcomes) {
        QString line = QStringLiteral("%1  %2").arg(translated(outcome.word), -14).arg(outcome.path);
        if (!outcome.why.isEmpty())
            line += QStringLiteral(" (") + outcome.why + QLatin1Char(')');
        lines << line;
    }
    const QString application = QString::fromStdString(applicationNameOfKey(key));
    const QString number = QString::number(slot);
    if (listed == 0)
        lines << QCoreApplication::translate("CommandLine", "Slot %1 (%2) lists no item now.").arg(number, application);
    else if (listed == 1)
        lines << QCoreApplication::translate("CommandLine", "Slot %1 (%2) lists 1 item now.").arg(number, application);
    else
        lines << QCoreApplication::translate("CommandLine", "Slot %1 (%2) lists %3 items now.")
                     .arg(number, application, QString::number(listed));
    return lines;
}

// A refusal of add's own, before the engine's checks.
PathOutcome refused(const QString& path, const char* code, const char* words)
{
    return {path, "refused", QT_TRANSLATE_NOOP("CommandLine", "refused"), code, words, translated(words)};
}

PathOutcome refused(const QString& path, const Reason& reason)
{
    return {path,
            "refused",
            QT_TRANSLATE_NOOP("CommandLine", "refused"),
            reasonCodeName(reason.parts().front().code),
            reason.english(),
            reasonText(reason)};
}

// Whether the list holds the item, however its slashes are written: the
// store takes "/a//b/" for "/a/b".
bool lists(const StringList& list, const std::string& item)
{
    const std::string wanted = normalizedPath(item);
    return std::any_of(list.begin(), list.end(),
                       [&wanted](const std::string& listed) { return normalizedPath(listed) == wanted; });
}

// The slot a configuring command works on, or its usage error's status.
std::optional<int> chosenSlot(const Session& session, int& slot)
{
    const SlotChoice choice = chooseSlot(session.store, session.invocation.operands.constFirst());
    if (!choice.error.isEmpty())
        return usageError(session, choice.error);
    slot = choice.slot;
    return std::nullopt;
}

}  // namespace

int assignApplication(const Session& session)
{
    int slot = 0;
    if (const std::optional<int> status = chosenSlot(session, slot))
        return *status;
    const ApplicationArgument chosen = chooseApplication(session.invocation.operands.at(1));
    if (!chosen.error.isEmpty())
        return usageError(session, chosen.error);
    const std::string before = session.store.slotKey(slot);
    const std::string key = slotKeyFor(slot, chosen.path);
    // As in the window, the slot's list starts empty, the same application
    // chosen again included: a list that holds items is asked about.
    const StringList dropped = isAssigned(before) ? preferenceList(session.store.data(), before) : StringList{};
    const QString application = QString::fromStdString(applicationDisplayName(chosen.path));
    if (!dropped.empty()) {
        if (const std::optional<int> status = missingYes(session))
            return *status;
        const QString question =
            before == key
                ? QCoreApplication::translate("CommandLine",
                                              "Assign %1 to slot %2 again? Its list is emptied, as for a new "
                                              "application; its saves stay in the data folder.")
                      .arg(application, QString::number(slot))
                : QCoreApplication::translate("CommandLine", "Assign %1 to slot %2 in place of %3? The slot's list is "
                                                             "emptied; its saves stay in the data folder.")
                      .arg(application, QString::number(slot), QString::fromStdString(applicationNameOfKey(before)));
        if (const std::optional<int> status = refusal(session, question, {}))
            return *status;
    }
    const QStringList problems =
        writeProblems(session.store, [&] { session.store.assignApplication(slot, chosen.path); });
    return finishChange(
        session,
        {{QStringLiteral("command"), QStringLiteral("assign")},
         {QStringLiteral("slot"), slot},
         {QStringLiteral("application"), QString::fromStdString(applicationName(key))},
         {QStringLiteral("path"), decoded(chosen.path)},
         {QStringLiteral("previousApplication"),
          isAssigned(before) ? QJsonValue(QString::fromStdString(applicationName(before))) : QJsonValue()},
         {QStringLiteral("droppedItems"), pathArray(dropped)}},
        {QCoreApplication::translate("CommandLine",
                                     "Slot %1 has %2 now, with an empty list: add its settings files and folders "
                                     "with \"tolva add %1 PATH...\".")
             .arg(QString::number(slot), application)},
        problems);
}

int addItems(const Session& session)
{
    int slot = 0;
    if (const std::optional<int> status = chosenSlot(session, slot))
        return *status;
    const std::string key = session.store.slotKey(slot);
    if (!isAssigned(key))
        return noApplication(slot);
    StringList list = preferenceList(session.store.data(), key);
    const std::string home = homeDirectory();
    const std::string backupFolder = backupFolderPath(session.dataFolder);
    std::vector<PathOutcome> outcomes;
    bool added = false;
    for (const QString& argument : session.invocation.operands.mid(1)) {
        const QString path = absolutePath(argument);
        // What the window's file panel gives: a path whose name the store
        // can keep, of something there (a link itself, not followed).
        const std::optional<std::string> bytes = storablePath(path);
        if (!bytes) {
            outcomes.push_back(
                refused(path, "notStorable",
                        QT_TRANSLATE_NOOP("CommandLine", "its path holds characters that Tolva cannot store")));
        } else if (!pathExists(*bytes)) {
            outcomes.push_back(
                refused(path, "nothingThere", QT_TRANSLATE_NOOP("CommandLine", "there is nothing at this path")));
        } else if (const std::optional<Reason> unsafe = refusalOfItem(*bytes, home, backupFolder)) {
            // What a save would refuse is not listed to begin with.
            outcomes.push_back(refused(path, *unsafe));
        } else if (lists(list, *bytes)) {
            outcomes.push_back({path, "alreadyListed", QT_TRANSLATE_NOOP("CommandLine", "listed already"), {}, {}, {}});
        } else {
            list.push_back(*bytes);
            added = true;
            outcomes.push_back({path, "added", QT_TRANSLATE_NOOP("CommandLine", "added"), {}, {}, {}});
        }
    }
    QStringList problems;
    if (added)
        problems = writeProblems(session.store, [&] { session.store.setSlotList(slot, list); });
    const bool allTaken = std::none_of(outcomes.begin(), outcomes.end(), [](const PathOutcome& outcome) {
        return std::string_view(outcome.outcome) == "refused";
    });
    return finishChange(session,
                        {{QStringLiteral("command"), QStringLiteral("add")},
                         {QStringLiteral("slot"), slot},
                         {QStringLiteral("application"), QString::fromStdString(applicationName(key))},
                         {QStringLiteral("paths"), outcomesJson(outcomes)},
                         {QStringLiteral("items"), pathArray(list)}},
                        outcomeLines(outcomes, slot, key, list.size()), problems, allTaken);
}

int removeItems(const Session& session)
{
    int slot = 0;
    if (const std::optional<int> status = chosenSlot(session, slot))
        return *status;
    const std::string key = session.store.slotKey(slot);
    if (!isAssigned(key))
        return noApplication(slot);
    StringList list = preferenceList(session.store.data(), key);
    std::vector<PathOutcome> outcomes;
    bool removed = false;
    bool allListed = true;
    for (const QString& argument : session.invocation.operands.mid(1)) {
        const QString path = absolutePath(argument);
        const std::string wanted = normalizedPath(QFile::encodeName(path).toStdString());
        const std::string asGiven = QFile::encodeName(argument).toStdString();
        // An item as it is written in the list file is taken too, whatever
        // its form: that is how one written there by hand is taken off.
        const auto erased = std::erase_if(list, [&](const std::string& item) {
            return item == asGiven || normalizedPath(item) == wanted;
        });
        if (erased > 0) {
            removed = true;
            outcomes.push_back({path, "removed", QT_TRANSLATE_NOOP("CommandLine", "removed"), {}, {}, {}});
        } else {
            allListed = false;
            outcomes.push_back({path, "notListed", QT_TRANSLATE_NOOP("CommandLine", "not listed"), {}, {}, {}});
        }
    }
    QStringList problems;
    if (removed)
        problems = writeProblems(session.store, [&] { session.store.setSlotList(slot, list); });
    return finishChange(session,
                        {{QStringLiteral("command"), QStringLiteral("remove")},
                         {QStringLiteral("slot"), slot},
                         {QStringLiteral("application"), QString::fromStdString(applicationName(key))},
                         {QStringLiteral("paths"), outcomesJson(outcomes)},
                         {QStringLiteral("items"), pathArray(list)}},
                        outcomeLines(outcomes, slot, key, list.size()), problems, allListed);
}

int renameSlot(const Session& session)
{
    int slot = 0;
    if (const std::optional<int> status = chosenSlot(session, slot))
        return *status;
    const QString name = session.invocation.operands.at(1);
    const std::string bytes = name.toStdString();
    // The window's name field holds one line: neither a line end nor a tab
    // gets into it, though the name file could carry them.
    if (!isPlistText(bytes) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\t')))
        return usageError(session, QCoreApplication::translate("CommandLine",
                                                               "Slot names cannot hold control characters. The name "
                                                               "stays as it was."));
    // Bytes that are not text in the locale's encoding reach us as U+FFFD:
    // the name would not be the one given.
    if (name.contains(QChar::ReplacementCharacter))
        return usageError(session,
                          QCoreApplication::translate("CommandLine", "The name holds bytes that are not text in this "
                                                                     "system's encoding. The name stays as it was."));
    const std::string before = session.store.slotName(slot);
    const QStringList problems = writeProblems(session.store, [&] { session.store.renameSlot(slot, bytes); });
    // The store's default word gives way to the application's name, and on
    // a slot without one reads in the user's language, as in `list`.
    const std::string& key = session.store.slotKey(slot);
    const QString shown = bytes == kUnassigned && !isAssigned(key)
                              ? QCoreApplication::translate("CommandLine", "Unassigned")
                              : QString::fromStdString(shownSlotName(bytes, key));
    return finishChange(
        session,
        {{QStringLiteral("command"), QStringLiteral("rename")},
         {QStringLiteral("slot"), slot},
         {QStringLiteral("name"), name},
         {QStringLiteral("previousName"), QString::fromStdString(before)}},
        {QCoreApplication::translate("CommandLine", "Slot %1 is called \"%2\" now.").arg(QString::number(slot), shown)},
        problems);
}

int unassignSlot(const Session& session)
{
    if (const std::optional<int> status = missingYes(session))
        return *status;
    int slot = 0;
    if (const std::optional<int> status = chosenSlot(session, slot))
        return *status;
    const std::string key = session.store.slotKey(slot);
    if (!isAssigned(key)) {
        printError(QCoreApplication::translate("CommandLine", "Slot %1 has no application to take away.").arg(slot));
        return kExitUsage;
    }
    const QString question =
        QCoreApplication::translate(
            "CommandLine",
            "Take %1 away from slot %2? The slot's name goes back to the default; its saves stay in the data folder.")
            .arg(QString::fromStdString(applicationNameOfKey(key)), QString::number(slot));
    if (const std::optional<int> status = refusal(session, question, {}))
        return *status;
    const QStringList problems = writeProblems(session.store, [&] { session.store.unassignSlot(slot); });
    return finishChange(session,
                        {{QStringLiteral("command"), QStringLiteral("unassign")},
                         {QStringLiteral("slot"), slot},
                         {QStringLiteral("application"), QString::fromStdString(applicationName(key))}},
                        {QCoreApplication::translate(
                             "CommandLine", "Slot %1 has no application now; its saves stay in the data folder.")
                             .arg(slot)},
                        problems);
}

}  // namespace tolva::cli
