// The command line of the one tolva executable: with a command it runs it
// under a QCoreApplication (no display needed); without one the window opens.
#pragma once

#include <optional>

namespace tolva::cli {

// Runs the command the arguments name and answers its exit status; none
// when the window is to open, with --data-dir's folder already made and set.
std::optional<int> runCommandLine(int argc, char** argv);

}  // namespace tolva::cli
