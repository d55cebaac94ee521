/*
 * Writes the chosen slots' saves to a new archive file. exportSlots makes a temporary file beside
 * the target, writeArchive fills it, and only a file that was fully written and synced gets the
 * target name, through link. writeArchive first describes every slot and save, summing the bytes
 * to copy. It then streams a zstd-compressed pax tar through ArchiveWriter into an ArchiveSink:
 * either the plain file, or a SealedWriter when a passphrase is given. The description goes in
 * first, then each save's record files and its copies under portable names, while ArchiveWriter
 * counts entries and bytes into the ExportResult and reports progress.
 */
#include "core/transfer/slot_export.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSysInfo>

#include <algorithm>
#include <map>
#include <memory>

#include "core/backup/history/history.h"
#include "core/backup/places/backup_tree.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/save_walk.h"
#include "core/base/application_info.h"
#include "core/desktop/application_names.h"
#include "core/desktop/installed_applications.h"
#include "core/format/slot_keys.h"
#include "core/fs/fd.h"
#include "core/store/slot_store.h"
#include "core/transfer/portable_path.h"
#include "core/transfer/sealed_stream.h"

namespace tolva {
namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;
using EntryPtr = std::unique_ptr<archive_entry, void (*)(archive_entry*)>;

// libarchive's errno may be 0 or negative, so only a positive one is kept, and EIO is used
// otherwise.
Error archiveError(archive* a, const std::string& what)
{
    const char* message = archive_error_string(a);
    const int code = archive_errno(a);
    return Error{code > 0 ? code : EIO, what + ": " + (message ? message : "the archive library failed")};
}

// Empty when the uid has no passwd entry.
std::string userName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return entry->pw_name;
    return {};
}

// The names of a save folder's own records, which go into the archive beside
// the portable layout rather than inside it.
bool isRecordName(const std::string& relative)
{
    return relative == kContentsName || relative == kManifestName || relative == kSameAsNextName;
}

// The slot's saves to export, newest first: the latest only, or all kept.
std::vector<HistoryEntry> savesToExport(const ExportRequest& request, const SlotToExport& slot)
{
    // An empty list is kept as it is, and writeArchive then records the slot as unsaved.
    std::vector<HistoryEntry> saves = listSaves(request.installFolder, slotBackupFolderName(slot.key));
    if (!request.allSaves && saves.size() > 1)
        saves.resize(1);
    return saves;
}

// Where the archive's bytes go: the file itself, or through the sealing.
class ArchiveSink {
public:
    // write may be called many times. finish is called once, after libarchive has closed the
    // archive.
    virtual ~ArchiveSink() = default;
    virtual Result<void> write(const void* data, std::size_t size) = 0;
    virtual Result<void> finish() = 0;
};

class FileSink : public ArchiveSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    // EINTR is retried, and a write of zero bytes is taken as EIO, so that the loop cannot spin.
    Result<void> write(const void* data, std::size_t size) override
    {
        const char* at = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(fd_, at, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return Error::fromErrno(written < 0 ? errno : EIO, "cannot write the archive");
            at += written;
            size -= std::size_t(written);
        }
        return {};
    }
    // Nothing is buffered here. exportSlots syncs the fd itself.
    Result<void> finish() override { return {}; }

private:
    int fd_;
};

// The archive's bytes sealed with the passphrase on their way to the file.
class SealedSink : public ArchiveSink {
public:
    // The sink owns the sealed writer, so the key stream lives exactly as long as the sink.
    explicit SealedSink(SealedWriter writer) : writer_(std::move(writer)) {}
    Result<void> write(const void* data, std::size_t size) override { return writer_.write(data, size); }
    Result<void> finish() override { return writer_.finish(); }

private:
    SealedWriter writer_;
};

class ArchiveWriter {
public:
    // sink_ is held by reference, so the sink must outlive the writer.
    explicit ArchiveWriter(ArchiveSink& sink) : out_(archive_write_new(), archive_write_free), sink_(sink) {}

    // A last block of 1 byte stops libarchive padding, so the file ends where the compressed data
    // ends. open2 hands this to written as client data, so the ArchiveWriter must not move while
    // it is open.
    Result<void> open()
    {
        // Extended attributes in the form GNU tar reads too, not twice.
        if (archive_write_set_format_pax_restricted(out_.get()) != ARCHIVE_OK
            || archive_write_set_format_option(out_.get(), "pax", "xattrheader", "SCHILY") != ARCHIVE_OK
            || archive_write_add_filter_zstd(out_.get()) != ARCHIVE_OK
            || archive_write_set_bytes_in_last_block(out_.get(), 1) != ARCHIVE_OK
            || archive_write_open2(out_.get(), this, nullptr, &ArchiveWriter::written, nullptr, nullptr) != ARCHIVE_OK)
            return failure("cannot begin the archive");
        return {};
    }

