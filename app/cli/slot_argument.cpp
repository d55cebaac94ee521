#include "cli/slot_argument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

#include "core/desktop/application_names.h"
#include "core/format/slot_keys.h"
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
    // A slot is named by its name as shown, or by its application's name
    // (only an assigned slot has one).
    QStringList matches;
    QStringList named;  // "3 (Browser)"
    bool allByApplication = true;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string& key = store.slotKey(slot);
        const QString shown = QString::fromStdString(shownSlotName(store.slotName(slot), key));
        const bool byName = !shown.isEmpty() && shown.compare(argument, Qt::CaseInsensitive) == 0;
        const bool byApplication =
            isAssigned(key) && QString::fromStdString(applicationName(key)).compare(argument, Qt::CaseInsensitive) == 0;
        if (!byName && !byApplication)
            continue;
        allByApplication = allByApplication && byApplication;
        matches << QString::number(slot);
        named << QStringLiteral("%1 (%2)").arg(QString::number(slot), shown);
        choice.slot = slot;
    }
    if (matches.size() == 1)
        return choice;
    choice.slot = 0;
    if (matches.isEmpty())
        choice.error =
            QCoreApplication::translate(
                "CommandLine",
                "No slot is called \"%1\" or has an application of that name; \"tolva list\" shows the slots.")
                .arg(argument);
    else if (allByApplication)
        choice.error =
            QCoreApplication::translate("CommandLine", "\"%1\" is the application of slots %2: give the slot's number.")
                .arg(argument, matches.join(QStringLiteral(", ")));
    else
        choice.error = QCoreApplication::translate("CommandLine", "\"%1\" names slots %2: give the slot's number.")
                           .arg(argument, named.join(QStringLiteral(", ")));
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

QString jsonDate(std::int64_t time, bool withMilliseconds)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toLocalTime();
    // A local time prints no offset, and Qt writes UTC's as "Z": the offset
    // is written here, "+00:00" included, so every date has the same form.
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(withMilliseconds ? Qt::ISODateWithMs : Qt::ISODate)
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString jsonDate(const DatedSave& save)
{
    return jsonDate(save.time, save.date.size() > QStringLiteral("yyyy-MM-ddTHH:mm:ss").size());
}

namespace {

// A date as the JSON gives it ("2026-12-13T10:25:00+01:00", or UTC's "Z")
// in the local form the history shows; any other text as it is.
QString localDateText(const QString& date)
{
    static const QRegularExpression zoned(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{3})?)(Z|[+-]\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch match = zoned.match(date);
    if (!match.hasMatch())
        return date;
    const QDateTime moment = QDateTime::fromString(date, Qt::ISODateWithMs);
    if (!moment.isValid())
        return date;
    const bool withMilliseconds = match.capturedLength(2) > 0;
    return moment.toLocalTime().toString(withMilliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                          : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace

SaveMatch chooseSave(const std::vector<DatedSave>& saves, const QString& given)
{
    SaveMatch match;
    const QString date = localDateText(given);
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
        match.error = QCoreApplication::translate("CommandLine",
                                                  "No save is dated \"%1\"; \"tolva history SLOT\" shows the dates.")
                          .arg(given);
    else
        match.error = QCoreApplication::translate("CommandLine", "\"%1\" is the date of %2 saves: %3. Give more of it.")
                          .arg(given, QString::number(dates.size()), dates.join(QStringLiteral(", ")));
    return match;
}

}  // namespace tolva::cli
