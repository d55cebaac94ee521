// The question asked before a command writes an application's settings
// while that application runs: it may write its own over them when it quits.
#pragma once

#include <string>

namespace tolva {

class Dialogs;

// Asks whether to go on when the application of slotKey runs now; true to
// go on. Nothing is asked when it does not run, when the slot has no
// application, or when that cannot be told within a moment.
bool continueDespiteRunning(Dialogs& dialogs, const std::string& slotKey);

}  // namespace tolva
