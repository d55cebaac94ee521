/*
 * Opens an export for reading and hands its members out one by one through libarchive. The file
 * must be a regular file. Its first bytes decide whether reads go through a SealedReader or
 * straight to the descriptor. Source is the client data behind the single read callback: it holds
 * the descriptor, the optional sealed reader, one reused buffer, the first read error and a
 * running byte count. ArchiveSource owns both Source and the archive handle. failure() returns the
 * error Source recorded before libarchive's own message, so a sealing or read error surfaces as
 * itself.
 */
#include "core/transfer/archive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/fs/fd.h"
#include "core/transfer/sealed_stream.h"

namespace tolva {

// The destructor frees the archive in its body, before source_ is destroyed as a member, so the
// callback never runs against a destroyed Source.
struct ArchiveSource::Source {
    UniqueFd fd;
    std::optional<SealedReader> sealed;
    // Every block handed to libarchive points into this one buffer, which stays valid until the
    // next read call, as libarchive's read callback requires.
    std::vector<char> buffer = std::vector<char>(256 * 1024);
    std::optional<Error> error;
    std::uint64_t consumed = 0;

    // Returns the byte count, 0 at the end of the file, or -1 on failure after keeping the Error
    // for failure().
    static la_ssize_t read(archive* a, void* self, const void** block)
    {
        auto* source = static_cast<Source*>(self);
        *block = source->buffer.data();
        if (source->sealed) {
            Result<std::size_t> got = source->sealed->read(source->buffer.data(), source->buffer.size());
            if (!got) {
                source->error = got.error();
                archive_set_error(a, got.error().code, "%s", got.error().message.c_str());
                return -1;
            }
            // In the sealed case this counts the bytes the sealed reader returns.
            source->consumed += *got;
            return la_ssize_t(*got);
        }
        for (;;) {
            const ssize_t got = ::read(source->fd.get(), source->buffer.data(), source->buffer.size());
            // A read interrupted by a signal is retried rather than reported.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                source->error = Error::fromErrno(errno, "cannot read the file");
                archive_set_error(a, errno, "%s", source->error->message.c_str());
                return -1;
            }
            source->consumed += std::uint64_t(got);
            return got;
        }
    }
};

Result<std::unique_ptr<ArchiveSource>> ArchiveSource::open(const std::string& path,
                                                           const std::optional<std::string>& passphrase)
{
    // A pipe or a device would hang or never end: only a regular file is read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return Error::fromErrno(errno, "cannot open " + path);
    struct stat st {};
    // O_NONBLOCK lets open return at once on a pipe; fstat then rejects anything that is not a
    // regular file, and the flag is cleared so later reads block normally.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Error{EINVAL, path + " is not a file"};
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    char head[64] = {};
    // pread leaves the file offset at 0 for the sealed reader or the plain reads. A failed or
    // empty read (got <= 0) treats the file as plain.
    const ssize_t got = ::pread(fd.get(), head, sizeof head, 0);
    std::unique_ptr<ArchiveSource> source(new ArchiveSource);
    source->source_ = std::make_unique<Source>();
    source->source_->fd = std::move(fd);
    if (got > 0 && looksSealed(std::string_view(head, std::size_t(got)))) {
        // Returning here drops the new source before any archive handle exists.
        if (!passphrase)
            return Error{EACCES, path + " is encrypted: its passphrase is needed"};
        Result<SealedReader> reader = SealedReader::begin(source->source_->fd.get(), *passphrase);
        if (!reader)
            return reader.error();
        source->source_->sealed.emplace(std::move(*reader));
    }
    source->archive_ = archive_read_new();
    archive_read_support_format_tar(source->archive_);
    archive_read_support_filter_zstd(source->archive_);
    archive_read_support_filter_none(source->archive_);
    // No open or close callbacks are given; the descriptor is closed by UniqueFd. On failure the
    // returned source is destroyed and its destructor frees the archive.
    if (archive_read_open(source->archive_, source->source_.get(), nullptr, &Source::read, nullptr) != ARCHIVE_OK)
        return source->failure(path + " is not an export Tolva can read");
    return source;
}

ArchiveSource::~ArchiveSource()
{
    if (archive_)
        archive_read_free(archive_);
}

// ARCHIVE_WARN still yields the entry; only worse statuses (failed, fatal) become errors. The end
// gives a null entry, not an error.
Result<archive_entry*> ArchiveSource::next()
{
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF)
        return static_cast<archive_entry*>(nullptr);
    if (status < ARCHIVE_WARN)
        return failure("the file is damaged or cut short");
    return entry;
}

Error ArchiveSource::failure(const std::string& what) const
{
    if (source_->error)
        return *source_->error;
    const char* message = archive_error_string(archive_);
    return Error{EBADMSG, what + (message ? std::string(": ") + message : std::string())};
}

std::uint64_t ArchiveSource::consumed() const
{
    return source_->consumed;
}

}  // namespace tolva
