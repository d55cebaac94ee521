#include "core/desktop/settings_suggestions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "core/app/data_folder.h"
#include "core/backup/record/save_walk.h"
#include "core/base/log.h"
#include "core/base/paths.h"
#include "core/desktop/desktop_entry.h"
#include "core/desktop/exec_line.h"
#include "core/desktop/known_settings_locations.h"
#include "core/format/plist_file.h"
#include "core/fs/fd.h"

namespace tolva {
namespace {

std::string lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Desktop ids such as "org.gnome.gedit" (at least three dot-separated parts).
bool isReverseDns(const std::string& id)
{
    const std::vector<std::string> parts = splitAt(id, '.');
    return parts.size() >= 3
           && std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
}

// A name that can stand as one path component.
bool usableName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

struct Identity {
    // The names the application goes by, lower case, in order of weight: for a
    // desktop entry its id (and the last part of a reverse-DNS id), its
    // executable, StartupWMClass and Name; for a bundle its identifier and name.
    std::vector<std::string> names;
    std::vector<std::string> flatpakIds;  // lower case
    bool isBundle = false;
    std::string bundleId;    // as written
    std::string bundleName;  // as written
};

void addName(std::vector<std::string>& names, const std::string& name)
{
    const std::string lower = lowered(name);
    if (usableName(lower) && std::find(names.begin(), names.end(), lower) == names.end())
        names.push_back(lower);
}

Identity identify(const std::string& applicationPath)
{
    Identity identity;
    const std::string base = fileNameOf(applicationPath);
    if (endsWith(lowered(base), ".app")) {
        identity.isBundle = true;
        const std::string info = join(applicationPath, "Contents/Info.plist");
        identity.bundleId = readDictionaryString(info, "CFBundleIdentifier").value_or("");
        identity.bundleName = readDictionaryString(info, "CFBundleName").value_or(base.substr(0, base.size() - 4));
        if (!usableName(identity.bundleName))
            identity.bundleName = base.substr(0, base.size() - 4);
        addName(identity.names, identity.bundleId);
        addName(identity.names, identity.bundleName);
        addName(identity.names, readDictionaryString(info, "CFBundleExecutable").value_or(""));
        return identity;
    }
    if (!endsWith(base, ".desktop")) {
        addName(identity.names, base);  // a program or script itself
        return identity;
    }
    const std::string id = base.substr(0, base.size() - 8);
    addName(identity.names, id);
    if (isReverseDns(id)) {
        addName(identity.names, id.substr(id.rfind('.') + 1));
        addName(identity.flatpakIds, id);
    }
    if (const std::optional<DesktopEntry> entry = readDesktopEntry(applicationPath)) {
        const std::string program = fileNameOf(execProgram(splitExecLine(entry->value("Exec").value_or(""))));
        if (program != "flatpak")
            addName(identity.names, program);
        addName(identity.names, entry->value("StartupWMClass").value_or(""));
        addName(identity.names, entry->value("Name").value_or(""));
        if (const auto flatpak = entry->value("X-Flatpak"); flatpak && isReverseDns(*flatpak)) {
            addName(identity.flatpakIds, *flatpak);
            addName(identity.names, flatpak->substr(flatpak->rfind('.') + 1));
        }
    }
    return identity;
}

// Entries of a folder found by name whatever their case, each folder
// listed once per call.
class FolderLookup {
public:
    std::vector<std::string> find(const std::string& folder, const std::string& lowerName)
    {
        auto [it, inserted] = listings_.try_emplace(folder);
        if (inserted) {
            if (DIR* dir = opendir(folder.c_str())) {
                while (dirent* entry = readdir(dir))
                    it->second.emplace_back(entry->d_name);
                closedir(dir);
            }
            std::sort(it->second.begin(), it->second.end());
        }
        std::vector<std::string> found;
        for (const std::string& name : it->second) {
            if (name != "." && name != ".." && lowered(name) == lowerName)
                found.push_back(join(folder, name));
        }
        return found;
    }

private:
    std::map<std::string, std::vector<std::string>> listings_;
};

bool isWithin(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path == folder || path.rfind(prefix, 0) == 0;
}

// Collects suggestions in order, once per real path, never a cache and never
// the home folder, an XDG folder or one that holds them (an application
// called "local" or "config" would otherwise bring ~/.local or ~/.config).
class Collector {
public:
    explicit Collector(const SettingsEnvironment& environment) : env_(environment)
    {
        std::vector<std::string> folders = {env_.home, env_.configHome, env_.dataHome, env_.stateHome};
        for (const char* usual : {".config", ".local/share", ".local/state", ".var/app", "snap", "Library/Preferences",
                                  "Library/Application Support", "Library/Containers"})
            folders.push_back(join(env_.home, usual));
        for (const std::string& folder : folders) {
            tooBroad_.insert(folder);
            tooBroad_.insert(realPathOf(folder).value_or(folder));
        }
        caches_ = {env_.cacheHome, realPathOf(env_.cacheHome).value_or(env_.cacheHome)};
    }

