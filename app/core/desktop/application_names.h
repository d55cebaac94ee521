// The names the user reads for an application and for a slot: a desktop
// entry's Name in the user's language, and a slot's stored name unless that
// is still the store's default word.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/desktop/desktop_entry.h"

namespace tolva {

// The locale keys to try for a localized value, best first, from a POSIX
// locale name ("sr_RS.UTF-8@latin" -> sr_RS@latin, sr_RS, sr@latin, sr), as
// desktop entries match them. "C" and "POSIX" give none.
std::vector<std::string> desktopLocaleKeys(const std::string& localeName);

// The messages locale of this process: LC_ALL, LC_MESSAGES, then LANG.
std::string messagesLocaleName();

// The entry's key in the best matching locale ("Name[it]"), else the bare key.
std::optional<std::string> localizedValue(const DesktopEntry& entry, const std::string& key,
                                          const std::vector<std::string>& localeKeys);

// The application's name: its desktop entry's Name in the user's language
// when `path` is a readable desktop entry with one, else the file name less
// its extension ("vim" for ".../vim.desktop").
std::string applicationDisplayName(const std::string& applicationPath);

// The application of a slot key as the user knows it: applicationDisplayName
// of its path; the key's own name for a key without an application.
std::string applicationNameOfKey(const std::string& slotKey);

// What a slot is called where it is shown: the stored name, unless it is the
// store's default word ("Unassigned") on a slot that has an application;
// then the application's name. Empty for an unassigned slot whose name is
// the default, so the caller can show that word in the user's language.
std::string shownSlotName(const std::string& storedName, const std::string& slotKey);

}  // namespace tolva
