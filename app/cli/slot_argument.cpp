#include "cli/slot_argument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include "core/store/keys.h"
#include "core/store/slot_store.h"

namespace tolva::cli {

SlotChoice chooseSlot(const SlotStore& store, const QString& argument)
{
    SlotChoice choice;
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    if (number.match(argument).hasMatch()) {
        bool ok = false;
        choice.slot = argument.toInt(&ok);
        if (!ok || choice.slot < 1 || choice.slot > kSlotCount) {
            choice.slot = 0;
            choice.error = QCoreApplication::translate("CommandLine", "There is no slot %1: slots go from 1 to %2.")
                               .arg(argument)
                               .arg(kSlotCount);
        }
        return choice;
    }
    // Only assigned slots have an application to be named by.
    QStringList matches;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& key = store.slotKey(slot);
        if (isAssigned(key)
            && QString::fromStdString(applicationName(key)).compare(argument, Qt::CaseInsensitive) == 0) {
            matches << QString::number(slot);
            choice.slot = slot;
        }
    }
    if (matches.size() == 1)
        return choice;
    choice.slot = 0;
    if (matches.isEmpty())
        choice.error = QCoreApplication::translate("CommandLine",
            "No slot has an application named \"%1\"; \"tolva list\" shows "
            "the slots.")
                           .arg(argument);
    else
        choice.error = QCoreApplication::translate(
            "CommandLine", "\"%1\" is the application of slots %2: give the slot's number.")
                           .arg(argument, matches.join(QStringLiteral(", ")));
    return choice;
}

std::vector<DatedSave> datedSaves(const std::string& dataFolder, const std::string& slotKey)
{
    std::vector<DatedSave> saves;
    for (const HistoryEntry& entry : listSaves(dataFolder, slotBackupFolderName(slotKey))) {
        DatedSave save{entry, entry.time, {}, std::nullopt, {}};
        if (const Result<SaveSummary> summary = summarizeSave(entry)) {
            if (summary->time != 0)
                save.time = summary->time;
            save.summary = *summary;
        } else {
            save.problem = summary.error().message;
        }
        save.date = dateText(save.time);
        saves.push_back(std::move(save));
    }
    // Two saves within one second (a timer and a click) are told apart by
    // their milliseconds.
    QStringList seconds;
    for (const DatedSave& save : saves)
        seconds << save.date;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        if (seconds.count(seconds.at(qsizetype(i))) > 1)
            saves[i].date = QDateTime::fromMSecsSinceEpoch(saves[i].time, Qt::UTC)
                                .toLocalTime()
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    return saves;
}

QString dateText(std::int64_t time)
{
    return QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

SaveMatch chooseSave(const std::vector<DatedSave>& saves, const QString& date)
{
    SaveMatch match;
    QStringList dates;
    for (const DatedSave& save : saves) {
        const QString& text = save.date;
        if (!date.isEmpty() && text.startsWith(date)) {
            dates << text;
            match.save = &save;
        }
    }
    if (dates.size() == 1)
        return match;
    match.save = nullptr;
    if (dates.isEmpty())
        match.error = QCoreApplication::translate(
            "CommandLine", "No save is dated \"%1\"; \"tolva history SLOT\" shows the dates.")
                          .arg(date);
    else
        match.error = QCoreApplication::translate("CommandLine", "\"%1\" is the date of %2 saves: %3. Give more of it.")
                          .arg(date, QString::number(dates.size()), dates.join(QStringLiteral(", ")));
    return match;
}

}  // namespace tolva::cli
