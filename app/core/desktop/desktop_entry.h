// A small reader of desktop entry files (the .desktop files that describe
// applications on Linux desktops): groups, keys, localized keys, escapes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

struct DesktopEntry {
    // Keys of the "Desktop Entry" group as written (localized keys keep their
    // "[locale]" suffix), values with their escapes undone.
    std::map<std::string, std::string> values;

    std::optional<std::string> value(const std::string& key) const;
};

// Parses the text of a desktop entry file. None when it has no
// "[Desktop Entry]" group.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text);

// Reads and parses a file (none when missing, unreadable, too large or not
// a desktop entry).
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);

// Undoes \s \n \t \r \\ escapes of a string value.
std::string unescapeDesktopValue(const std::string& raw);

// Splits a list value at unescaped ";" (and undoes the escapes of each item).
std::vector<std::string> splitDesktopList(const std::string& raw);

}  // namespace tolva