    // A member made of bytes in hand: the description.
    Result<void> addBytes(const std::string& name, const QByteArray& bytes, std::int64_t time)
    {
        EntryPtr entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        archive_entry_set_size(entry.get(), bytes.size());
        archive_entry_set_mtime(entry.get(), time / 1000, (time % 1000) * 1000000);
        if (archive_write_header(out_.get(), entry.get()) < ARCHIVE_WARN
            || archive_write_data(out_.get(), bytes.constData(), std::size_t(bytes.size())) != bytes.size())
            return failure("cannot write " + name + " into the archive");
        ++result_->entries;
        return {};
    }

    // Every entry below source (a save's files folder), named by map (empty:
    // left out, but still walked into); when not deep, those at its top only.
    Result<void> addTree(const std::string& source, const std::function<std::string(const std::string&)>& map,
                         bool deep = true)
    {
        ArchivePtr disk(archive_read_disk_new(), archive_read_free);
        // Symbolic links are stored as links, not followed, and the reader stays on source's
        // filesystem.
        archive_read_disk_set_symlink_physical(disk.get());
        archive_read_disk_set_standard_lookup(disk.get());
        archive_read_disk_set_behavior(disk.get(), ARCHIVE_READDISK_NO_TRAVERSE_MOUNTS);
        if (archive_read_disk_open(disk.get(), source.c_str()) != ARCHIVE_OK)
            return archiveError(disk.get(), "cannot read " + source);
        EntryPtr entry(archive_entry_new(), archive_entry_free);
        for (;;) {
            archive_entry_clear(entry.get());
            const int status = archive_read_next_header2(disk.get(), entry.get());
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN)
                return archiveError(disk.get(), "cannot read " + source);
            const std::string path = archive_entry_pathname(entry.get());
            const std::string relative = path.size() > source.size() ? path.substr(source.size() + 1) : std::string();
            // When not deep, only the top entry is descended into, so its children are listed but
            // not entered.
            if ((deep || relative.empty()) && archive_read_disk_can_descend(disk.get()))
                archive_read_disk_descend(disk.get());
            const std::string name = relative.empty() ? std::string() : map(relative);
            if (name.empty())
                continue;
            if (Result<void> added = addEntry(disk.get(), entry.get(), path, name); !added)
                return added;
        }
        return {};
    }

    // The sink is finished only after libarchive has flushed its last bytes into it. A sealed
    // FINAL chunk therefore holds the archive's end.
    Result<void> close()
    {
        if (archive_write_close(out_.get()) != ARCHIVE_OK)
            return failure("cannot finish the archive");
        return sink_.finish();
    }

    // Must run before open's first entry, because addBytes and addEntry count into result_.
    void reportTo(ExportResult& result, std::uint64_t total,
                  const std::function<void(std::uint64_t, std::uint64_t)>& progress)
    {
        result_ = &result;
        total_ = total;
        progress_ = progress;
    }

