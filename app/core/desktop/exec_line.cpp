#include "core/desktop/exec_line.h"

#include <cstddef>

#include "core/base/paths.h"

namespace tolva {
namespace {

// The index of the first word after env and its options and assignments.
std::size_t pastEnv(const std::vector<std::string>& words)
{
    if (words.empty() || fileNameOf(words[0]) != "env")
        return 0;
    std::size_t at = 1;
    while (at < words.size()) {
        const std::string& word = words[at];
        if (word == "-u" || word == "--unset" || word == "-C" || word == "--chdir")
            at += 2;  // the option's value follows
        else if (word == "--")
            return at + 1;
        else if ((!word.empty() && word.front() == '-') || word.find('=') != std::string::npos)
            ++at;
        else
            break;
    }
    return at;
}

}  // namespace

std::vector<std::string> splitExecLine(const std::string& exec)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == '\\' && i + 1 < exec.size()) {
            // Not allowed unquoted, but written by hand now and then: take the character.
            word += exec[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string execProgram(const std::vector<std::string>& words)
{
    const std::size_t at = pastEnv(words);
    if (at >= words.size())
        return {};
    // A shell given a command line: the shell is no sign of the application.
    if (at + 1 < words.size() && words[at + 1] == "-c")
        return {};
    return words[at];
}

std::string flatpakApplicationId(const std::vector<std::string>& words)
{
    std::size_t at = pastEnv(words);
    if (at + 1 >= words.size() || fileNameOf(words[at]) != "flatpak" || words[at + 1] != "run")
        return {};
    for (at += 2; at < words.size(); ++at) {
        const std::string& word = words[at];
        // Options come as --name=value; the first other word is the id.
        if (!word.empty() && word.front() != '-' && word.front() != '@' && word.front() != '%')
            return word;
    }
    return {};
}

}  // namespace tolva
