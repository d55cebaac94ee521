// On disk, after a first line naming the format, tagged records of fixed
// width numbers (little-endian) and length-counted byte strings, so a path
// may hold any byte but NUL:
//   'T' time(i64)
//   'I' saved(u8) path            one per listed item
//   'E' path type(u8) size(u64) mode uid gid (u32) mtimeNs(i64) inode(u64)
//       ctimeNs(i64)
//       then a link's target or a file's 16-byte hash
//       then, for a file or folder, its attributes: count(u32), each a name
//       and a value (byte strings; a value may hold NUL)
//   'P' path                      one per file whose hash is still to come
//   'Z' items(u64) entries(u64)   last: a record cut short has none
// where a byte string is its length (u32) then its bytes. The first form
// ("Tolva contents 1") had no ctimeNs and no attributes; it is still read.
// A record with 'P' lines is "Tolva contents 3", its entries as in the second
// form: a save being checked. Once every hash is in, it is written again as
// the second form.
#include "core/backup/record/contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>

#include "core/backup/record/known_hashes.h"
#include "core/backup/record/manifest.h"
#include "core/base/paths.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

const std::string kHeaderStart = "Tolva contents ";

std::string headerOf(int format)
{
    return kHeaderStart + std::to_string(format) + "\n";
}
// Larger than any record of a settings backup; a bigger file is not one.
constexpr std::uint64_t kMaximumRecordSize = std::uint64_t(1) << 30;
// Written out in blocks, so the record is never held whole in memory twice.
constexpr std::size_t kWriteBlock = 1 << 20;

template <typename T>
void put(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
}

