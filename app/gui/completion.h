// What the completion alert of a save, restore or delete says.
#pragma once

#include <QString>

#include "core/backup/report.h"

namespace tolva {

class Dialogs;

struct Completion {
    bool everyItemWentThrough = false;
    QString summary;  // "Preferences saved." when every item went through
    QString details;  // one line per item that did not go through, with the reason
};

// `done` is the command's completion message ("Preferences saved."), `verb`
// its past participle in English ("saved"), marked for translation with
// QT_TRANSLATE_N_NOOP("tolva::Completion", verb) where it
// is written: the summary puts it in the user's language, agreeing with the
// count of items.
Completion describeCompletion(const Report& report, const QString& done, const QString& verb);

// Tells the completion: the "Information" alert when every item went
// through, else the report with the items that did not.
void showCompletion(Dialogs& dialogs, const Report& report, const QString& done, const QString& verb);

}  // namespace tolva
