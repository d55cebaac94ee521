// The core's words, in the user's language: it writes them in English, the
// way the log keeps them, and marks the fixed ones for translation.
#pragma once

#include <QString>

#include <string>

#include "core/backup/history/undo.h"
#include "core/base/report.h"

namespace tolva {

// "copied", "no backup copy", ... as outcomeText gives them, translated.
QString outcomeName(Outcome outcome);
// What an undo entry undoes or redoes ("Restore of Safari"), in the user's
// language.
QString undoneText(const UndoDirection& direction);
// A reason the engine gave, each part in the user's language from its code,
// with its arguments put in; words made elsewhere (the system's) as they are.
QString reasonText(const Reason& reason);
// Words the engine gave as text (a problem met on the way): translated where
// they are one of its fixed reasons, else as they are.
QString reasonText(const std::string& reason);
inline QString reasonText(const char* reason)
{
    return reasonText(std::string(reason));
}

}  // namespace tolva