void putBytes(std::string& out, const std::string& bytes)
{
    put<std::uint32_t>(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
}

bool hasAttributes(EntryType type)
{
    return type == EntryType::File || type == EntryType::Folder;
}

void putEntry(std::string& out, const ContentEntry& entry, int format)
{
    out += 'E';
    putBytes(out, entry.path);
    out += static_cast<char>(entry.type);
    put(out, entry.size);
    put(out, entry.mode);
    put(out, entry.uid);
    put(out, entry.gid);
    put(out, entry.mtimeNs);
    put(out, entry.inode);
    if (format >= 2)
        put(out, entry.ctimeNs);
    if (entry.type == EntryType::Link)
        putBytes(out, entry.linkTarget);
    else if (entry.type == EntryType::File)
        out.append(reinterpret_cast<const char*>(entry.hash.data()), entry.hash.size());
    if (format < 2 || !hasAttributes(entry.type))
        return;
    const std::vector<ContentAttribute> none;
    const std::vector<ContentAttribute>& attributes = entry.attributes ? *entry.attributes : none;
    put<std::uint32_t>(out, static_cast<std::uint32_t>(attributes.size()));
    for (const ContentAttribute& attribute : attributes) {
        putBytes(out, attribute.name);
        putBytes(out, attribute.value);
    }
}

// The form the record is written in: being checked, or the one it was read in.
int writtenFormat(const Contents& contents)
{
    return contents.beingChecked() ? kContentsFormatBeingChecked : contents.format;
}

void putHead(std::string& out, int format, std::int64_t time, const std::vector<ContentItem>& items)
{
    out += headerOf(format);
    out += 'T';
    put(out, time);
    for (const ContentItem& item : items) {
        out += 'I';
        out += static_cast<char>(item.saved ? 1 : 0);
        putBytes(out, item.path);
    }
}

template <typename Entries>
void putEnd(std::string& out, const Entries& entries, std::size_t items, bool beingChecked)
{
    if (beingChecked) {
        for (const ContentEntry& entry : entries) {
            if (entry.hashPending) {
                out += 'P';
                putBytes(out, entry.path);
            }
        }
    }
    out += 'Z';
    put<std::uint64_t>(out, items);
    put<std::uint64_t>(out, entries.size());
}

// Reads a record with bounds checked at every step: a short or hostile
// record fails, and nothing is sized by a number it holds.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool atEnd() const { return at_ == data_.size(); }

    template <typename T>
    bool get(T& value)
    {
        if (data_.size() - at_ < sizeof(T))
            return false;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= std::uint64_t(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
        value = static_cast<T>(bits);
        at_ += sizeof(T);
        return true;
    }
    bool getBytes(std::string& bytes) { return getAnyBytes(bytes) && bytes.find('\0') == std::string::npos; }
    // The same, NUL allowed.
    bool getAnyBytes(std::string& bytes)
    {
        std::uint32_t length = 0;
        if (!get(length) || data_.size() - at_ < length)
            return false;
        bytes.assign(data_.substr(at_, length));
        at_ += length;
        return true;
    }
    bool getRaw(std::uint8_t* into, std::size_t size)
    {
        if (data_.size() - at_ < size)
            return false;
        std::memcpy(into, data_.data() + at_, size);
        at_ += size;
        return true;
    }

private:
    std::string_view data_;
    std::size_t at_ = 0;
};

bool isKnownType(char type)
{
    return std::string_view("fdlpscb").find(type) != std::string_view::npos;
}

// Relative, no empty, "." or ".." component: it names a place inside the save.
bool isInsidePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

bool getAttributes(Reader& in, ContentEntry& entry)
{
    std::uint32_t count = 0;
    if (!in.get(count))
        return false;
    // Each takes at least 8 bytes of the record: nothing is sized by count.
    std::vector<ContentAttribute> attributes;
    for (std::uint32_t i = 0; i < count; ++i) {
        ContentAttribute attribute;
        if (!in.getBytes(attribute.name) || attribute.name.empty() || !in.getAnyBytes(attribute.value))
            return false;
        attributes.push_back(std::move(attribute));
    }
    entry.attributes = std::move(attributes);
    return true;
}

bool getEntry(Reader& in, ContentEntry& entry, int format)
{
    char type = 0;
    if (!in.getBytes(entry.path) || !isInsidePath(entry.path) || !in.get(type) || !isKnownType(type))
        return false;
    entry.type = static_cast<EntryType>(type);
    if (!in.get(entry.size) || !in.get(entry.mode) || !in.get(entry.uid) || !in.get(entry.gid) || !in.get(entry.mtimeNs)
        || !in.get(entry.inode) || (format >= 2 && !in.get(entry.ctimeNs)))
        return false;
    // Only permission bits are ever recorded, and a restore sets what is.
    if (entry.mode > 07777)
        return false;
    if (entry.type == EntryType::Link && !in.getBytes(entry.linkTarget))
        return false;
    if (entry.type == EntryType::File && !in.getRaw(entry.hash.data(), entry.hash.size()))
        return false;
    return format < 2 || !hasAttributes(entry.type) || getAttributes(in, entry);
}

Error notARecord(const std::string& path)
{
    return Error::fromErrno(EBADMSG, "reading " + path);
}

}  // namespace

const ContentEntry* Contents::find(std::string_view path) const
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), path,
                                     [](const ContentEntry& entry, std::string_view p) { return entry.path < p; });
    return at != entries.end() && at->path == path ? &*at : nullptr;
}

ContentEntry* Contents::find(std::string_view path)
{
    return const_cast<ContentEntry*>(std::as_const(*this).find(path));
}

bool Contents::beingChecked() const
{
    return std::any_of(entries.begin(), entries.end(), [](const ContentEntry& entry) { return entry.hashPending; });
}

EntryType entryTypeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    if (S_ISFIFO(mode))
        return EntryType::Pipe;
    if (S_ISSOCK(mode))
        return EntryType::Socket;
    if (S_ISCHR(mode))
        return EntryType::CharDevice;
    if (S_ISBLK(mode))
        return EntryType::BlockDevice;
    return EntryType::File;
}

std::string entryTypeName(EntryType type)
{
    switch (type) {
    case EntryType::File: return QT_TRANSLATE_NOOP("tolva::EntryType", "file");
    case EntryType::Folder: return QT_TRANSLATE_NOOP("tolva::EntryType", "folder");
    case EntryType::Link: return QT_TRANSLATE_NOOP("tolva::EntryType", "link");
    case EntryType::Pipe: return QT_TRANSLATE_NOOP("tolva::EntryType", "pipe");
    case EntryType::Socket: return QT_TRANSLATE_NOOP("tolva::EntryType", "socket");
    case EntryType::CharDevice:
    case EntryType::BlockDevice: return QT_TRANSLATE_NOOP("tolva::EntryType", "device");
    }
    return QT_TRANSLATE_NOOP("tolva::EntryType", "file");
}