private:
    // Returning -1 makes libarchive fail the call in progress. sinkError_ keeps the sink's own
    // error so that failure can return it instead of libarchive's copy.
    static la_ssize_t written(archive* a, void* self, const void* data, std::size_t size)
    {
        auto* writer = static_cast<ArchiveWriter*>(self);
        if (Result<void> done = writer->sink_.write(data, size); !done) {
            writer->sinkError_ = done.error();
            archive_set_error(a, done.error().code, "%s", done.error().message.c_str());
            return -1;
        }
        return la_ssize_t(size);
    }
    // The sink's own error where it failed, else the library's.
    Error failure(const std::string& what) { return sinkError_ ? *sinkError_ : archiveError(out_.get(), what); }

    Result<void> addEntry(archive* disk, archive_entry* entry, const std::string& path, const std::string& name)
    {
        const mode_t type = archive_entry_filetype(entry);
        // A socket is listed in left and not added.
        if (type == AE_IFSOCK) {
            result_->left.push_back({path, "a socket cannot be kept in an archive; it is made anew when it is needed"});
            return {};
        }
        archive_entry_set_pathname(entry, name.c_str());
        // Names of one file within the export are written once, then as links
        // to the first name: shared copies cost nothing twice.
        if (type != AE_IFDIR && archive_entry_nlink(entry) > 1) {
            const std::pair<dev_t, ino_t> key{archive_entry_dev(entry), archive_entry_ino64(entry)};
            const auto [at, first] = firstNames_.try_emplace(key, name);
            if (!first) {
                archive_entry_set_hardlink(entry, at->second.c_str());
                archive_entry_set_size(entry, 0);
                archive_entry_sparse_clear(entry);
            }
        }
        if (archive_write_header(out_.get(), entry) < ARCHIVE_WARN)
            return failure("cannot write " + path + " into the archive");
        ++result_->entries;
        // Directories, links, other types and empty files have no data to copy.
        if (type != AE_IFREG || archive_entry_size(entry) == 0)
            return {};
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        // reached is how far this entry's data has been written. The disk reader skips holes, so
        // blocks may jump ahead.
        la_int64_t reached = 0;
        int status = ARCHIVE_OK;
        while ((status = archive_read_data_block(disk, &block, &size, &offset)) == ARCHIVE_OK) {
            // A hole is given as zeros, which the writer leaves out again where
            // the entry lists its holes.
            static const char zeros[64 * 1024] = {};
            // For example, with reached at 0 and a block at offset 200000, this writes 65536,
            // 65536, 65536 and then 3392 zero bytes before the block.
            for (la_int64_t gap; (gap = offset - reached) > 0; reached += gap) {
                gap = std::min<la_int64_t>(gap, la_int64_t(sizeof zeros));
                if (archive_write_data(out_.get(), zeros, std::size_t(gap)) < 0)
                    return failure("cannot write " + path + " into the archive");
            }
            if (size > 0 && archive_write_data(out_.get(), block, size) < 0)
                return failure("cannot write " + path + " into the archive");
            reached = offset + la_int64_t(size);
            // Counts file data read from disk, not zeros or compressed bytes, so it stays
            // comparable with the total from describeSlot.
            result_->bytes += size;
        }
        if (status != ARCHIVE_EOF)
            return archiveError(disk, "cannot read " + path);
        // Progress is reported once per file, after its data.
        if (progress_)
            progress_(result_->bytes, total_);
        return {};
    }

    ArchivePtr out_;
    ArchiveSink& sink_;
    std::optional<Error> sinkError_;
    ExportResult* result_ = nullptr;
    std::uint64_t total_ = 0;
    std::function<void(std::uint64_t, std::uint64_t)> progress_;
    std::map<std::pair<dev_t, ino_t>, std::string> firstNames_;
};

