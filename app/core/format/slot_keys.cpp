/*
 * Splits and builds slot keys, which are a three-character slot prefix such as "07-" followed by
 * an application path.
 */
#include "core/format/slot_keys.h"

#include <cstdio>

#include "core/base/paths.h"

namespace tolva {

std::string pathPart(const std::string& key)
{
    return utf8Mid(key, 3);
}

std::string keyPrefix(const std::string& key)
{
    return utf8Left(key, 3);
}

std::string applicationName(const std::string& key)
{
    return fileNameOf(withoutExtension(key));
}

std::string slotBackupFolderName(const std::string& key)
{
    return keyPrefix(key) + applicationName(key);
}

std::string slotKeyFor(int slotNumber, const std::string& applicationPath)
{
    char number[16];
    // Slot 7 gives "07-", so the prefix is three characters only for slots 0 to 99.
    std::snprintf(number, sizeof number, "%02d-", slotNumber);
    return number + applicationPath;
}

}  // namespace tolva
