// The configuration store: slot keys, slot names, preference lists and the
// current slot key, with the three property-list files that keep them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/format/plist_file.h"

namespace tolva {

inline constexpr int kSlotCount = 12;

struct StoreData {
    StringList slotKeys;                    // slot keys; entry n-1 belongs to slot n
    StringList slotNames;                   // slot names; entry n-1 belongs to slot n
    StringListMap preferenceLists;          // slot key -> preference list
    std::optional<std::string> currentKey;  // the current slot key, or none
    std::string slotFile;                   // slot file
    std::string preferenceListFile;         // preference list file
    std::string slotNameFile;               // slot name file
};

// "%@/Tolvane.plist" and its two siblings, made by text formatting.
std::string slotFilePath(const std::string& installFolder);
std::string preferenceListFilePath(const std::string& installFolder);
std::string slotNameFilePath(const std::string& installFolder);

struct LoadOutcome {
    // True when the slot file gave exactly twelve keys: only then are the
    // slots shown at start.
    bool keysGaveTwelve = false;
    // Plain-words notes on files that were not taken as they stand and were
    // kept aside, for the log.
    std::vector<std::string> notes;
};

// What loading does with a file whose content is not taken as it stands.
enum class UnusableFile {
    KeepAside,  // moved aside once ("<file>.unreadable") before anything can write over it
    // Left where it is: a reader without the lock must not rename a name
    // that the lock's holder may be replacing at that moment.
    LeaveInPlace,
};

// Loads the store from the three files in the install folder and applies the
// twelve-entry rules; an unusable file gives what a missing one gives.
LoadOutcome loadStore(StoreData& store, const std::string& installFolder,
                      UnusableFile unusable = UnusableFile::KeepAside);

// The store before anything is loaded: twelve unassigned slots with
// "Unassigned" names, no lists, no current slot, the three files' paths.
StoreData emptyStore(const std::string& installFolder);

// Writes the three files, each atomically. Returns one error per file that
// could not be written, naming it; the others are written all the same.
std::vector<Error> writeStore(const StoreData& store);

// Moves the file aside under "<path>.unreadable" (or ".unreadable.2", ...),
// never over an existing file. Returns the new path.
Result<std::string> setAside(const std::string& path);

// The preference list held under a key; an absent list is empty.
const StringList& preferenceList(const StoreData& store, const std::optional<std::string>& key);

}  // namespace tolva
