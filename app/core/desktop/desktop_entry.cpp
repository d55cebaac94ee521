#include "core/desktop/desktop_entry.h"

#include <fstream>
#include <sstream>

namespace tolva {
namespace {

constexpr std::size_t kMaxEntrySize = 1024 * 1024;

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::string> DesktopEntry::value(const std::string& key) const
{
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return unescapeDesktopValue(found->second);
}

std::string unescapeDesktopValue(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:  // an unknown escape stays as it stands
            out += '\\';
            out += raw[i];
        }
    }
    return out;
}

std::vector<std::string> splitDesktopList(const std::string& raw)
{
    std::vector<std::string> items;
    std::string current;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            if (raw[i + 1] == ';') {
                current += ';';
            } else {
                current += raw[i];
                current += raw[i + 1];
            }
            ++i;
        } else if (raw[i] == ';') {
            items.push_back(unescapeDesktopValue(current));
            current.clear();
        } else {
            current += raw[i];
        }
    }
    if (!current.empty())
        items.push_back(unescapeDesktopValue(current));
    return items;
}

std::optional<DesktopEntry> parseDesktopEntry(const std::string& text)
{
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        if (content[0] == '[') {
            // Only the first "[Desktop Entry]" group counts; actions follow it.
            inMainGroup = !sawMainGroup && content == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(content.substr(0, equals));
        if (!key.empty() && !entry.values.count(key))
            entry.values[key] = trimmed(content.substr(equals + 1));
    }
    if (!sawMainGroup)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxEntrySize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (static_cast<std::size_t>(in.gcount()) > kMaxEntrySize)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parseDesktopEntry(text);
}

}  // namespace tolva
