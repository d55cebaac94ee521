#include "core/desktop/running_application.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/base/paths.h"
#include "core/desktop/desktop_entry.h"
#include "core/desktop/exec_line.h"
#include "core/desktop/flatpak_instances.h"
#include "core/format/plist_file.h"
#include "core/format/slot_keys.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;

// A script's arguments are looked at up to here: the script comes among the
// first few, after the interpreter's own options.
constexpr std::size_t kArgumentBytes = 4096;
constexpr std::size_t kArgumentsLookedAt = 8;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The interpreter a "#!" line names, found and resolved; empty for a binary.
std::string interpreterOf(const std::string& program, const LookupPlaces& places)
{
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    char head[256];
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 3 || head[0] != '#' || head[1] != '!')
        return {};
    const std::string_view firstLine(head + 2, static_cast<std::size_t>(got) - 2);
    std::vector<std::string> words = splitExecLine(std::string(firstLine.substr(0, firstLine.find('\n'))));
    if (words.empty())
        return {};
    // "#!/usr/bin/env python3": the interpreter is the one env finds.
    if (fileNameOf(words[0]) == "env") {
        std::erase_if(words, [](const std::string& word) { return word == "-S"; });
        words.front() = findOnSearchPath(execProgram(words), places.searchPath);
    }
    return realPathOf(words.front()).value_or(std::string());
}

void addProgram(ApplicationProcesses& processes, const std::string& program, const LookupPlaces& places)
{
    const std::string found = findOnSearchPath(program, places.searchPath);
    const std::optional<std::string> real = found.empty() ? std::nullopt : realPathOf(found);
    if (!real)
        return;
    if (const std::string interpreter = interpreterOf(*real, places); !interpreter.empty()) {
        processes.scripts.push_back({interpreter, {found, *real}});
        return;
    }
    if (std::find(processes.programs.begin(), processes.programs.end(), *real) == processes.programs.end())
        processes.programs.push_back(*real);
}

void addDesktopEntryPrograms(ApplicationProcesses& processes, const std::string& path, const LookupPlaces& places)
{
    const std::optional<DesktopEntry> entry = readDesktopEntry(path);
    if (!entry)
        return;
    const std::vector<std::string> words = splitExecLine(entry->value("Exec").value_or(std::string()));
    processes.flatpakId = entry->value("X-Flatpak").value_or(flatpakApplicationId(words));
    // A sandboxed application's Exec starts flatpak itself, which runs for others too.
    if (!processes.flatpakId.empty())
        return;
    addProgram(processes, execProgram(words), places);
    if (const std::optional<std::string> tryExec = entry->value("TryExec"))
        addProgram(processes, *tryExec, places);
}

// The bundle's executable: the one its Info.plist names, else the file in
// the bundle folder named after the bundle ("Tolva.app/tolva").
void addBundleProgram(ApplicationProcesses& processes, std::string bundle, const LookupPlaces& places)
{
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (const std::optional<std::string> name =
            readDictionaryString(bundle + "/Contents/Info.plist", "CFBundleExecutable")) {
        const std::string program = bundle + "/Contents/MacOS/" + *name;
        if (name->find('/') == std::string::npos && isExecutableFile(program)) {
            addProgram(processes, program, places);
            return;
        }
    }
    std::string stem = fileNameOf(bundle);
    stem = stem.substr(0, stem.rfind('.'));
    DIR* folder = ::opendir(bundle.c_str());
    if (!folder)
        return;
    std::string program;
    while (const dirent* entry = ::readdir(folder)) {
        if (::strcasecmp(entry->d_name, stem.c_str()) == 0 && isExecutableFile(bundle + "/" + entry->d_name)) {
            program = bundle + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(folder);
    if (!program.empty())
        addProgram(processes, program, places);
}

bool isBundle(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The process's first arguments after its program name hold one of names.
bool argumentsName(pid_t pid, const std::vector<std::string>& names)
{
    char buffer[kArgumentBytes];
    const ssize_t length = platform::readProcessArguments(pid, buffer, sizeof buffer);
    if (length <= 0)
        return false;
    std::string_view rest(buffer, static_cast<std::size_t>(length));
    for (std::size_t index = 0; index <= kArgumentsLookedAt && !rest.empty(); ++index) {
        const std::size_t end = rest.find('\0');
        const std::string_view argument = rest.substr(0, end);
        if (index > 0 && std::find(names.begin(), names.end(), argument) != names.end())
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

LookupPlaces LookupPlaces::fromEnvironment()
{
    return {environmentValue("PATH"), environmentValue("XDG_RUNTIME_DIR")};
}

ApplicationProcesses processesOf(const std::string& applicationPath, const LookupPlaces& places)
{
    ApplicationProcesses processes;
    if (isBundle(applicationPath))
        addBundleProgram(processes, applicationPath, places);
    else
        addDesktopEntryPrograms(processes, applicationPath, places);
    return processes;
}

RunState runState(const ApplicationProcesses& processes, const LookupPlaces& places, Clock::time_point deadline)
{
    if (!processes.flatpakId.empty() && flatpakInstanceRuns(places.runtimeDir, processes.flatpakId))
        return RunState::Running;
    if (processes.programs.empty() && processes.scripts.empty())
        return RunState::NotRunning;
    RunState state = RunState::NotRunning;
    std::size_t seen = 0;
    const pid_t self = ::getpid();
    const int listed = platform::visitProcessPrograms([&](pid_t pid, std::string_view program) {
        // The clock is read now and then only: a thousand processes take a few milliseconds.
        if (seen++ % 32 == 0 && Clock::now() > deadline) {
            state = RunState::Unknown;
            return false;
        }
        // Tolva given a slot of its own: this very process does not count.
        if (pid == self)
            return true;
        if (std::find(processes.programs.begin(), processes.programs.end(), program) != processes.programs.end()) {
            state = RunState::Running;
            return false;
        }
        for (const ScriptProgram& script : processes.scripts) {
            if (program == script.interpreter && argumentsName(pid, script.namesInArgs)) {
                state = RunState::Running;
                return false;
            }
        }
        return true;
    });
    return listed == 0 ? state : RunState::Unknown;
}

RunState applicationRunState(const std::string& applicationPath, std::chrono::milliseconds budget,
                             const LookupPlaces& places)
{
    const Clock::time_point deadline = Clock::now() + budget;
    const ApplicationProcesses processes = processesOf(applicationPath, places);
    if (Clock::now() > deadline)
        return RunState::Unknown;
    return runState(processes, places, deadline);
}

bool slotApplicationRuns(const std::string& slotKey)
{
    if (!isAssigned(slotKey) || pathPart(slotKey).empty())
        return false;
    return applicationRunState(pathPart(slotKey)) == RunState::Running;
}

}  // namespace tolva