ContentEntry entryOf(const std::string& path, const platform::FileStat& st)
{
    ContentEntry entry;
    entry.path = path;
    entry.type = entryTypeOf(st.mode);
    entry.size = static_cast<std::uint64_t>(st.size);
    entry.mode = st.mode & 07777;
    entry.uid = st.uid;
    entry.gid = st.gid;
    entry.mtimeNs = platform::nanosecondsOf(st.modified);
    entry.inode = st.inode;
    entry.ctimeNs = platform::nanosecondsOf(st.changed);
    return entry;
}

Result<std::vector<ContentAttribute>> attributesOf(int fd)
{
    std::vector<ContentAttribute> attributes;
    ssize_t size = platform::listAttributes(fd, nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        return attributes;  // the file system holds none
    std::string names;
    // A name added between the two calls: asked again.
    for (int tries = 0; size > 0 && tries < 3; ++tries) {
        names.resize(static_cast<std::size_t>(size));
        size = platform::listAttributes(fd, names.data(), names.size());
        if (size >= 0 || errno != ERANGE)
            break;
        size = platform::listAttributes(fd, nullptr, 0);
    }
    if (size < 0)
        return Error::fromErrno(errno, "reading extended attributes");
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        ContentAttribute attribute;
        attribute.name = names.c_str() + at;
        at += attribute.name.size() + 1;
        ssize_t length = platform::readAttribute(fd, attribute.name.c_str(), nullptr, 0);
        if (length >= 0) {
            attribute.value.resize(static_cast<std::size_t>(length));
            length =
                platform::readAttribute(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size());
        }
        if (length < 0) {
            if (errno == ENODATA)
                continue;  // removed meanwhile
            return Error::fromErrno(errno, "reading extended attribute " + attribute.name);
        }
        attribute.value.resize(static_cast<std::size_t>(length));
        if (!attribute.name.empty())
            attributes.push_back(std::move(attribute));
    }
    std::sort(attributes.begin(), attributes.end(),
              [](const ContentAttribute& a, const ContentAttribute& b) { return a.name < b.name; });
    return attributes;
}

std::vector<std::string> metadataDifferences(const ContentEntry& recorded, const ContentEntry& now)
{
    std::vector<std::string> kinds;
    if (recorded.mode != now.mode)
        kinds.push_back("permissions");
    if (recorded.uid != now.uid || recorded.gid != now.gid)
        kinds.push_back("owner");
    if (recorded.mtimeNs != now.mtimeNs)
        kinds.push_back("time");
    if (recorded.attributes && now.attributes && *recorded.attributes != *now.attributes)
        kinds.push_back("extended attributes");
    return kinds;
}

std::string serializeContents(const Contents& contents)
{
    std::string out;
    const int format = writtenFormat(contents);
    putHead(out, format, contents.time, contents.items);
    const int entryFormat = std::min(format, kContentsFormat);
    for (const ContentEntry& entry : contents.entries)
        putEntry(out, entry, entryFormat);
    putEnd(out, contents.entries, contents.items.size(), format == kContentsFormatBeingChecked);
    return out;
}

