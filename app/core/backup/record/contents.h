// The contents record of a save: every entry's path, type, size, mode,
// owner, times, link target and content hash, written last and durably into
// the save's folder as ".tolva-contents", so that a save can be verified
// later and a damaged copy is never restored. It also lists the items the
// list held at that save and which of them were missing then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/places/backup_tree.h"
#include "core/backup/record/save_walk.h"
#include "core/base/error.h"
#include "core/platform/platform.h"

namespace tolva {

class KnownHashes;

// One listed item and what became of it at that save.
struct ContentItem {
    std::string path;    // absolute, as listed
    bool saved = false;  // false: it was missing
    bool operator==(const ContentItem&) const = default;
};

// An extended attribute of a file or folder, as recorded.
struct ContentAttribute {
    std::string name;
    std::string value;  // any bytes
    bool operator==(const ContentAttribute&) const = default;
};

enum class EntryType : char {
    File = 'f',
    Folder = 'd',
    Link = 'l',
    Pipe = 'p',
    Socket = 's',
    CharDevice = 'c',
    BlockDevice = 'b'
};

// One entry below the save folder, as it was when the save was made.
struct ContentEntry {
    std::string path;  // relative to the save folder: "home/u/.config/app.conf"
    EntryType type = EntryType::File;
    // A file whose hash is still to come: its copy is made and synced, and
    // is hashed after the save's report (hash is empty until then).
    bool hashPending = false;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;  // of the backup copy: a copy shared with the next save keeps its hash
    // The copy's change time when recorded: no one can set it back, so a
    // copy whose inode still shows it is as recorded. 0: not noted (a
    // record of the first form).
    std::int64_t ctimeNs = 0;
    std::string linkTarget = {};
    ContentHash hash = {};  // files only
    // A file's or folder's extended attributes, sorted by name; none: not
    // recorded (a link, pipe, socket or device, or a record of the first form).
    std::optional<std::vector<ContentAttribute>> attributes = {};
    bool operator==(const ContentEntry&) const = default;
};

// The form a record is written in: 1 had no change times nor attributes.
inline constexpr int kContentsFormat = 2;
// The form of a record with hashes still to come (entries as in the second).
inline constexpr int kContentsFormatBeingChecked = 3;

struct Contents {
    std::int64_t time = 0;  // when the save was made, ms since the epoch (UTC)
    std::vector<ContentItem> items;
    std::vector<ContentEntry> entries;  // sorted by path (bytewise), each path once
    int format = kContentsFormat;       // as read, and written back the same

    // The entry at path, or null.
    const ContentEntry* find(std::string_view path) const;
    ContentEntry* find(std::string_view path);
    // Some file's hash is still to come: the save is not yet checked, and
    // nothing may call it intact.
    bool beingChecked() const;
};

// The type an lstat gives, as recorded.
EntryType entryTypeOf(mode_t mode);
// The type in a word: "file", "folder", "link", "pipe", "socket", "device".
// In English, marked for translation in the context "tolva::EntryType".
std::string entryTypeName(EntryType type);
// An entry's status as recorded (its hash and attributes left empty).
ContentEntry entryOf(const std::string& path, const platform::FileStat& st);
// The extended attributes of an open file or folder, sorted by name.
Result<std::vector<ContentAttribute>> attributesOf(int fd);
// What of an entry's metadata differs between the record and now (both as
// entryOf gives them, attributes where recorded): "permissions", "owner",
// "time", "extended attributes", in that order; empty when none does.
std::vector<std::string> metadataDifferences(const ContentEntry& recorded, const ContentEntry& now);

// Records every entry below the open save folder into it (O_EXCL; the caller
// syncs it, with the copies).
// Files whose copy is the very one recorded in previous, the record of the
// save it replaces (the same inode, size and time), take the hash from there
// instead of being read again.
// Files whose hash the copy noted (known) are not read either. The others
// are hashed on `threads` threads (as workThreads takes it), or, with
// hashLater, left for finishRecord (record/later_check.h) to hash after
// the save's report: the record is then one being checked.
Result<void> writeContents(int saveFolderFd, const std::string& displayPath, const std::vector<ContentItem>& items,
                           const Contents* previous = nullptr, const KnownHashes* known = nullptr,
                           std::size_t threads = 0, bool hashLater = false);
// The record of the save at saveFolder; none when it has none, an error when
// it cannot be read or is not a whole record (EBADMSG).
Result<std::optional<Contents>> readContents(const std::string& saveFolder);
// The bytes of the record of the save at saveFolder as they lie; none when it
// has none.
Result<std::optional<std::string>> readContentsBytes(const std::string& saveFolder);
// Those bytes with the save's time changed, the rest untouched; none when
// they do not begin as a record does.
std::optional<std::string> recordWithTime(std::string bytes, std::int64_t time);
// The bytes of a record, as written and read.
std::string serializeContents(const Contents& contents);
Result<Contents> parseContents(std::string_view bytes);

// What the list of saves shows of one save.
struct SaveSummary {
    std::int64_t time = 0;  // when it was made, ms since the epoch (UTC)
    std::size_t itemsSaved = 0;
    std::uint64_t bytes = 0;                // the files' sizes added up
    std::vector<std::string> missingItems;  // listed, but not there to save
    bool recorded = false;                  // false: a save made before contents were recorded
    bool beingChecked = false;              // its record still waits for some files' hashes
};

// Reads the save's record; a save without one gives what its folder shows.
Result<SaveSummary> summarizeSave(const HistoryEntry& save);

}  // namespace tolva