    void add(const std::string& path, SettingsSuggestion::Origin origin, const std::string& source, bool onlyIfThere)
    {
        if (path.empty() || isCacheName(fileNameOf(path)))
            return;
        struct stat info {};
        const bool exists = stat(path.c_str(), &info) == 0;
        if (onlyIfThere && !exists)
            return;
        const std::string real = exists ? realPathOf(path).value_or(path)
                                        : std::filesystem::path(path).lexically_normal().string();
        for (const std::string& cache : caches_) {
            if (isWithin(path, cache) || isWithin(real, cache))
                return;
        }
        for (const std::string& broad : tooBroad_) {
            if (isWithin(broad, real) || isWithin(broad, path))
                return;
        }
        if (!seen_.insert(real).second)
            return;
        list_.push_back({path, origin, source, exists, exists && S_ISDIR(info.st_mode)});
    }

    std::vector<SettingsSuggestion> take() { return std::move(list_); }

private:
    const SettingsEnvironment& env_;
    std::set<std::string> tooBroad_;
    std::vector<std::string> caches_;
    std::set<std::string> seen_;
    std::vector<SettingsSuggestion> list_;
};

void addTableEntries(Collector& collector, const Identity& identity, const SettingsEnvironment& env)
{
    for (const KnownApplication& app : knownApplications()) {
        const bool matches = std::any_of(app.names.begin(), app.names.end(), [&](const std::string& name) {
            return std::find(identity.names.begin(), identity.names.end(), lowered(name)) != identity.names.end();
        });
        if (!matches)
            continue;
        for (const std::string& location : app.locations)
            collector.add(expandLocation(location, env), SettingsSuggestion::Origin::Table, app.source, false);
    }
}

void addRuleEntries(Collector& collector, const Identity& identity, const SettingsEnvironment& env)
{
    FolderLookup lookup;
    const auto addFound = [&](const std::string& folder, const std::string& lowerName) {
        for (const std::string& path : lookup.find(folder, lowerName))
            collector.add(path, SettingsSuggestion::Origin::Rule, {}, true);
    };
    for (const std::string* folder : {&env.configHome, &env.dataHome, &env.stateHome}) {
        for (const std::string& name : identity.names)
            addFound(*folder, name);
    }
    // A Flatpak's own XDG folders; its cache folder beside them is left out.
    for (const std::string& id : identity.flatpakIds) {
        for (const std::string& app : lookup.find(join(env.home, ".var/app"), id)) {
            for (const char* part : {"config", "data", ".local/state"})
                collector.add(join(app, part), SettingsSuggestion::Origin::Rule, {}, true);
        }
    }
    for (const std::string& name : identity.names)
        addFound(join(env.home, "snap"), name);
    for (const std::string& name : identity.names) {
        addFound(env.home, "." + name);
        addFound(env.home, "." + name + "rc");
    }
}

void addBundleEntries(Collector& collector, const Identity& identity, const SettingsEnvironment& env)
{
    FolderLookup lookup;
    const std::string library = join(env.home, "Library");
    const auto addFound = [&](const std::string& folder, const std::string& name) {
        if (!usableName(name))
            return;
        for (const std::string& path : lookup.find(folder, lowered(name)))
            collector.add(path, SettingsSuggestion::Origin::Rule, {}, true);
    };
    if (!identity.bundleId.empty())
        addFound(join(library, "Preferences"), identity.bundleId + ".plist");
    addFound(join(library, "Application Support"), identity.bundleName);
    if (!identity.bundleId.empty()) {
        addFound(join(library, "Application Support"), identity.bundleId);
        addFound(join(library, "Containers"), identity.bundleId);
    }
}

std::string absoluteOr(const std::string& value, const std::string& fallback)
{
    return !value.empty() && value.front() == '/' ? value : fallback;
}

}  // namespace

SettingsEnvironment SettingsEnvironment::fromProcess()
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    SettingsEnvironment env;
    env.home = variable("HOME");
    if (env.home.empty())
        env.home = homeDirectory();
    env.configHome = variable("XDG_CONFIG_HOME");
    env.dataHome = variable("XDG_DATA_HOME");
    env.stateHome = variable("XDG_STATE_HOME");
    env.cacheHome = variable("XDG_CACHE_HOME");
    return env;
}

