// Where everything lies in the backup tree, and the names it is made of:
//
//   <data folder>/SavedPrefs/<slot folder>/<item's absolute path>   the latest save
//   <data folder>/SavedPrefs/.tolva-history/<slot folder>/<entry>   earlier saves, undo entries
//
// A slot's places are computed once per operation (SlotPlaces) and passed
// down, rather than derived again from the data folder wherever needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolva {

inline const std::string kBackupFolderName = "SavedPrefs";
inline const std::string kHistoryFolderName = ".tolva-history";
// The records a save folder and an undo entry hold beside the copies.
inline const std::string kContentsName = ".tolva-contents";
// Items are absolute paths, so only an item at the very root of the file
// system could have this name; such an item is refused.
inline const std::string kManifestName = ".tolva-saved-items";
inline const std::string kUndoRecordName = ".tolva-undo";
// In an earlier save that held the same as the save after it, in place of
// its copies: its records stay, its files are those of the next save.
inline const std::string kSameAsNextName = ".tolva-same-as-next";

enum class EntryKind { Save, Restore, Delete, Undo };

struct HistoryEntry {
    std::string path;            // the entry's folder
    std::string slotFolderName;  // "03-Safari"
    EntryKind kind = EntryKind::Save;
    std::int64_t time = 0;  // milliseconds since the epoch (UTC)
    bool latest = false;    // the slot backup folder itself: the latest save
    // Where a save's copies lie: its own folder, or for a save that held the
    // same as the next (kSameAsNextName), that save's. Filled by listSaves.
    std::string files = {};
};

// <installFolder>/SavedPrefs
std::string backupFolderPath(const std::string& installFolder);
// <installFolder>/SavedPrefs/.tolva-history
std::string historyFolderPath(const std::string& installFolder);
// <installFolder>/SavedPrefs/.tolva-history/<slotFolderName>
std::string slotHistoryPath(const std::string& installFolder, const std::string& slotFolderName);
// The item's absolute path nested under the slot backup folder.
std::string backupCopyPath(const std::string& slotBackupFolder, const std::string& item);
// The backup folder a path in its history lies in.
std::string backupFolderOfHistoryPath(const std::string& path);

// "20261212-225431-123-save"
std::string entryName(EntryKind kind, std::int64_t time);
// Now, as saves and entries give their times: milliseconds since the epoch (UTC).
std::int64_t nowInMilliseconds();
// The kind and time an entry name holds; none for any other name (a
// temporary name, a user's file).
std::optional<HistoryEntry> parseEntryName(const std::string& name);

// One slot's places in the backup tree, made once from the data folder and
// the slot's key.
struct SlotPlaces {
    std::string installFolder;   // the data folder
    std::string backupFolder;    // <data folder>/SavedPrefs
    std::string slotFolderName;  // "03-Safari"
    std::string slotFolder;      // <backup folder>/03-Safari: the latest save
    std::string historyFolder;   // <backup folder>/.tolva-history/03-Safari

    static SlotPlaces of(const std::string& installFolder, const std::string& slotKey);
    // The same from the slot folder's name ("03-Safari"), as history entries give it.
    static SlotPlaces named(const std::string& installFolder, const std::string& slotFolderName);
    // Where the item's copy lies in the latest save.
    std::string copyOf(const std::string& item) const { return backupCopyPath(slotFolder, item); }
};

}  // namespace tolva