Result<Contents> parseContents(std::string_view bytes)
{
    const Error bad = notARecord(kContentsName);
    Contents contents;
    for (contents.format = kContentsFormatBeingChecked; contents.format >= 1; --contents.format)
        if (bytes.substr(0, headerOf(contents.format).size()) == headerOf(contents.format))
            break;
    if (contents.format < 1)
        return bad;
    Reader in(bytes.substr(headerOf(contents.format).size()));
    const bool beingChecked = contents.format == kContentsFormatBeingChecked;
    if (beingChecked)
        contents.format = kContentsFormat;
    char tag = 0;
    if (!in.get(tag) || tag != 'T' || !in.get(contents.time))
        return bad;
    while (in.get(tag) && tag == 'I') {
        ContentItem item;
        std::uint8_t saved = 0;
        if (!in.get(saved) || saved > 1 || !in.getBytes(item.path) || item.path.empty() || item.path.front() != '/')
            return bad;
        item.saved = saved == 1;
        contents.items.push_back(std::move(item));
    }
    for (; tag == 'E'; tag = 0, (void)in.get(tag)) {
        ContentEntry entry;
        // In strictly rising order: each path once, and found by halving.
        if (!getEntry(in, entry, contents.format)
            || (!contents.entries.empty() && !(contents.entries.back().path < entry.path)))
            return bad;
        contents.entries.push_back(std::move(entry));
    }
    // The files still to be hashed, each once, in the entries' order.
    std::string lastPending;
    bool anyPending = false;
    for (; beingChecked && tag == 'P'; tag = 0, (void)in.get(tag)) {
        std::string path;
        if (!in.getBytes(path) || (anyPending && !(lastPending < path)))
            return bad;
        ContentEntry* entry = contents.find(path);
        if (!entry || entry->type != EntryType::File)
            return bad;
        entry->hashPending = true;
        lastPending = std::move(path);
        anyPending = true;
    }
    if (beingChecked && !anyPending)
        return bad;
    std::uint64_t items = 0;
    std::uint64_t entries = 0;
    if (tag != 'Z' || !in.get(items) || !in.get(entries) || !in.atEnd() || items != contents.items.size()
        || entries != contents.entries.size())
        return bad;
    return contents;
}

namespace {

// The entries of a record being written, each kept as its bytes in the
// record (a third of what it takes parsed) in blocks that are never moved,
// and put in order by path through a small index: a save's memory then
// grows by little more than its record's size.
class SerializedEntries {
public:
    // Adds the entry; its number, in the order added.
    std::size_t add(const ContentEntry& entry)
    {
        std::string bytes;
        putEntry(bytes, entry, kContentsFormat);
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes.size()) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(kBlock, bytes.size()));
        }
        std::string& block = blocks_.back();
        index_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                          static_cast<std::uint32_t>(bytes.size()), entry.hashPending});
        block += bytes;
        return index_.size() - 1;
    }

    // The file entry number `at` holds hash (its bytes end with the hash,
    // then the count of its attributes and their bytes).
    void setHash(std::size_t at, const ContentHash& hash, std::size_t attributesSize)
    {
        const Placed& placed = index_[at];
        std::memcpy(blocks_[placed.block].data() + placed.offset + placed.length - attributesSize - hash.size(),
                    hash.data(), hash.size());
    }

    void sortByPath()
    {
        std::sort(index_.begin(), index_.end(),
                  [this](const Placed& a, const Placed& b) { return pathOf(a) < pathOf(b); });
    }
    bool anyPending() const
    {
        return std::any_of(index_.begin(), index_.end(), [](const Placed& placed) { return placed.pending; });
    }
    std::size_t size() const { return index_.size(); }

    // Each entry's bytes in order, then the 'P' line of each pending one.
    template <typename Write>
    bool writeEach(const Write& write) const
    {
        for (const Placed& placed : index_)
            if (!write(std::string_view(blocks_[placed.block]).substr(placed.offset, placed.length)))
                return false;
        std::string pending;
        for (const Placed& placed : index_) {
            if (!placed.pending)
                continue;
            pending.clear();
            pending += 'P';
            putBytes(pending, std::string(pathOf(placed)));
            if (!write(pending))
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    struct Placed {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
        bool pending;
    };
    // After 'E', its length then its bytes.
    std::string_view pathOf(const Placed& placed) const
    {
        const std::string_view bytes = std::string_view(blocks_[placed.block]).substr(placed.offset, placed.length);
        std::uint32_t length = 0;
        Reader(bytes.substr(1)).get(length);
        return bytes.substr(5, length);
    }

    std::vector<std::string> blocks_;
    std::deque<Placed> index_;  // never copied whole as it grows
};

std::size_t attributesSizeOf(const ContentEntry& entry)
{
    std::size_t size = 4;
    if (entry.attributes)
        for (const ContentAttribute& attribute : *entry.attributes)
            size += 8 + attribute.name.size() + attribute.value.size();
    return size;
}

}  // namespace

