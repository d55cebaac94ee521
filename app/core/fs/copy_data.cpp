/*
 * Copies one regular file's bytes by the cheapest way that still works: clone() tries a reflink,
 * else copy() or copySeen() fill a file made as usual. A file with holes goes through
 * copySparse(), which finds each data run with SEEK_DATA and SEEK_HOLE and passes it to
 * copySegment(); other files go to copySegment() whole. copySegment() tries copy_file_range, then
 * pread and pwrite through a buffer kept for reuse. tryClone_ and tryRange_ are never set back
 * once a not-supported error clears them, so later files skip that attempt.
 */
#include "core/fs/copy_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/platform/platform.h"

namespace tolva {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// A file with fewer blocks than its length has holes worth keeping.
bool looksSparse(const struct stat& st)
{
    // st_blocks counts 512-byte units: a 1 MiB file with 8 blocks has 4096 bytes allocated, and
    // 4096 < 1048576, so it is treated as sparse.
    return static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
}

}  // namespace

bool isNotSupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == ENOSYS || error == ENOTSUP;
}

UniqueFd FileDataCopy::clone(int in, const struct stat& st, int folderFd, const char* name, mode_t mode)
{
    // An empty file has nothing to share, so none is returned and the caller makes it as usual.
    if (!tryClone_ || st.st_size <= 0)
        return UniqueFd();
    UniqueFd out(platform::cloneFileAt(in, folderFd, name, mode));
    // Only a not-supported error turns cloning off for later files; after any other failure the
    // next file still tries.
    if (!out && isNotSupported(errno))
        tryClone_ = false;
    return out;
}

Result<void> FileDataCopy::copy(int in, int out, const struct stat& st)
{
    const off_t size = st.st_size;
    if (size <= 0)
        return {};
    if (looksSparse(st)) {
        // False comes only before anything was written, so the whole-file copy below can start
        // from offset 0.
        const Result<bool> sparse = copySparse(in, out, size);
        if (!sparse)
            return sparse.error();
        if (*sparse)
            return {};
    }
    const Result<off_t> reached = copySegment(in, out, 0, size);
    if (!reached)
        return reached.error();
    return {};
}

Result<bool> FileDataCopy::copySeen(int in, int out, const struct stat& st, const SeenBytes& seen)
{
    if (looksSparse(st)) {
        if (const Result<void> copied = copy(in, out, st); !copied)
            return copied.error();
        return false;
    }
    if (st.st_size > 0) {
        const Result<off_t> reached = copySegment(in, out, 0, st.st_size, &seen);
        if (!reached)
            return reached.error();
    }
    return true;
}

Result<bool> FileDataCopy::copySparse(int in, int out, off_t size)
{
    off_t end = size;  // less when the file shrank meanwhile
    for (off_t at = 0; at < end;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole is left
            // Only at offset 0, before any data is written, can the copy fall back to a whole-file
            // copy; later the same error is returned.
            if (at == 0 && (errno == EINVAL || isNotSupported(errno)))
                return false;  // the file system cannot tell: copy it whole
            return Error::fromErrno(errno, "finding the data");
        }
        if (data >= end)
            break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            if (errno != ENXIO)
                return Error::fromErrno(errno, "finding the data");
            end = data;  // it shrank below data
            break;
        }
        // Clipped to end, so data added after the length was taken is left out.
        const off_t stop = std::min(hole, end);
        const Result<off_t> reached = copySegment(in, out, data, stop);
        if (!reached)
            return reached.error();
        if (*reached < stop) {  // it shrank while being read
            end = *reached;
            break;
        }
        at = stop;
    }
    // A shrink inside a hole shows only in the length now.
    struct stat now {};
    // Example: size 100, data at 0 to 40, then a hole; if the file is now 70 bytes long, end
    // becomes 70, not 100.
    if (::fstat(in, &now) == 0 && now.st_size < end)
        end = now.st_size;
    // The length alone makes the trailing hole.
    int result;
    do
        result = ::ftruncate(out, end);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return Error::fromErrno(errno, "setting the length");
    return true;
}

Result<off_t> FileDataCopy::copySegment(int in, int out, off_t from, off_t to, const SeenBytes* seen)
{
    off_t inAt = from;
    off_t outAt = from;
    // The kernel path is skipped when seen is given, since those bytes must pass through the
    // buffer to be reported.
    while (!seen && tryRange_ && inAt < to) {
        const ssize_t n = platform::copyFileRange(in, &inAt, out, &outAt, static_cast<std::size_t>(to - inAt));
        if (n > 0)
            continue;  // both offsets moved on
        if (n == 0)
            return inAt;
        if (errno == EINTR)
            continue;
        // Offsets are explicit, so read and write can take over from here.
        if (!isNotSupported(errno) && errno != EINVAL)
            return Error::fromErrno(errno, "copying data");
        // inAt and outAt moved only by what was copied, so the loop below carries on from that
        // offset; later segments go straight to read and write.
        tryRange_ = false;
    }
    if (buffer_.empty())
        buffer_.resize(kBufferSize);
    while (inAt < to) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(to - inAt, static_cast<off_t>(buffer_.size())));
        const ssize_t n = ::pread(in, buffer_.data(), want, inAt);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::fromErrno(errno, "reading");
        if (n == 0)
            return inAt;
        if (const Result<void> written = writeAt(out, buffer_.data(), static_cast<std::size_t>(n), inAt); !written)
            return written.error();
        if (seen)
            (*seen)(buffer_.data(), static_cast<std::size_t>(n));
        inAt += n;
    }
    return inAt;
}

Result<void> FileDataCopy::writeAt(int out, const char* data, std::size_t length, off_t at)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(out, data, length, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Error::fromErrno(errno, "writing");
        data += written;
        length -= static_cast<std::size_t>(written);
        at += written;
    }
    return {};
}

}  // namespace tolva
