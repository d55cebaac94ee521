// One way to show a moment everywhere in the window: the local date and
// time in the user's locale, long enough to read without guessing the order
// of day and month ("Sunday, 13 December 2026, 10:25").
#pragma once

#include <QDateTime>
#include <QString>

namespace tolva {

QString shownDate(const QDateTime& moment);

}  // namespace tolva