Result<void> writeContents(int saveFolderFd, const std::string& displayPath, const std::vector<ContentItem>& items,
                           const Contents* previous, const KnownHashes* known, std::size_t threads, bool hashLater)
{
    SerializedEntries entries;
    std::vector<Problem> problems;
    int firstError = 0;  // the system's error number for the first problem, when it gave one
    FileHasher hasher;
    std::vector<HashRequest> toHash;  // read once the walk is done, side by side
    struct ToHash {
        std::size_t entry;
        std::size_t attributesSize;
        std::string path;
    };
    std::deque<ToHash> toHashEntry;  // their entries; toHash takes their paths after the walk
    const auto failed = [&](const std::string& path, int error) {
        firstError = firstError ? firstError : error;
        problems.push_back({joinPath(displayPath, path), errorText(error)});
    };
    // Every entry is looked at, a copy shared by a hard link too: its
    // change time moved when this save linked it, and is noted as it is now.
    walkSave(
        saveFolderFd, displayPath,
        [&](const std::string& path, int dirFd, const char* name, const struct stat& st) {
            ContentEntry entry = entryOf(path, platform::fileStatOf(st));
            const ContentEntry* before = previous ? previous->find(path) : nullptr;
            // The very copy the previous save recorded (the copy checked
            // it against that record before sharing it).
            const bool sameCopy = before && before->type == entry.type && before->inode == entry.inode
                                  && before->size == entry.size && before->mtimeNs == entry.mtimeNs
                                  && !before->hashPending;
            if (entry.type == EntryType::Link) {
                Result<std::string> target = linkTargetAt(dirFd, name, static_cast<std::size_t>(st.st_size));
                if (target)
                    entry.linkTarget = std::move(*target);
                else
                    failed(path, target.error().code);
            } else if (entry.type == EntryType::File) {
                if (sameCopy) {
                    entry.hash = before->hash;
                } else if (const std::optional<ContentHash> noted =
                               known ? known->find(FileId{st.st_dev, st.st_ino}, entry.size, entry.mtimeNs)
                                     : std::nullopt) {
                    entry.hash = *noted;
                } else if (hashLater) {
                    entry.hashPending = true;
                } else if (path.size() <= kLongestHashedPath) {
                    toHash.push_back({nullptr, st.st_dev, st.st_ino});
                    toHashEntry.push_back({entries.size(), 0, path});
                } else if (const Result<ContentHash> hash = hasher.hashAt(dirFd, name); hash) {
                    entry.hash = *hash;
                } else {
                    failed(path, hash.error().code);
                }
            }
            if (entry.type == EntryType::File || entry.type == EntryType::Folder) {
                if (sameCopy && before->attributes) {
                    entry.attributes = before->attributes;
                } else if (entry.type == EntryType::File && known
                           && known->withoutAttributes(FileId{st.st_dev, st.st_ino})) {
                    entry.attributes = std::vector<ContentAttribute>();
                } else {
                    const int flags = entry.type == EntryType::Folder ? O_DIRECTORY : O_NONBLOCK;
                    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags));
                    Result<std::vector<ContentAttribute>> attributes =
                        fd ? attributesOf(fd.get())
                           : Result<std::vector<ContentAttribute>>(Error::fromErrno(errno, path));
                    if (attributes)
                        entry.attributes = std::move(*attributes);
                    else
                        failed(path, attributes.error().code);
                }
            }
            if (!toHashEntry.empty() && toHashEntry.back().entry == entries.size())
                toHashEntry.back().attributesSize = attributesSizeOf(entry);
            entries.add(entry);
            return true;
        },
        problems);
    for (std::size_t i = 0; i < toHash.size(); ++i)
        toHash[i].path = &toHashEntry[i].path;
    const std::vector<HashResult> hashes = hashFiles(saveFolderFd, toHash, nullptr, threads);
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (!hashes[i].error) {
            entries.setHash(toHashEntry[i].entry, hashes[i].hash, toHashEntry[i].attributesSize);
            continue;
        }
        failed(*toHash[i].path, hashes[i].error);
    }
    if (!problems.empty())
        return Error{firstError ? firstError : EIO, problems.front().path + ": " + problems.front().reason};
    entries.sortByPath();
    const bool beingChecked = entries.anyPending();

    UniqueFd fd(
        ::openat(saveFolderFd, kContentsName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd)
        return Error::fromErrno(errno, "writing the record of the backup's contents");
    std::string block;
    putHead(block, beingChecked ? kContentsFormatBeingChecked : kContentsFormat, nowInMilliseconds(), items);
    const bool written = entries.writeEach([&](std::string_view bytes) {
        block += bytes;
        if (block.size() < kWriteBlock)
            return true;
        const bool whole = writeAll(fd.get(), block);
        block.clear();
        return whole;
    });
    if (!written)
        return Error::fromErrno(errno, "writing the record of the backup's contents");
    block += 'Z';
    put<std::uint64_t>(block, items.size());
    put<std::uint64_t>(block, entries.size());
    // Not synced on its own: the save syncs the whole file system before its
    // swap, and a sync of this file alone would force out the metadata of
    // every copy (each reflink's, on XFS) a second time.
    if (!writeAll(fd.get(), block))
        return Error::fromErrno(errno, "writing the record of the backup's contents");
    return {};
}

