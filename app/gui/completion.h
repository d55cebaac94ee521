// What the completion alert of a save, restore or delete says.
#pragma once

#include <QString>

#include <optional>

#include "core/base/report.h"
#include "gui/dialogs.h"

namespace tolva {

struct Completion {
    bool everyItemWentThrough = false;
    // Some listed item did not go through: the report warns, and says so in its heading.
    bool itemsFailed = false;
    QString heading;  // "vim could not be restored", "2 of 6 items of vim could not be saved"
    QString summary;  // "Preferences saved." when every item went through
    QString details;  // one line per item that did not go through, with the reason
};

// `done` is the command's completion message ("Preferences saved."), `verb`
// its past participle in English ("saved"), marked for translation with
// QT_TRANSLATE_N_NOOP("tolva::Completion", verb) where it
// is written: the summary puts it in the user's language, agreeing with the
// count of items. `slotName` is the slot as the window shows it, for the
// heading; empty where the report is not of a slot's list.
Completion describeCompletion(const Report& report, const QString& done, const QString& verb,
                              const QString& slotName = {});

// Tells the completion: the "Information" alert when every item went
// through, else the report with the items that did not. Where items failed,
// the report offers `nextStep` as a button when there is one; answers
// whether the user chose it.
bool showCompletion(Dialogs& dialogs, const Report& report, const QString& done, const QString& verb,
                    const QString& slotName = {}, const std::optional<QString>& nextStep = std::nullopt);

}  // namespace tolva
