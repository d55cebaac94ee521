/*
 * Builds every place in the backup tree from the data folder, and turns history entry names into a
 * kind and a time and back. The path helpers nest: backup folder, then history folder, then one
 * slot's history. SlotPlaces fills all of a slot's places at once from the same pieces. entryName
 * and parseEntryName are inverses: a name is accepted only when formatting what was parsed gives
 * back exactly the same name.
 */
#include "core/backup/places/backup_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "core/base/paths.h"
#include "core/format/slot_keys.h"

namespace tolva {
namespace {

// Pairs each EntryKind with the suffix its entry names end in; both entryName and parseEntryName
// search this table, so a new kind needs a row here.
struct KindName {
    EntryKind kind;
    const char* suffix;
};
constexpr KindName kKindNames[] = {{EntryKind::Save, "save"},
                                   {EntryKind::Restore, "restore"},
                                   {EntryKind::Delete, "delete"},
                                   {EntryKind::Undo, "undo"}};

// "YYYYMMDD-HHMMSS-mmm"
constexpr std::size_t kStampLength = 19;

}  // namespace

std::string backupFolderPath(const std::string& installFolder)
{
    return joinPath(installFolder, kBackupFolderName);
}

std::string historyFolderPath(const std::string& installFolder)
{
    return joinPath(backupFolderPath(installFolder), kHistoryFolderName);
}

std::string slotHistoryPath(const std::string& installFolder, const std::string& slotFolderName)
{
    return joinPath(historyFolderPath(installFolder), slotFolderName);
}

std::string entryName(EntryKind kind, std::int64_t time)
{
    // Whole seconds go to gmtime_r and the remainder becomes the "-mmm" field; for example a time
    // ending in 123 milliseconds gives "-123".
    const std::time_t seconds = static_cast<std::time_t>(time / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(time % 1000));
    // Each of the four EntryKind values has a row in kKindNames, so the result is dereferenced
    // without a check.
    const auto named = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                    [kind](const KindName& k) { return k.kind == kind; });
    return std::string(stamp) + "-" + named->suffix;
}

std::optional<HistoryEntry> parseEntryName(const std::string& name)
{
    // Longer than the stamp plus its dash, so at least one suffix character follows the dash at
    // position 19.
    if (name.size() <= kStampLength + 1 || name[kStampLength] != '-')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int used = 0;
    // %n gives how many characters the scan used; requiring exactly 19 makes the scan end right
    // where the dash checked above stands.
    if (std::sscanf(name.c_str(), "%4d%2d%2d-%2d%2d%2d-%3d%n", &year, &month, &day, &hour, &minute, &second,
                    &millisecond, &used)
            != 7
        || used != static_cast<int>(kStampLength))
        return std::nullopt;
    // Everything after the dash must equal a kind's suffix exactly, so a name like "...-save.tmp"
    // is refused.
    const std::string suffix = name.substr(kStampLength + 1);
    const auto named = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                    [&suffix](const KindName& k) { return suffix == k.suffix; });
    if (named == std::end(kKindNames))
        return std::nullopt;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    HistoryEntry entry;
    entry.kind = named->kind;
    // timegm reads the fields as UTC, the inverse of gmtime_r in entryName, then the milliseconds
    // are added back.
    entry.time = static_cast<std::int64_t>(::timegm(&utc)) * 1000 + millisecond;
    // Only the name this time gives back is an entry's: "20261312-..." is not.
    if (entryName(entry.kind, entry.time) != name)
        return std::nullopt;
    return entry;
}

std::string backupCopyPath(const std::string& slotBackupFolder, const std::string& item)
{
    return joinPath(slotBackupFolder, item);
}

std::string backupFolderOfHistoryPath(const std::string& path)
{
    // Cuts at the first "/.tolva-history/"; a path without it makes find return npos, and substr
    // then gives back the whole path.
    return path.substr(0, path.find("/" + kHistoryFolderName + "/"));
}

SlotPlaces SlotPlaces::of(const std::string& installFolder, const std::string& slotKey)
{
    // The slot folder's name comes from slotBackupFolderName applied to the key.
    return named(installFolder, slotBackupFolderName(slotKey));
}

SlotPlaces SlotPlaces::named(const std::string& installFolder, const std::string& slotFolderName)
{
    SlotPlaces places;
    places.installFolder = installFolder;
    places.backupFolder = backupFolderPath(installFolder);
    places.slotFolderName = slotFolderName;
    places.slotFolder = joinPath(places.backupFolder, places.slotFolderName);
    // The same path historyFolderPath then slotHistoryPath would give, built from backupFolder
    // without deriving it again.
    places.historyFolder = joinPath(joinPath(places.backupFolder, kHistoryFolderName), places.slotFolderName);
    return places;
}

std::int64_t nowInMilliseconds()
{
    using namespace std::chrono;
    // Milliseconds of system_clock since the epoch, the unit entryName and HistoryEntry::time use.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tolva