SettingsEnvironment SettingsEnvironment::resolved() const
{
    SettingsEnvironment env = *this;
    env.configHome = absoluteOr(configHome, join(home, ".config"));
    env.dataHome = absoluteOr(dataHome, join(home, ".local/share"));
    env.stateHome = absoluteOr(stateHome, join(home, ".local/state"));
    env.cacheHome = absoluteOr(cacheHome, join(home, ".cache"));
    return env;
}

Result<std::vector<KnownApplication>> parseKnownApplications(const std::string& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{EINVAL, "known settings locations: " + parseError.errorString().toStdString()};
    const auto strings = [](const QJsonValue& value) {
        std::vector<std::string> list;
        for (const QJsonValue& item : value.toArray()) {
            if (item.isString() && !item.toString().isEmpty())
                list.push_back(item.toString().toStdString());
        }
        return list;
    };
    std::vector<KnownApplication> applications;
    for (const QJsonValue& value : document.object().value(QStringLiteral("applications")).toArray()) {
        const QJsonObject object = value.toObject();
        KnownApplication app{strings(object.value(QStringLiteral("names"))),
                             strings(object.value(QStringLiteral("locations"))),
                             object.value(QStringLiteral("source")).toString().toStdString()};
        if (app.names.empty() || app.locations.empty() || app.source.empty())
            return Error{EINVAL, "known settings locations: entry " + std::to_string(applications.size() + 1)
                                     + " needs names, locations and a source"};
        applications.push_back(std::move(app));
    }
    if (applications.empty())
        return Error{EINVAL, "known settings locations: no applications"};
    return applications;
}

const std::vector<KnownApplication>& knownApplications()
{
    static const std::vector<KnownApplication> table = [] {
        Result<std::vector<KnownApplication>> parsed =
            parseKnownApplications(std::string(knownSettingsLocationsText()));
        if (!parsed) {
            logLine("No well-known settings locations are suggested: " + parsed.error().message);
            return std::vector<KnownApplication>();
        }
        return std::move(*parsed);
    }();
    return table;
}

std::string expandLocation(const std::string& location, const SettingsEnvironment& environment)
{
    const SettingsEnvironment env = environment.resolved();
    const std::pair<std::string, const std::string*> tokens[] = {{"~", &env.home},
                                                                 {"$XDG_CONFIG_HOME", &env.configHome},
                                                                 {"$XDG_DATA_HOME", &env.dataHome},
                                                                 {"$XDG_STATE_HOME", &env.stateHome}};
    // A trailing "/" in the table marks a folder; paths are kept without it.
    std::string path = location;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (const auto& [token, folder] : tokens) {
        if (path == token)
            return *folder;
        if (path.rfind(token + "/", 0) == 0)
            return join(*folder, path.substr(token.size() + 1));
    }
    return {};
}

std::vector<SettingsSuggestion> suggestSettingsLocations(const std::string& applicationPath,
                                                         const SettingsEnvironment& environment)
{
    const SettingsEnvironment env = environment.resolved();
    const Identity identity = identify(applicationPath);
    Collector collector(env);
    if (identity.isBundle) {
        addBundleEntries(collector, identity, env);
    } else {
        addTableEntries(collector, identity, env);
        addRuleEntries(collector, identity, env);
    }
    return collector.take();
}

bool isCacheName(const std::string& name)
{
    const std::string lower = lowered(name);
    return endsWith(lower, "cache") || endsWith(lower, "caches") || lower == "cache2";
}

SettingsSize settingsSize(const std::string& path, std::size_t maxEntries)
{
    SettingsSize size;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            size.problem = errorText(errno);
        return size;
    }
    if (S_ISREG(st.st_mode))
        size.bytes = static_cast<std::uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode))
        return size;
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        size.problem = errorText(errno);
        return size;
    }
    std::size_t seen = 0;
    std::vector<Problem> problems;
    walkTree(
        folder.get(), path,
        [&](const std::string&, int, const char*, const struct stat& entry) {
            if (++seen > maxEntries) {
                size.complete = false;
                return false;
            }
            if (S_ISREG(entry.st_mode))
                size.bytes += static_cast<std::uint64_t>(entry.st_size);
            return S_ISDIR(entry.st_mode);
        },
        problems);
    if (!problems.empty())
        size.problem = problems.front().path + ": " + problems.front().reason;
    return size;
}

}  // namespace tolva
