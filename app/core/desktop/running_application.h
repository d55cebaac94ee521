// Whether an application of a slot runs now: the one a desktop entry starts
// (its program, or its Flatpak sandbox) or the one an application bundle
// holds. Told from the programs of this user's processes, within a time
// limit: past it the answer is "not known" rather than a wait.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tolva {

enum class RunState { NotRunning, Running, Unknown };

// Where bare program names and Flatpak's records are looked for; by default
// $PATH and $XDG_RUNTIME_DIR.
struct LookupPlaces {
    std::string searchPath;
    std::string runtimeDir;

    static LookupPlaces fromEnvironment();
};

// A script started by its interpreter: the interpreter's process, with the
// script among its arguments.
struct ScriptProgram {
    std::string interpreter;               // real path
    std::vector<std::string> namesInArgs;  // the script's path as found, and its real path
};

// What tells the application's processes from the others.
struct ApplicationProcesses {
    std::vector<std::string> programs;  // real paths
    std::vector<ScriptProgram> scripts;
    std::string flatpakId;

    bool empty() const { return programs.empty() && scripts.empty() && flatpakId.empty(); }
};

// For a desktop entry file (Exec and TryExec, or its Flatpak id) or an
// application bundle folder (".app": the executable its Info.plist names,
// else the one named after the bundle). Empty when there is nothing to find.
ApplicationProcesses processesOf(const std::string& applicationPath, const LookupPlaces& places);

// Running when one of the processes runs; Unknown when the list of
// processes cannot be read, or was not read through before the deadline.
RunState runState(const ApplicationProcesses& processes, const LookupPlaces& places,
                  std::chrono::steady_clock::time_point deadline);

// The time a check may take before its answer is given up on.
inline constexpr std::chrono::milliseconds kRunCheckBudget{100};

// processesOf then runState, all within budget.
RunState applicationRunState(const std::string& applicationPath, std::chrono::milliseconds budget = kRunCheckBudget,
                             const LookupPlaces& places = LookupPlaces::fromEnvironment());

// Whether the application a slot key names runs now, as far as can be told
// within the budget; false for an unassigned slot or one without a path.
bool slotApplicationRuns(const std::string& slotKey);

}  // namespace tolva
