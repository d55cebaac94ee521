#include "core/desktop/installed_applications.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/desktop/application_names.h"
#include "core/desktop/desktop_entry.h"
#include "core/desktop/settings_suggestions.h"

namespace tolva {
namespace {

namespace fs = std::filesystem;

// Deep enough for any menu layout; a link loop ends here too.
constexpr int kMaxDepth = 8;

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::vector<std::string> absoluteParts(const std::string& list)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(':', start), list.size());
        const std::string part = list.substr(start, end - start);
        if (!part.empty() && part.front() == '/')
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

QString decoded(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString localized(const DesktopEntry& entry, const char* key, const std::vector<std::string>& localeKeys)
{
    return QString::fromStdString(localizedValue(entry, key, localeKeys).value_or(std::string()));
}

bool isTrue(const DesktopEntry& entry, const char* key)
{
    return entry.value(key).value_or(std::string()) == "true";
}

// The entry files under one applications folder, each with its id.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it.depth() >= kMaxDepth)
            it.disable_recursion_pending();
        const fs::path& path = it->path();
        std::error_code typeError;
        if (path.extension() != ".desktop" || !it->is_regular_file(typeError))
            continue;
        std::string id = path.lexically_relative(folder).generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        entries.emplace_back(std::move(id), path.string());
    }
    return entries;
}

}  // namespace

std::vector<std::string> applicationFolders()
{
    const SettingsEnvironment env = SettingsEnvironment::fromProcess().resolved();
    std::vector<std::string> dataFolders{withoutTrailingSlash(env.dataHome)};
    std::vector<std::string> dataDirs = absoluteParts(variable("XDG_DATA_DIRS"));
    if (dataDirs.empty())
        dataDirs = {"/usr/local/share", "/usr/share"};
    for (const std::string& folder : dataDirs)
        dataFolders.push_back(withoutTrailingSlash(folder));
    // Flatpak installs for the user under the data home, for all under
    // /var/lib; its session setup adds these to XDG_DATA_DIRS, but not
    // every session runs it.
    for (const std::string& exports :
         {withoutTrailingSlash(env.dataHome) + "/flatpak/exports/share", std::string("/var/lib/flatpak/exports/share")})
        dataFolders.push_back(exports);
    std::vector<std::string> folders;
    for (const std::string& folder : dataFolders) {
        const std::string applications = folder + "/applications";
        if (std::find(folders.begin(), folders.end(), applications) == folders.end())
            folders.push_back(applications);
    }
    return folders;
}

std::vector<InstalledApplication> installedApplications(const std::vector<std::string>& folders,
                                                        const std::vector<std::string>& localeKeys)
{
    std::set<std::string> taken;
    std::vector<InstalledApplication> applications;
    for (const std::string& folder : folders) {
        for (auto& [id, path] : entriesOf(folder)) {
            if (!taken.insert(id).second)
                continue;
            const std::optional<DesktopEntry> entry = readDesktopEntry(path);
            if (!entry || entry->value("Type") != "Application" || isTrue(*entry, "NoDisplay")
                || isTrue(*entry, "Hidden"))
                continue;
            InstalledApplication application;
            application.name = localized(*entry, "Name", localeKeys);
            if (application.name.isEmpty())
                continue;
            application.genericName = localized(*entry, "GenericName", localeKeys);
            for (const std::string& keyword :
                 splitDesktopList(localizedValue(*entry, "Keywords", localeKeys).value_or(std::string())))
                application.keywords << QString::fromStdString(keyword);
            application.icon = QString::fromStdString(entry->value("Icon").value_or(std::string()));
            application.id = std::move(id);
            application.path = std::move(path);
            applications.push_back(std::move(application));
        }
    }
    std::stable_sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return applications;
}

bool matchesSearch(const InstalledApplication& application, const QString& search)
{
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString id = decoded(application.id);
    id.chop(id.endsWith(QLatin1String(".desktop")) ? 8 : 0);  // the suffix every id has matches nothing
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        const auto has = [&word](const QString& text) { return text.contains(word, Qt::CaseInsensitive); };
        return has(application.name) || has(application.genericName) || has(id)
               || std::any_of(application.keywords.begin(), application.keywords.end(), has);
    });
}

int searchRank(const InstalledApplication& application, const QString& search)
{
    const QString wanted = search.simplified();
    if (application.name.startsWith(wanted, Qt::CaseInsensitive))
        return 0;
    return application.name.contains(wanted, Qt::CaseInsensitive) ? 1 : 2;
}

std::string desktopEntryIdOf(const std::string& entryPath)
{
    static const std::string folder = "/applications/";
    const std::size_t at = entryPath.rfind(folder);
    if (at == std::string::npos || entryPath.size() <= 8 || entryPath.compare(entryPath.size() - 8, 8, ".desktop") != 0)
        return {};
    std::string id = entryPath.substr(at + folder.size());
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

}  // namespace tolva
