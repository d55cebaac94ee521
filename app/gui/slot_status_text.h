// The words of a slot's status line: when it was saved ("Saved 3 days ago",
// "Never saved"), how much changed since ("2 files changed since"), and the
// longer tool tip with the date and the counts.
#pragma once

#include <QDateTime>
#include <QString>

#include "core/backup/compare/compare.h"

namespace tolva {

// Relative to now: "Saved just now", "Saved 5 minutes ago", "Saved 3 days
// ago", or the date once it is a month old.
QString savedText(const SlotStatus& status, const QDateTime& now);
// "2 files changed since", "Unchanged since"; empty when never saved.
QString changesText(const SlotStatus& status);
// The save's date and time, and the counts of each kind of change.
QString statusDetails(const SlotStatus& status);

}  // namespace tolva
