// The built tolva executable run as a child process, its standard input
// empty (no terminal), its output kept; and a store seeded in a data folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/format/slot_keys.h"
#include "core/store/store.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tolva::test {

struct TolvaRun {
    int status = -1;  // the exit status; -1 when ended by a signal
    std::string out;
    std::string err;
};

// This process's environment with `changes` made: a value replaces, an
// empty value removes.
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        if (!changes.count(line.substr(0, line.find('='))))
            result.push_back(line);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            result.push_back(name + "=" + value);
    return result;
}

// Starts the program with the arguments; standard input comes from inPath,
// standard output and error go to outPath and errPath (files, or a terminal);
// it runs in workingFolder when one is given. Throws when it cannot start.
inline pid_t spawnTolva(const std::string& program, const std::vector<std::string>& arguments,
                        std::vector<std::string> environment, const std::string& outPath, const std::string& errPath,
                        const std::string& inPath = "/dev/null", const std::string& workingFolder = {})
{
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    return pid;
}

inline int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status, or -1 when it has not ended within limit: it is then
// killed, so that a child waiting forever fails the test instead of hanging it.
inline int waitForExit(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            waitForExit(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A data folder with a store of its own, and a place for live items; the
// child's HOME and XDG_DATA_HOME are the test's, and it has no display.
class TolvaFixture {
public:
    TempDir dir;
    const std::string data = dir / "data";
    const std::string live = dir / "live";
    std::string program = TOLVA_APP_PATH;
    // How long a run may take before it is taken for hung and killed: a
    // guard, far beyond what any command needs.
    std::chrono::seconds runLimit{600};
    // Where the child runs, for the paths it is given relative; the test's
    // own folder when empty.
    std::string workingFolder;

    TolvaFixture()
    {
        ::mkdir(data.c_str(), 0700);
        ::mkdir(live.c_str(), 0700);
        ::mkdir((dir / "home").c_str(), 0700);
    }

    std::vector<std::string> environment(std::map<std::string, std::string> changes = {}) const
    {
        // A platform that does not exist: any window would fail to start.
        changes.emplace("QT_QPA_PLATFORM", "no-such-platform");
        changes.emplace("DISPLAY", "");
        changes.emplace("WAYLAND_DISPLAY", "");
        changes.emplace("HOME", dir / "home");
        changes.emplace("XDG_DATA_HOME", dir / "home/.local/share");
        // English texts, whatever language the test runner has.
        changes.emplace("LANG", "C.UTF-8");
        changes.emplace("LC_ALL", "");
        changes.emplace("LC_MESSAGES", "");
        changes.emplace("LANGUAGE", "");
        return environmentWith(changes);
    }

    // tolva --data-dir <data> arguments...
    TolvaRun run(std::vector<std::string> arguments, bool withDataDir = true,
                 const std::map<std::string, std::string>& changes = {}) const
    {
        if (withDataDir)
            arguments.insert(arguments.begin(), {"--data-dir", data});
        const pid_t pid = spawnTolva(program, arguments, environment(changes), dir / "out.txt", dir / "err.txt",
                                     "/dev/null", workingFolder);
        TolvaRun result;
        result.status = waitForExit(pid, runLimit);
        result.out = readFile(dir / "out.txt");
        result.err = readFile(dir / "err.txt");
        return result;
    }

    // Slot 5 given to the desktop entry "Guard Pad" (shown as "Guard Pad Editor",
    // so that a text naming its id is told apart), which starts `application`,
    // listing one file that holds "g1"; returns that file's path.
    std::string seedGuardPad(const std::string& application) const
    {
        const std::string entry = dir / "Guard Pad.desktop";
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Guard Pad Editor\nExec=" + application + " %U\n");
        const std::string key = "05-" + entry;
        const std::string file = live + "/guard.conf";
        writeFile(file, "g1");
        seed({{5, key}}, {{key, {file}}});
        return file;
    }

    // The three files, with `keys` (unassigned beyond them) and their lists.
    void seed(const std::map<int, std::string>& keys, const StringListMap& lists,
              const std::map<int, std::string>& names = {}) const
    {
        StoreData files = emptyStore(data);
        for (const auto& [slot, key] : keys)
            files.slotKeys[slot - 1] = key;
        for (const auto& [slot, name] : names)
            files.slotNames[slot - 1] = name;
        files.preferenceLists = lists;
        if (!writeStore(files).empty())
            throw std::runtime_error("cannot write the store");
    }
};

}  // namespace tolva::test
