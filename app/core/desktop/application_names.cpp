#include "core/desktop/application_names.h"

#include <cstdlib>
#include <string_view>

#include "core/format/slot_keys.h"

namespace tolva {

std::vector<std::string> desktopLocaleKeys(const std::string& localeName)
{
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding plays no part.
    std::string name = localeName;
    std::string modifier;
    if (const auto at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.erase(at);
    }
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    std::string language = name;
    std::string country;
    if (const auto underscore = name.find('_'); underscore != std::string::npos) {
        language = name.substr(0, underscore);
        country = name.substr(underscore + 1);
    }
    std::vector<std::string> keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(language + '_' + country + '@' + modifier);
    if (!country.empty())
        keys.push_back(language + '_' + country);
    if (!modifier.empty())
        keys.push_back(language + '@' + modifier);
    keys.push_back(language);
    return keys;
}

std::string messagesLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
}

std::optional<std::string> localizedValue(const DesktopEntry& entry, const std::string& key,
                                          const std::vector<std::string>& localeKeys)
{
    for (const std::string& locale : localeKeys)
        if (auto value = entry.value(key + '[' + locale + ']'); value && !value->empty())
            return value;
    return entry.value(key);
}

std::string applicationDisplayName(const std::string& applicationPath)
{
    static constexpr std::string_view kDesktopSuffix = ".desktop";
    const bool desktopEntry = applicationPath.size() > kDesktopSuffix.size()
                              && applicationPath.compare(applicationPath.size() - kDesktopSuffix.size(),
                                                         kDesktopSuffix.size(), kDesktopSuffix)
                                     == 0;
    if (desktopEntry) {
        if (const std::optional<DesktopEntry> entry = readDesktopEntry(applicationPath)) {
            const std::optional<std::string> name =
                localizedValue(*entry, "Name", desktopLocaleKeys(messagesLocaleName()));
            if (name && !name->empty())
                return *name;
        }
    }
    return applicationName(applicationPath);
}

std::string applicationNameOfKey(const std::string& slotKey)
{
    return isAssigned(slotKey) ? applicationDisplayName(pathPart(slotKey)) : applicationName(slotKey);
}

std::string shownSlotName(const std::string& storedName, const std::string& slotKey)
{
    if (storedName != kUnassigned)
        return storedName;
    return isAssigned(slotKey) ? applicationDisplayName(pathPart(slotKey)) : std::string();
}

}  // namespace tolva