Result<std::optional<std::string>> readContentsBytes(const std::string& saveFolder)
{
    return readFileIfThere(joinPath(saveFolder, kContentsName), kMaximumRecordSize);
}

std::optional<std::string> recordWithTime(std::string bytes, std::int64_t time)
{
    for (int format = kContentsFormatBeingChecked; format >= 1; --format) {
        const std::string header = headerOf(format) + 'T';
        if (bytes.size() < header.size() + sizeof time || bytes.compare(0, header.size(), header) != 0)
            continue;
        std::string stamp;
        put(stamp, time);
        bytes.replace(header.size(), stamp.size(), stamp);
        return bytes;
    }
    return std::nullopt;
}

Result<std::optional<Contents>> readContents(const std::string& saveFolder)
{
    const std::string path = joinPath(saveFolder, kContentsName);
    const Result<std::optional<std::string>> bytes = readFileIfThere(path, kMaximumRecordSize);
    if (!bytes)
        return bytes.error().code == EINVAL || bytes.error().code == EFBIG ? notARecord(path) : bytes.error();
    if (!*bytes)
        return std::optional<Contents>();
    Result<Contents> parsed = parseContents(**bytes);
    if (!parsed)
        return notARecord(path);
    return std::optional<Contents>(std::move(*parsed));
}

namespace {

// What a save made before records existed holds: its files' sizes, and its
// leaves (what is not a folder, or an empty folder) when it lists no items.
void summarizeFolder(const std::string& folder, SaveSummary& summary, bool countLeaves)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return;
    std::vector<Problem> problems;
    std::string lastFolder;
    walkSave(
        fd.get(), folder,
        [&](const std::string& path, int, const char*, const struct stat& st) {
            if (S_ISREG(st.st_mode))
                summary.bytes += static_cast<std::uint64_t>(st.st_size);
            if (countLeaves) {
                // Depth first: a folder followed by something inside it is no leaf.
                if (!lastFolder.empty()
                    && !(path.size() > lastFolder.size() && path.compare(0, lastFolder.size(), lastFolder) == 0
                         && path[lastFolder.size()] == '/'))
                    ++summary.itemsSaved;
                lastFolder = S_ISDIR(st.st_mode) ? path : std::string();
                if (!S_ISDIR(st.st_mode))
                    ++summary.itemsSaved;
            }
            return true;
        },
        problems);
    if (countLeaves && !lastFolder.empty())
        ++summary.itemsSaved;
}

}  // namespace

Result<SaveSummary> summarizeSave(const HistoryEntry& save)
{
    SaveSummary summary;
    summary.time = save.time;
    const Result<std::optional<Contents>> record = readContents(save.path);
    if (!record)
        return record.error();
    if (*record) {
        const Contents& contents = **record;
        summary.recorded = true;
        summary.beingChecked = contents.beingChecked();
        summary.time = contents.time;
        for (const ContentItem& item : contents.items) {
            if (item.saved)
                ++summary.itemsSaved;
            else
                summary.missingItems.push_back(item.path);
        }
        for (const ContentEntry& entry : contents.entries)
            if (entry.type == EntryType::File)
                summary.bytes += entry.size;
        return summary;
    }
    const Result<std::optional<Manifest>> manifest = Manifest::read(save.path);
    if (!manifest)
        return manifest.error();
    if (*manifest)
        summary.itemsSaved = (*manifest)->items().size();
    summarizeFolder(save.path, summary, !*manifest);
    return summary;
}

}  // namespace tolva
