/*
 * Turns a slot's SlotStatus into three translated texts: a short phrase telling when it was saved
 * relative to a given moment, a phrase counting what changed since, and a longer description of
 * the date and the counts. All three return a fixed text for a slot never saved. Every string is
 * translated in the "tolva::SlotStatusText" context, and counted picks between a singular text and
 * a plural one with %n.
 */
#include "gui/slot_status_text.h"

#include <QCoreApplication>
#include <QLocale>

#include "gui/date_text.h"

namespace tolva {
namespace {

// "1 file", "2 files": `one` for a count of one, else `many` with its plural
// forms in the user's language; both marked for translation where written.
QString counted(qint64 count, const char* one, const char* many)
{
    // A count of one takes the singular text; any other count, 0 included, takes the plural text,
    // whose %n the translation fills with the count.
    return count == 1 ? QCoreApplication::translate("tolva::SlotStatusText", one)
                      : QCoreApplication::translate("tolva::SlotStatusText", many, nullptr, int(count));
}

QDateTime saveDate(const SlotStatus& status)
{
    // saveTime is in milliseconds since the epoch and is shown in local time.
    return QDateTime::fromMSecsSinceEpoch(status.saveTime).toLocalTime();
}

}  // namespace

QString savedText(const SlotStatus& status, const QDateTime& now)
{
    if (!status.saved)
        return QCoreApplication::translate("tolva::SlotStatusText", "Never saved");
    // Negative when the save is dated after `now`.
    const qint64 seconds = saveDate(status).secsTo(now);
    constexpr qint64 kMinute = 60;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    // A save dated ahead (a clock set back since) shows its date.
    if (seconds < -kMinute || seconds >= 30 * kDay)
        return QCoreApplication::translate("tolva::SlotStatusText", "Saved on %1")
            .arg(QLocale().toString(saveDate(status).date(), QLocale::ShortFormat));
    if (seconds < kMinute)
        return QCoreApplication::translate("tolva::SlotStatusText", "Saved just now");
    // Whole units, rounded down: 150 seconds reads as 2 minutes, 7,199 seconds as 1 hour.
    if (seconds < kHour)
        return counted(seconds / kMinute, QT_TRANSLATE_NOOP("tolva::SlotStatusText", "Saved 1 minute ago"),
                       QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "Saved %n minutes ago"));
    if (seconds < kDay)
        return counted(seconds / kHour, QT_TRANSLATE_NOOP("tolva::SlotStatusText", "Saved 1 hour ago"),
                       QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "Saved %n hours ago"));
    // The last range runs from 1 to 29 days, the 30th day and beyond having shown the date.
    return counted(seconds / kDay, QT_TRANSLATE_NOOP("tolva::SlotStatusText", "Saved 1 day ago"),
                   QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "Saved %n days ago"));
}

QString changesText(const SlotStatus& status)
{
    if (!status.saved)
        return {};
    // Changed files take precedence over the other counts.
    if (status.changedFiles > 0)
        return counted(qint64(status.changedFiles), QT_TRANSLATE_NOOP("tolva::SlotStatusText", "1 file changed since"),
                       QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "%n files changed since"));
    // Only folders or links differ.
    if (const std::size_t items = status.added + status.removed + status.changed)
        return counted(qint64(items), QT_TRANSLATE_NOOP("tolva::SlotStatusText", "1 item changed since"),
                       QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "%n items changed since"));
    return QCoreApplication::translate("tolva::SlotStatusText", "Unchanged since");
}

QString statusDetails(const SlotStatus& status)
{
    if (!status.saved)
        return QCoreApplication::translate("tolva::SlotStatusText", "This slot has never been saved.");
    QString text =
        QCoreApplication::translate("tolva::SlotStatusText", "Saved on %1.").arg(shownDate(saveDate(status)));
    // The file count in parentheses can be 0 when only folders or links differ.
    if (status.added + status.removed + status.changed > 0)
        text +=
            QCoreApplication::translate("tolva::SlotStatusText", "\nSince then: %1 added, %2 removed, %3 changed (%4).")
                .arg(status.added)
                .arg(status.removed)
                .arg(status.changed)
                .arg(counted(qint64(status.changedFiles), QT_TRANSLATE_NOOP("tolva::SlotStatusText", "1 file"),
                             QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "%n files")));
    else
        text += QCoreApplication::translate("tolva::SlotStatusText", "\nNothing changed since then.");
    // Entries that could not be read add a line in any case, after the change counts or the
    // "Nothing changed" line.
    if (status.unreadable > 0)
        text += counted(qint64(status.unreadable),
                        QT_TRANSLATE_NOOP("tolva::SlotStatusText", "\n1 entry could not be read."),
                        QT_TRANSLATE_N_NOOP("tolva::SlotStatusText", "\n%n entries could not be read."));
    return text;
}

}  // namespace tolva
