#include "gui/slot_status_text.h"

#include <QLocale>

namespace tolva {
namespace {

// "1 file", "2 files": English plurals until the texts are translated.
QString counted(qint64 count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QDateTime saveDate(const SlotStatus& status)
{
    return QDateTime::fromMSecsSinceEpoch(status.saveTime).toLocalTime();
}

}  // namespace

QString savedText(const SlotStatus& status, const QDateTime& now)
{
    if (!status.saved)
        return QStringLiteral("Never saved");
    const qint64 seconds = saveDate(status).secsTo(now);
    constexpr qint64 kMinute = 60;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    // A save dated ahead (a clock set back since) shows its date.
    if (seconds < -kMinute || seconds >= 30 * kDay)
        return QStringLiteral("Saved on %1").arg(QLocale().toString(saveDate(status).date(), QLocale::ShortFormat));
    if (seconds < kMinute)
        return QStringLiteral("Saved just now");
    if (seconds < kHour)
        return QStringLiteral("Saved %1 ago").arg(counted(seconds / kMinute, "minute", "minutes"));
    if (seconds < kDay)
        return QStringLiteral("Saved %1 ago").arg(counted(seconds / kHour, "hour", "hours"));
    return QStringLiteral("Saved %1 ago").arg(counted(seconds / kDay, "day", "days"));
}

QString changesText(const SlotStatus& status)
{
    if (!status.saved)
        return {};
    if (status.changedFiles > 0)
        return counted(qint64(status.changedFiles), "file", "files") + QStringLiteral(" changed since");
    // Only folders or links differ.
    if (const std::size_t items = status.added + status.removed + status.changed)
        return counted(qint64(items), "item", "items") + QStringLiteral(" changed since");
    return QStringLiteral("Unchanged since");
}

QString statusDetails(const SlotStatus& status)
{
    if (!status.saved)
        return QStringLiteral("This slot has never been saved.");
    QString text = QStringLiteral("Saved on %1.").arg(QLocale().toString(saveDate(status), QLocale::LongFormat));
    if (status.added + status.removed + status.changed > 0)
        text += QStringLiteral("\nSince then: %1 added, %2 removed, %3 changed (%4).")
                    .arg(status.added)
                    .arg(status.removed)
                    .arg(status.changed)
                    .arg(counted(qint64(status.changedFiles), "file", "files"));
    else
        text += QStringLiteral("\nNothing changed since then.");
    if (status.unreadable > 0)
        text += QStringLiteral("\n%1 could not be read.").arg(counted(qint64(status.unreadable), "entry", "entries"));
    return text;
}

}  // namespace tolva
