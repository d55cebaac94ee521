#include "gui/date_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace tolva {

QString shownDate(const QDateTime& moment)
{
    const QLocale locale;
    // The long date, with the time to the minute: seconds (which some
    // locales' short time holds) and the time zone's name say nothing to
    // someone who looks for a save.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaApP ]?s+"));
    const QString time = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return locale.toString(moment.toLocalTime(), locale.dateFormat(QLocale::LongFormat) + QStringLiteral(", ") + time);
}

}  // namespace tolva
