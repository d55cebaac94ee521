// What the completion alert of a save, restore or delete says.
#pragma once

#include <QString>

#include "core/backup/report.h"

namespace tolva {

struct Completion {
    bool everyItemWentThrough = false;
    QString summary;  // "Preferences saved." when every item went through
    QString details;  // one line per item that did not go through, with the reason
};

// `done` is the command's completion message ("Preferences saved."), `verb`
// its past participle ("saved").
Completion describeCompletion(const Report& report, const QString& done, const QString& verb);

}  // namespace tolva
