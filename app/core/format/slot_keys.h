// Names derived from a slot key ("Unassigned" or "%02d-<application path>").
// Each is computed afresh whenever it is needed.
#pragma once

#include <string>

namespace tolva {

inline const std::string kUnassigned = "Unassigned";

// A slot with an application: neither "Unassigned" nor empty.
inline bool isAssigned(const std::string& key)
{
    return key != kUnassigned && !key.empty();
}

// Characters from index 3 on: "03-/Applications/Safari.app" -> "/Applications/Safari.app".
// A key of three characters or fewer has the empty path part.
std::string pathPart(const std::string& key);

// The first three characters: "03-". A shorter key is its own prefix.
std::string keyPrefix(const std::string& key);

// The key less its extension, then its last component: "Safari".
std::string applicationName(const std::string& key);

// Key prefix directly followed by the application name: "03-Safari".
std::string slotBackupFolderName(const std::string& key);

// The key a slot gets for a chosen application: "%02d-%s".
std::string slotKeyFor(int slotNumber, const std::string& applicationPath);

}  // namespace tolva
