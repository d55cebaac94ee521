#include "core/desktop/flatpak_instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/fs/fd.h"

namespace tolva {
namespace {

// Instance files are a few hundred bytes; more than this is not one.
constexpr std::size_t kMaxInstanceFileSize = 64 * 1024;

std::string readInstanceFile(const std::string& folder, const char* name)
{
    const Result<std::optional<std::string>> text = readFileIfThere(folder + '/' + name, kMaxInstanceFileSize);
    return text && *text ? **text : std::string();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The value of name= in the key file's [Application] group.
std::string applicationNameOf(const std::string& info)
{
    bool inGroup = false;
    std::size_t start = 0;
    while (start < info.size()) {
        std::size_t end = info.find('\n', start);
        if (end == std::string::npos)
            end = info.size();
        const std::string_view line = trimmed(std::string_view(info).substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Application]";
            continue;
        }
        const auto equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == "name")
            return std::string(trimmed(line.substr(equals + 1)));
    }
    return {};
}

// The number after "child-pid": in bwrap's small JSON object; 0 when none.
long childPidOf(const std::string& json)
{
    const auto key = json.find("\"child-pid\"");
    if (key == std::string::npos)
        return 0;
    const auto colon = json.find(':', key);
    return colon == std::string::npos ? 0 : std::strtol(json.c_str() + colon + 1, nullptr, 10);
}

bool processLives(long pid)
{
    // Never 0 or less: kill would then address a whole process group.
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool flatpakInstanceRuns(const std::string& runtimeDir, const std::string& applicationId)
{
    if (runtimeDir.empty() || applicationId.empty())
        return false;
    DIR* instances = ::opendir((runtimeDir + "/.flatpak").c_str());
    if (!instances)
        return false;
    bool runs = false;
    while (const dirent* entry = ::readdir(instances)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = runtimeDir + "/.flatpak/" + entry->d_name;
        if (applicationNameOf(readInstanceFile(folder, "info")) == applicationId) {
            runs = processLives(std::strtol(readInstanceFile(folder, "pid").c_str(), nullptr, 10))
                   || processLives(childPidOf(readInstanceFile(folder, "bwrapinfo.json")));
        }
        if (runs)
            break;
    }
    ::closedir(instances);
    return runs;
}

}  // namespace tolva
