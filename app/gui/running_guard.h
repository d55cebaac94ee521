// The question asked before a command works on an application's settings
// while that application runs: a save may copy them while it writes them; a
// restore, an undo or a delete may be written over when it quits.
#pragma once

#include <string>

namespace tolva {

class Dialogs;

// What the command about to run does to the application's settings.
enum class GuardedCommand { Save, Restore, Delete, Undo };

// Asks whether to go on when the application of slotKey runs now; true to
// go on. Nothing is asked when it does not run, when the slot has no
// application, or when that cannot be told within a moment.
bool continueDespiteRunning(Dialogs& dialogs, const std::string& slotKey, GuardedCommand command);

}  // namespace tolva