// The description of one slot, with the saves it will carry; adds to total
// the bytes their copies hold.
ExportedSlot describeSlot(const ExportRequest& request, const SlotToExport& slot,
                          const std::vector<HistoryEntry>& saves, std::uint64_t& total)
{
    ExportedSlot described;
    described.slot = slot.number;
    described.name = slot.name;
    described.applicationPath = pathPart(slot.key);
    described.applicationId = desktopEntryIdOf(described.applicationPath);
    described.applicationName = applicationNameOfKey(slot.key);
    for (const std::string& item : slot.items)
        described.items.push_back({portableItem(item, request.homeFolder), !isInsideHome(item, request.homeFolder)});
    // %02d turns slot 3 into the folder slots/03. The buffer has room for seven characters.
    char number[8];
    std::snprintf(number, sizeof number, "%02d", slot.number);
    for (const HistoryEntry& save : saves) {
        ExportedSave one;
        one.folder = std::string("slots/") + number + "/" + entryName(EntryKind::Save, save.time);
        one.time = save.time;
        one.latest = save.latest;
        // Counted by walking the copies, not by loading the record, so that
        // the export's memory stays flat in the number of files.
        const std::string files = save.files.empty() ? save.path : save.files;
        // A save whose copies folder cannot be opened, or is a symbolic link, is described with 0
        // files and 0 bytes.
        if (UniqueFd root(::open(files.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); root) {
            // Problems met on the walk are gathered here and not passed on.
            std::vector<Problem> unread;
            walkTree(
                root.get(), files,
                [&](const std::string& path, int, const char*, const struct stat& st) {
                    // Counts regular files other than the record names, the same ones addTree
                    // later adds with their data.
                    if (S_ISREG(st.st_mode) && !isRecordName(path)) {
                        ++one.files;
                        one.bytes += std::uint64_t(st.st_size);
                    }
                    return S_ISDIR(st.st_mode);
                },
                unread);
        }
        total += one.bytes;
        described.saves.push_back(std::move(one));
    }
    return described;
}

Result<void> writeArchive(const ExportRequest& request, int fd, ExportResult& result)
{
    std::vector<std::vector<HistoryEntry>> saves;
    std::uint64_t total = 0;
    result.description.tolvaVersion = applicationVersion().toStdString();
    result.description.machine = QSysInfo::machineHostName().toStdString();
    result.description.user = userName();
    result.description.home = request.homeFolder;
    result.description.time = nowInMilliseconds();
    // saves and exportedSlots are filled in the same order, index s for slot s, which the loop
    // below relies on.
    for (const SlotToExport& slot : request.chosenSlots) {
        saves.push_back(savesToExport(request, slot));
        if (saves.back().empty())
            result.unsaved.push_back(slot.name);
        result.description.exportedSlots.push_back(describeSlot(request, slot, saves.back(), total));
    }

    std::unique_ptr<ArchiveSink> sink = std::make_unique<FileSink>(fd);
    // SealedWriter::begin writes its own header to fd before any archive byte.
    if (request.passphrase) {
        Result<SealedWriter> sealed = SealedWriter::begin(fd, *request.passphrase);
        if (!sealed)
            return sealed.error();
        sink = std::make_unique<SealedSink>(std::move(*sealed));
    }
    ArchiveWriter writer(*sink);
    writer.reportTo(result, total, request.progress);
    if (Result<void> opened = writer.open(); !opened)
        return opened;
    if (Result<void> added =
            writer.addBytes(kExportDescriptionName, descriptionJson(result.description), result.description.time);
        !added)
        return added;
    for (std::size_t s = 0; s < request.chosenSlots.size(); ++s) {
        const ExportedSlot& described = result.description.exportedSlots[s];
        for (std::size_t i = 0; i < saves[s].size(); ++i) {
            const HistoryEntry& save = saves[s][i];
            const std::string folder = described.saves[i].folder;
            // The records of the save itself, where its copies may lie in the next save's folder:
            // at its top, so that its copies are not walked twice.
            if (Result<void> records = writer.addTree(
                    save.path,
                    [&](const std::string& relative) {
                        // Every name that is not a record maps to empty, so the copies beside the
                        // records are skipped here.
                        return isRecordName(relative) ? folder + "/" + relative : std::string();
                    },
                    false);
                !records)
                return records;
            // files falls back to save.path when the save has no separate files folder. The record
            // names there are left out, since they went in above.
            const std::string files = save.files.empty() ? save.path : save.files;
            if (Result<void> copies = writer.addTree(files,
                                                     [&](const std::string& relative) {
                                                         return isRecordName(relative)
                                                                    ? std::string()
                                                                    : folder + "/"
                                                                          + portableEntry(relative, request.homeFolder);
                                                     });
                !copies)
                return copies;
        }
    }
    return writer.close();
}

}  // namespace

SlotToExport slotToExport(const SlotStore& store, int slot)
{
    const SlotContext context = store.contextOf(slot);
    const std::string shown = shownSlotName(store.slotName(slot), context.slotKey);
    // The stored slot name is used when shownSlotName gives nothing.
    return {slot, context.slotKey, shown.empty() ? store.slotName(slot) : shown, context.items};
}

Result<ExportResult> exportSlots(const ExportRequest& request)
{
    const std::string& target = request.archivePath;
    const std::size_t slash = target.rfind('/');
    // For example, x.tar gives ".", /x.tar gives "/" and a/b/x.tar gives "a/b".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // Any answer except "does not exist" refuses, including a permission error, so the export
    // never writes over a file.
    if (::access(target.c_str(), F_OK) == 0 || errno != ENOENT)
        return Error{EEXIST, target + " is there already: choose another name, or remove it first"};
    std::string temporary = folder + "/.tolva-tmp-export-XXXXXX";
    // The temporary file lives in the target's folder so that link can give it the target name
    // there. mkostemp fills in the X's inside temporary.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Error::fromErrno(errno, "cannot make the archive in " + folder);
    UniqueFd owned(fd);
    ExportResult result;
    Result<void> written = writeArchive(request, fd, result);
    // The data is synced before link, so the target name never points to a file whose bytes are
    // still unwritten.
    if (written && ::fsync(fd) != 0)
        written = Error::fromErrno(errno, "cannot write " + target);
    // The name is taken only by a whole archive, and never from another file.
    if (written && ::link(temporary.c_str(), target.c_str()) != 0)
        written = Error::fromErrno(errno, "cannot name the archive " + target);
    ::unlink(temporary.c_str());
    // By here the temporary name is gone either way. On success the target name keeps the file,
    // and on failure nothing is left.
    if (!written)
        return written.error();
    // The folder is synced so that the new name lasts. Its open and fsync do not change the
    // result.
    if (const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return result;
}

}  // namespace tolva
