// The core's words, in the user's language: it writes them in English, the
// way the log keeps them, and marks the fixed ones for translation.
#pragma once

#include <QString>

#include <string>

#include "core/base/report.h"

namespace tolva {

// "copied", "no backup copy", ... as outcomeText gives them, translated.
QString outcomeName(Outcome outcome);
// A reason the engine gave: translated where it is one of its fixed ones,
// else as it is (the system's words, a path inside it).
QString reasonText(const std::string& reason);

}  // namespace tolva
