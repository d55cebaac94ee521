// An export opened for reading: a tar archive compressed with zstd, read
// straight from the file or through the sealing when it is encrypted.
// Nothing but tar and zstd is read, whatever the file claims to be.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/base/error.h"

struct archive;
struct archive_entry;

namespace tolva {

class ArchiveSource {
public:
    static Result<std::unique_ptr<ArchiveSource>> open(const std::string& path,
                                                       const std::optional<std::string>& passphrase);
    ~ArchiveSource();
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;

    // The next member; none at the end.
    Result<archive_entry*> next();
    archive* handle() { return archive_; }
    // The library's or the sealing's error, in words.
    Error failure(const std::string& what) const;
    // The file's bytes read so far (compressed), for progress.
    std::uint64_t consumed() const;

private:
    ArchiveSource() = default;
    struct Source;
    std::unique_ptr<Source> source_;
    archive* archive_ = nullptr;
};

}  // namespace tolva
