#include "core/transfer/slot_import.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/backup/history/history.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/known_hashes.h"
#include "core/backup/record/manifest.h"
#include "core/backup/record/save_walk.h"
#include "core/format/slot_keys.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"
#include "core/transfer/archive_source.h"
#include "core/transfer/home_rewrite.h"
#include "core/transfer/portable_path.h"

namespace tolva {
namespace {

// The description is small; a record holds a line per file.
constexpr std::int64_t kLargestDescription = 16 << 20;
constexpr std::int64_t kLargestRecord = 1 << 30;
// Text files up to this size are read whole to rewrite the home's path.
constexpr std::int64_t kLargestRewritten = 16 << 20;

std::vector<std::string> partsOf(const std::string& path)
{
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        parts.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

// A member's name below its save folder, checked: no empty, "." or ".."
// part, no NUL, within a path's length.
bool isCleanRelative(const std::string& path)
{
    if (path.empty() || path.size() > 4000 || path.front() == '/')
        return false;
    for (const std::string& part : partsOf(path))
        if (part.empty() || part == "." || part == ".." || part.size() > 255)
            return false;
    return true;
}

Result<std::string> readMember(archive* a, std::int64_t size, std::int64_t largest, const std::string& name)
{
    if (size < 0 || size > largest)
        return Error{EFBIG, name + " is larger than it can be"};
    std::string bytes(std::size_t(size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        const la_ssize_t got = archive_read_data(a, bytes.data() + at, bytes.size() - at);
        if (got <= 0)
            return Error{EBADMSG, name + " is cut short"};
        at += std::size_t(got);
    }
    return bytes;
}

// A member's time in nanoseconds, within the years a file system keeps
// (a hostile time would overflow).
std::int64_t nanosecondsOfMember(archive_entry* entry)
{
    const std::int64_t seconds = std::clamp<std::int64_t>(archive_entry_mtime(entry), 0, INT64_C(1) << 34);
    return seconds * 1000000000 + std::clamp<std::int64_t>(archive_entry_mtime_nsec(entry), 0, 999999999);
}

struct Folder {
    std::string path;  // relative to the save folder
    mode_t mode = 0755;
    std::int64_t mtimeNs = 0;
};

// One save being imported: made under a hidden name in the slot's history
// folder, checked member by member against its record.
struct SaveInProgress {
    const SlotImport* slot = nullptr;
    const ExportedSave* save = nullptr;
    std::string folderName;  // in the archive: "slots/03/<entry>"
    std::string place;       // "slot 3, save of <date>"
    std::string temporary;   // its folder while it is made; empty in a dry run
    UniqueFd root;
    std::optional<Contents> record;
    std::size_t matched = 0;
    std::uint64_t files = 0;
    std::vector<Folder> folders;
    // The hash of each file as written, so that its record reads none again.
    KnownHashes known;
    bool skipped = false;  // here already: read past
    std::optional<std::string> refusal;
    // The folder last opened below root, kept for the next member beside it.
    std::string openPath;
    UniqueFd openFolder;
};

class Importer {
public:
    Importer(const ImportRequest& request, ArchiveSource& source, ImportReport& report)
        : request_(request), source_(source), report_(report)
    {
    }

    Result<void> run();

private:
    Result<void> take(archive_entry* entry);
    void begin(const SlotImport& slot, const ExportedSave& save, const std::string& folderName);
    void finish();
    void refuse(const std::string& why);
    void takeRecord(archive_entry* entry);
    void takeEntry(archive_entry* entry, const std::string& rest);
    // The open folder holding relative (made as needed); -1 with a refusal.
    int parentOf(const std::string& relative);
    bool writeFile(archive_entry* entry, int folder, const std::string& name, const std::string& relative,
                   const ContentEntry& recorded);
    void setMetadata(int fd, archive_entry* entry);
    void install(SaveInProgress& save);
    std::string hereOf(const std::string& rest) const;
    std::string thereOf(const std::string& rest) const;

    const ImportRequest& request_;
    ArchiveSource& source_;
    ImportReport& report_;
    std::optional<SaveInProgress> save_;
    std::vector<std::string> finished_;  // save folders done, so that one seen again is refused
    // The saves taken whole so far, by their folder in the archive: the
    // root a second name of one of their files links to (-1 in a dry run).
    std::map<std::string, int> takenRoots_;
    std::vector<UniqueFd> keptRoots_;  // those roots, open for the whole import
    std::map<int, bool> latestTaken_;  // slot here -> its latest save imported
    std::uint64_t done_ = 0, total_ = 0;

public:
    // What may be written in all: the data folder's free space at the start,
    // less a margin for the rest of the system. A file that claims more
    // than a description said is stopped here, not by a full disk.
    std::uint64_t room = UINT64_MAX;

private:
    std::uint64_t written_ = 0;
};

std::string Importer::hereOf(const std::string& rest) const
{
    if (rest == "home")
        return request_.plan.toHome.substr(1);
    if (rest.compare(0, 5, "home/") == 0)
        return request_.plan.toHome.substr(1) + rest.substr(4);
    return rest.substr(5);  // "root/…"
}

std::string Importer::thereOf(const std::string& rest) const
{
    if (rest == "home")
        return request_.plan.fromHome.substr(1);
    if (rest.compare(0, 5, "home/") == 0)
        return request_.plan.fromHome.substr(1) + rest.substr(4);
    return rest.substr(5);
}

void Importer::refuse(const std::string& why)
{
    if (save_ && !save_->refusal) {
        save_->refusal = why;
        report_.refusedSaves.push_back({save_->place, why});
    }
}

void Importer::begin(const SlotImport& slot, const ExportedSave& save, const std::string& folderName)
{
    save_.emplace();
    save_->slot = &slot;
    save_->save = &save;
    save_->folderName = folderName;
    save_->place = "slot " + std::to_string(slot.slot) + ", save of " + isoDate(save.time);
    // The same export imported again: a save of that date is here already.
    for (const HistoryEntry& here :
         listSaves(request_.installFolder, SlotPlaces::of(request_.installFolder, slot.key).slotFolderName))
        if ((here.latest ? saveTimeOf(here.path) : here.time) == save.time) {
            save_->skipped = true;
            report_.alreadyHere.push_back(save_->place);
            // A later save of the file may name its files again: they are those here.
            UniqueFd root(::open((here.files.empty() ? here.path : here.files).c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            takenRoots_[folderName] = root ? root.get() : -1;
            if (root)
                keptRoots_.push_back(std::move(root));
            return;
        }
    if (request_.dryRun)
        return;
    const SlotPlaces places = SlotPlaces::of(request_.installFolder, slot.key);
    if (::mkdir(places.backupFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse("the backup folder cannot be made: " + std::string(std::strerror(errno)));
    const std::string history = historyFolderPath(request_.installFolder);
    if (::mkdir(history.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse("the history folder cannot be made: " + std::string(std::strerror(errno)));
    if (::mkdir(places.historyFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse("the slot's history folder cannot be made: " + std::string(std::strerror(errno)));
    std::string temporary = places.historyFolder + "/" + kImportFolderPrefix + "XXXXXX";
    if (!::mkdtemp(temporary.data()))
        return refuse("its folder cannot be made: " + std::string(std::strerror(errno)));
    save_->temporary = temporary;
    save_->root.reset(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!save_->root)
        refuse("its folder cannot be opened: " + std::string(std::strerror(errno)));
}

int Importer::parentOf(const std::string& relative)
{
    const std::size_t slash = relative.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    if (parent.empty())
        return save_->root.get();
    if (save_->openFolder && save_->openPath == parent)
        return save_->openFolder.get();
    UniqueFd at(::dup(save_->root.get()));
    for (const std::string& part : partsOf(parent)) {
        if (::mkdirat(at.get(), part.c_str(), 0700) != 0 && errno != EEXIST) {
            refuse("a folder cannot be made (" + std::string(std::strerror(errno)) + "): /" + relative);
            return -1;
        }
        // Never through a link: a member cannot reach outside the save.
        at.reset(::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!at) {
            refuse("a member lies below something that is not a folder: " + relative);
            return -1;
        }
    }
    save_->openPath = parent;
    save_->openFolder = std::move(at);
    return save_->openFolder.get();
}

void Importer::setMetadata(int fd, archive_entry* entry)
{
    // Permission bits only: neither set-user nor set-group from another machine.
    ::fchmod(fd, archive_entry_perm(entry) & 01777);
    archive_entry_xattr_reset(entry);
    const char* name = nullptr;
    const void* value = nullptr;
    std::size_t size = 0;
    while (archive_entry_xattr_next(entry, &name, &value, &size) == ARCHIVE_OK)
        if (std::strncmp(name, "user.", 5) == 0)  // the user's own; others belong to this system
            ::fsetxattr(fd, name, value, size, 0);
    const struct timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                      {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
    ::futimens(fd, times);
}

bool Importer::writeFile(archive_entry* entry, int folder, const std::string& name, const std::string& relative,
                         const ContentEntry& recorded)
{
    const std::int64_t size = archive_entry_size(entry);
    if (size < 0 || std::uint64_t(size) != recorded.size) {
        refuse("a file's size is not the one its record gives: " + relative);
        return false;
    }
    UniqueFd out;
    if (!request_.dryRun && (written_ += std::uint64_t(size)) > room) {
        refuse("it does not fit in the data folder's free space");
        return false;
    }
    if (!request_.dryRun) {
        out.reset(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            refuse("a file cannot be written (" + std::string(std::strerror(errno)) + "): " + relative);
            return false;
        }
    }
    FileHasher hasher;
    hasher.begin();
    std::string whole;
    std::vector<std::pair<std::int64_t, std::size_t>> pieces;  // the data between its holes
    const bool keepWhole = !request_.keepPaths && size <= kLargestRewritten;
    static const char zeros[64 * 1024] = {};
    std::int64_t reached = 0;
    // A hole reads as zeros: hashed as such, and held as such for a rewrite.
    const auto holeUpTo = [&](std::int64_t end) {
        for (std::int64_t gap; (gap = end - reached) > 0; reached += gap) {
            gap = std::min<std::int64_t>(gap, sizeof zeros);
            hasher.add(zeros, std::size_t(gap));
            if (keepWhole)
                whole.append(std::size_t(gap), '\0');
        }
    };
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    int status;
    while ((status = archive_read_data_block(source_.handle(), &block, &length, &offset)) == ARCHIVE_OK) {
        if (offset < reached || offset + std::int64_t(length) > size) {
            refuse("a file's data lies outside its size: " + relative);
            return false;
        }
        holeUpTo(offset);
        hasher.add(static_cast<const char*>(block), length);
        if (keepWhole && length > 0) {
            whole.append(static_cast<const char*>(block), length);
            pieces.push_back({std::int64_t(offset), length});
        }
        // A file held whole is written once it is checked (and perhaps rewritten), in one go.
        if (out && !keepWhole && length > 0 && ::pwrite(out.get(), block, length, offset) != ssize_t(length)) {
            refuse("a file cannot be written (" + std::string(std::strerror(errno)) + "): " + relative);
            return false;
        }
        reached = offset + std::int64_t(length);
        done_ += length;
    }
    if (status != ARCHIVE_EOF) {
        refuse("the file is damaged or cut short at " + relative);
        return false;
    }
    holeUpTo(size);
    if (hasher.digest() != recorded.hash) {
        refuse("a file is not as its record says (it changed on the way): " + relative);
        return false;
    }
    // A hole at the end is made by the length alone.
    if (out && reached < size && ::ftruncate(out.get(), size) != 0) {
        refuse("a file cannot be written (" + std::string(std::strerror(errno)) + "): " + relative);
        return false;
    }
    ContentHash written = recorded.hash;
    if (keepWhole) {
        std::optional<std::string> rewritten = rewrittenHome(whole, request_.plan.fromHome, request_.plan.toHome);
        bool failed = false;
        if (rewritten) {
            // Text holds no NUL byte, so no hole either: the file is still empty, and written in one piece.
            report_.rewritten.push_back("/" + relative);
            failed = out && ::pwrite(out.get(), rewritten->data(), rewritten->size(), 0) != ssize_t(rewritten->size());
            hasher.begin();
            hasher.add(rewritten->data(), rewritten->size());
            written = hasher.digest();
        } else if (out) {
            for (const auto& [at, bytes] : pieces)
                failed = failed || ::pwrite(out.get(), whole.data() + at, bytes, at) != ssize_t(bytes);
        }
        if (failed) {
            refuse("a file cannot be written (" + std::string(std::strerror(errno)) + "): " + relative);
            return false;
        }
    }
    if (!out)
        return true;
    setMetadata(out.get(), entry);
    struct stat st {};
    if (::fstat(out.get(), &st) == 0) {
        const FileId id{st.st_dev, st.st_ino};
        save_->known.add(id, std::uint64_t(st.st_size), platform::nanosecondsOf(st.st_mtim), written);
        if (::flistxattr(out.get(), nullptr, 0) == 0)
            save_->known.addWithoutAttributes(id);
    }
    return true;
}

void Importer::takeRecord(archive_entry* entry)
{
    Result<std::string> bytes =
        readMember(source_.handle(), archive_entry_size(entry), kLargestRecord, "the save's record");
    if (!bytes)
        return refuse(bytes.error().message);
    Result<Contents> record = parseContents(*bytes);
    if (!record)
        return refuse("its record is not one Tolva can read");
    if (record->beingChecked())
        return refuse("its record was not complete when it was exported");
    save_->record = std::move(*record);
}

void Importer::takeEntry(archive_entry* entry, const std::string& rest)
{
    if (!save_->record)
        return refuse("its files come before its record");
    if (rest != "home" && rest.compare(0, 5, "home/") != 0 && (rest.size() <= 5 || rest.compare(0, 5, "root/") != 0))
        return report_.leftOut.push_back({save_->folderName + "/" + rest, "it lies in no place a save has"});
    const std::string relative = hereOf(rest);
    const ContentEntry* recorded = save_->record->find(thereOf(rest));
    const char* hardlink = archive_entry_hardlink(entry);
    const mode_t type = archive_entry_filetype(entry);
    if (!recorded)
        return refuse("it holds something its record does not name: /" + relative);
    const EntryType expected = hardlink           ? EntryType::File
                               : type == AE_IFREG ? EntryType::File
                               : type == AE_IFDIR ? EntryType::Folder
                               : type == AE_IFLNK ? EntryType::Link
                               : type == AE_IFIFO ? EntryType::Pipe
                                                  : EntryType::CharDevice;
    if (type == AE_IFCHR || type == AE_IFBLK) {
        ++save_->matched;
        return report_.leftOut.push_back({"/" + relative, "a device is never made from a file"});
    }
    if (recorded->type != expected)
        return refuse("an entry is not of the type its record gives: /" + relative);
    ++save_->matched;
    if (expected == EntryType::Folder) {
        save_->folders.push_back({relative, mode_t(archive_entry_perm(entry) & 01777), nanosecondsOfMember(entry)});
        if (request_.dryRun)
            return;
        const int folder = parentOf(relative);
        if (folder < 0)
            return;
        const std::string name = relative.substr(relative.rfind('/') + 1);
        if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse("a folder cannot be made (" + std::string(std::strerror(errno)) + "): /" + relative);
        return;
    }
    const int folder = request_.dryRun ? -1 : parentOf(relative);
    if (!request_.dryRun && folder < 0)
        return;
    const std::string name = relative.substr(relative.rfind('/') + 1);
    if (hardlink) {
        // The first name lies in this save or one taken before; where it
        // lands follows from its name, so no name is kept per file.
        const std::vector<std::string> parts = partsOf(hardlink);
        const std::string firstSave = parts.size() >= 4 ? parts[0] + "/" + parts[1] + "/" + parts[2] : std::string();
        const std::string firstRest = firstSave.empty() ? std::string()
                                                        : std::string(hardlink).substr(firstSave.size() + 1);
        const bool here = firstSave == save_->folderName;
        const auto taken = takenRoots_.find(firstSave);
        if ((!here && taken == takenRoots_.end()) || !isCleanRelative(hardlink)
            || (firstRest.compare(0, 5, "home/") != 0 && firstRest.compare(0, 5, "root/") != 0))
            return refuse("a second name points to no file before it: /" + relative);
        ++save_->files;
        if (request_.dryRun)
            return;
        // The first name is reached without following any link on its way,
        // and must be a file: a forged record may have made a link there.
        const std::string first = hereOf(firstRest);
        UniqueFd holder(::dup(here ? save_->root.get() : taken->second));
        const std::vector<std::string> way = partsOf(first);
        for (std::size_t i = 0; holder && i + 1 < way.size(); ++i)
            holder.reset(::openat(holder.get(), way[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!holder || ::fstatat(holder.get(), way.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode))
            return refuse("a second name points to no file made by this import: /" + relative);
        if (::linkat(holder.get(), way.back().c_str(), folder, name.c_str(), 0) != 0)
            return refuse("a second name cannot be made (" + std::string(std::strerror(errno)) + "): /" + relative);
        return;
    }
    if (expected == EntryType::File) {
        ++save_->files;
        writeFile(entry, folder, name, relative, *recorded);
        return;
    }
    if (expected == EntryType::Link) {
        const char* target = archive_entry_symlink(entry);
        if (!target || recorded->linkTarget != target)
            return refuse("a link does not lead where its record says: /" + relative);
        std::string here = target;
        if (!request_.keepPaths)
            if (std::optional<std::string> moved =
                    rewrittenLinkTarget(here, request_.plan.fromHome, request_.plan.toHome)) {
                here = *moved;
                report_.rewritten.push_back("/" + relative);
            }
        if (!request_.dryRun && ::symlinkat(here.c_str(), folder, name.c_str()) != 0)
            return refuse("a link cannot be made (" + std::string(std::strerror(errno)) + "): /" + relative);
        if (!request_.dryRun) {
            const struct timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                              {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        return;
    }
    if (!request_.dryRun) {
        if (::mkfifoat(folder, name.c_str(), archive_entry_perm(entry) & 0777) != 0)
            return refuse("a pipe cannot be made (" + std::string(std::strerror(errno)) + "): /" + relative);
        const struct timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                          {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
        ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

Result<void> Importer::take(archive_entry* entry)
{
    std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();  // a folder's name as tar writes it
    // "slots/03/<entry name>/<rest>"
    const std::vector<std::string> parts = partsOf(name);
    if (parts.size() < 4 || parts[0] != "slots" || !isCleanRelative(name)) {
        report_.leftOut.push_back({name, "it is not part of any save the file describes"});
        return {};
    }
    const std::string folderName = parts[0] + "/" + parts[1] + "/" + parts[2];
    const std::string rest = name.substr(folderName.size() + 1);
    if (!save_ || save_->folderName != folderName) {
        finish();
        if (std::find(finished_.begin(), finished_.end(), folderName) != finished_.end()) {
            report_.leftOut.push_back({name, "its save came earlier in the file, and was taken as it was then"});
            return {};
        }
        const SlotImport* slot = nullptr;
        const ExportedSave* save = nullptr;
        for (const SlotImport& candidate : request_.plan.landings)
            for (const ExportedSave& one : candidate.exported->saves)
                if (one.folder == folderName) {
                    slot = &candidate;
                    save = &one;
                }
        if (!save) {
            report_.leftOut.push_back({name, "it is not part of any save the file describes"});
            return {};
        }
        if (slot->slot == 0) {
            finished_.push_back(folderName);
            return {};  // the slot is not imported; the preview said why
        }
        begin(*slot, *save, folderName);
    }
    if (save_->slot->slot == 0 || save_->refusal || save_->skipped)
        return {};
    if (rest == kContentsName)
        takeRecord(entry);
    else if (rest == kManifestName || rest == kSameAsNextName)
        ;  // written anew from the record, as a save here makes them
    else
        takeEntry(entry, rest);
    if (request_.progress)
        request_.progress(done_, total_);
    return {};
}

// The history entry for a save of that time: named after it exactly (the
// next free millisecond when it is taken), so the history keeps the dates
// saves were made on, however late they arrive.
std::string entryAt(const SlotPlaces& places, std::int64_t time)
{
    for (std::int64_t at = time;; ++at) {
        const std::string path = places.historyFolder + "/" + entryName(EntryKind::Save, at);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            return path;
    }
}

void Importer::install(SaveInProgress& save)
{
    const SlotPlaces places = SlotPlaces::of(request_.installFolder, save.slot->key);
    const std::string entry = entryAt(places, save.save->time);
    if (::rename(save.temporary.c_str(), entry.c_str()) != 0)
        return refuse("it cannot be put in the history (" + std::string(std::strerror(errno)) + ")");
    save.temporary.clear();
    ImportedSave imported{save.slot->slot, save.save->time, false, save.files};
    // The export's latest save becomes the slot's latest here; the one it
    // replaces stays in the history. A kill between the two renames leaves
    // both whole in the history.
    if (save.save->latest && !latestTaken_[save.slot->slot]) {
        struct stat st {};
        bool moved = true;
        if (::lstat(places.slotFolder.c_str(), &st) == 0) {
            const std::int64_t time = saveTimeOf(places.slotFolder);
            const std::string previous = entryAt(places, time ? time : nowInMilliseconds());
            moved = S_ISDIR(st.st_mode) && ::rename(places.slotFolder.c_str(), previous.c_str()) == 0;
        }
        if (moved && ::rename(entry.c_str(), places.slotFolder.c_str()) == 0) {
            imported.latest = true;
            latestTaken_[save.slot->slot] = true;
        }
    }
    report_.saves.push_back(imported);
}

// The save keeps the date it was made on: its record's time, and the time of
// its record of saved items, by which a slot's latest save is dated.
bool keepTime(SaveInProgress& save)
{
    Result<std::optional<std::string>> bytes = readContentsBytes(save.temporary);
    if (!bytes || !*bytes)
        return false;
    const std::optional<std::string> dated = recordWithTime(std::move(**bytes), save.save->time);
    if (!dated)
        return false;
    UniqueFd record(::openat(save.root.get(), kContentsName.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!record || ::write(record.get(), dated->data(), dated->size()) != ssize_t(dated->size()))
        return false;
    const struct timespec when = {save.save->time / 1000, (save.save->time % 1000) * 1000000};
    const struct timespec times[2] = {when, when};
    return ::utimensat(save.root.get(), kManifestName.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

void Importer::finish()
{
    if (!save_)
        return;
    SaveInProgress& save = *save_;
    finished_.push_back(save.folderName);
    if (save.skipped) {
        save_.reset();
        return;
    }
    if (save.slot->slot != 0 && !save.refusal) {
        std::size_t expected = 0;
        if (save.record)
            for (const ContentEntry& entry : save.record->entries)
                expected += entry.type != EntryType::Socket;
        if (!save.record)
            refuse("the file holds no record of it");
        else if (save.matched < expected)
            refuse(std::to_string(expected - save.matched) + " of its entries are missing from the file");
    }
    if (save.slot->slot != 0 && !save.refusal && !request_.dryRun) {
        // Folders get their modes and times once what they hold is made, deepest first.
        std::sort(save.folders.begin(), save.folders.end(),
                  [](const Folder& a, const Folder& b) { return a.path > b.path; });
        save.openFolder.reset();
        for (const Folder& folder : save.folders) {
            UniqueFd fd(
                ::openat(save.root.get(), folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd)
                continue;
            ::fchmod(fd.get(), folder.mode);
            const struct timespec times[2] = {{folder.mtimeNs / 1000000000, folder.mtimeNs % 1000000000},
                                              {folder.mtimeNs / 1000000000, folder.mtimeNs % 1000000000}};
            ::futimens(fd.get(), times);
        }
        std::vector<ContentItem> items;
        std::vector<std::string> saved;
        for (const ContentItem& item : save.record->items) {
            const std::string here = isInsideHome(item.path, request_.plan.fromHome)
                                         ? request_.plan.toHome + item.path.substr(request_.plan.fromHome.size())
                                         : item.path;
            items.push_back({here, item.saved});
            if (item.saved)
                saved.push_back(here);
        }
        // The record describes the bytes the save holds here, so Verify finds it whole.
        if (Result<void> written = writeContents(save.root.get(), save.temporary, items, nullptr, &save.known);
            !written)
            refuse("its record cannot be written: " + written.error().message);
        else if (Result<void> listed = Manifest(saved).write(save.root.get()); !listed)
            refuse("its record cannot be written: " + listed.error().message);
        else if (!keepTime(save))
            refuse("its date cannot be kept: " + std::string(std::strerror(errno)));
        else if (platform::syncFileSystemOf(save.root.get()) != 0)
            refuse("it cannot be written to the disk: " + std::string(std::strerror(errno)));
        if (!save.refusal)
            install(save);
    }
    if (save.slot->slot != 0 && !save.refusal && request_.dryRun)
        report_.saves.push_back({save.slot->slot, save.save->time, save.save->latest, save.files});
    if (!save.temporary.empty())
        (void)removeTree(save.temporary);
    if (save.slot->slot != 0 && !save.refusal) {
        // Later saves may name its files again.
        takenRoots_[save.folderName] = save.root ? save.root.get() : -1;
        if (save.root)
            keptRoots_.push_back(std::move(save.root));
    }
    save_.reset();
}

Result<void> Importer::run()
{
    for (const SlotImport& slot : request_.plan.landings)
        if (slot.slot != 0)
            for (const ExportedSave& save : slot.exported->saves)
                total_ += save.bytes;
    for (;;) {
        Result<archive_entry*> entry = source_.next();
        if (!entry) {
            // What came whole stays; the save cut off is refused.
            refuse(entry.error().message);
            finish();
            return {};
        }
        if (!*entry)
            break;
        if (Result<void> taken = take(*entry); !taken)
            return taken;
    }
    finish();
    // A slot whose saves the description names but the file does not hold.
    for (const SlotImport& slot : request_.plan.landings)
        if (slot.slot != 0)
            for (const ExportedSave& save : slot.exported->saves)
                if (std::find(finished_.begin(), finished_.end(), save.folder) == finished_.end())
                    report_.refusedSaves.push_back(
                        {"slot " + std::to_string(slot.slot) + ", save of " + isoDate(save.time),
                         "the file does not hold it"});
    return {};
}

// What a killed import left in the slots' history folders.
void removeLeftovers(const std::string& installFolder)
{
    const std::string history = historyFolderPath(installFolder);
    DIR* slotFolders = ::opendir(history.c_str());
    if (!slotFolders)
        return;
    while (const dirent* slot = ::readdir(slotFolders)) {
        if (slot->d_name[0] == '.')
            continue;
        const std::string folder = history + "/" + slot->d_name;
        DIR* entries = ::opendir(folder.c_str());
        if (!entries)
            continue;
        std::vector<std::string> left;
        while (const dirent* entry = ::readdir(entries))
            if (std::strncmp(entry->d_name, kImportFolderPrefix.c_str(), kImportFolderPrefix.size()) == 0)
                left.push_back(folder + "/" + entry->d_name);
        ::closedir(entries);
        for (const std::string& path : left)
            (void)removeTree(path);
    }
    ::closedir(slotFolders);
}

}  // namespace

namespace {

// The export opened, its description member the current one (its size given).
struct OpenedExport {
    std::unique_ptr<ArchiveSource> source;
    std::int64_t descriptionSize = 0;
};

Result<OpenedExport> openExport(const std::string& archivePath, const std::optional<std::string>& passphrase)
{
    Result<std::unique_ptr<ArchiveSource>> source = ArchiveSource::open(archivePath, passphrase);
    if (!source)
        return source.error();
    Result<archive_entry*> first = (*source)->next();
    if (!first)
        return first.error();
    if (!*first || std::strcmp(archive_entry_pathname(*first), kExportDescriptionName.c_str()) != 0)
        return Error{EBADMSG, archivePath + " is not an export of Tolva: it does not begin with its description"};
    return OpenedExport{std::move(*source), archive_entry_size(*first)};
}

}  // namespace

Result<ExportDescription> readExportDescription(const std::string& archivePath,
                                                const std::optional<std::string>& passphrase)
{
    Result<OpenedExport> opened = openExport(archivePath, passphrase);
    if (!opened)
        return opened.error();
    Result<std::string> bytes =
        readMember(opened->source->handle(), opened->descriptionSize, kLargestDescription, kExportDescriptionName);
    if (!bytes)
        return bytes.error();
    return parseDescription(QByteArray::fromStdString(*bytes));
}

Result<ImportReport> importArchive(const ImportRequest& request)
{
    Result<OpenedExport> opened = openExport(request.archivePath, request.passphrase);
    if (!opened)
        return opened.error();
    std::uint64_t room = UINT64_MAX;
    if (!request.dryRun) {
        removeLeftovers(request.installFolder);
        // The latest save of each slot holds about all the others share.
        std::uint64_t needed = 0;
        for (const SlotImport& slot : request.plan.landings)
            if (slot.slot != 0 && !slot.exported->saves.empty())
                needed += slot.exported->saves.front().bytes;
        struct statvfs space {};
        if (::statvfs(request.installFolder.c_str(), &space) == 0) {
            const std::uint64_t free = std::uint64_t(space.f_bavail) * space.f_frsize;
            if (needed > free)
                return Error{ENOSPC, "the saves need " + std::to_string(needed >> 20)
                                         + " MiB and the data folder's disk has " + std::to_string(free >> 20)
                                         + " MiB free: nothing was imported"};
            room = free - std::min<std::uint64_t>(free / 20, 64 << 20);
        }
    }
    ImportReport report;
    Importer importer(request, *opened->source, report);
    importer.room = room;
    if (Result<void> ran = importer.run(); !ran)
        return ran.error();
    return report;
}

}  // namespace tolva
