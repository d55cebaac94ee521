// The command line of a desktop entry's Exec key: its words, the program it
// starts, and the Flatpak application it runs when it runs one.
#pragma once

#include <string>
#include <vector>

namespace tolva {

// The words of an Exec value (its string escapes already undone, as
// DesktopEntry::value gives it), with the quoting of the desktop entry format
// undone: "a b" is one word, \" \` \$ \\ inside quotes stand for the character.
// Field codes (%f, %U, ...) stay as they are.
std::vector<std::string> splitExecLine(const std::string& exec);

// The program the words start, past a leading "env [-i] [-u NAME] [VAR=x]...";
// empty when there is none, or when it is a shell given a command line
// ("sh -c '...'"). As written: maybe a bare name to find on PATH.
std::string execProgram(const std::vector<std::string>& words);

// The application id of "flatpak run [options] <id> ...", or empty when the
// words start no Flatpak application.
std::string flatpakApplicationId(const std::vector<std::string>& words);

}  // namespace tolva
