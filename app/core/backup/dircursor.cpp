/*
 * Walks one folder's entries from an open folder descriptor, skipping "." and "..", and lets a
 * deep walk give that descriptor back while a child folder is walked. park() reads every remaining
 * name and type into memory and closes the stream, so later next() calls are served from that
 * buffer. resume(childFd) then reopens the folder as the child's "..", and only if its file id is
 * still the one the cursor was made with. The order is park() before descending and resume() with
 * the child's descriptor after it.
 */
#include "core/backup/dircursor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tolva {
namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirCursor::DirCursor(int fd, FileId id) : id_(id)
{
    dir_ = ::fdopendir(fd);
    if (!dir_)
        fd_.reset(fd);  // keep it owned; next() then reports the error
}

DirCursor::~DirCursor()
{
    if (dir_)
        ::closedir(dir_);
}

DirCursor::DirCursor(DirCursor&& other) noexcept
    : dir_(other.dir_), fd_(std::move(other.fd_)), id_(other.id_), parked_(other.parked_),
      buffered_(other.buffered_), names_(std::move(other.names_)), types_(std::move(other.types_)),
      pos_(other.pos_)
{
    // The moved-from cursor must not close the stream this one now owns.
    other.dir_ = nullptr;
}

int DirCursor::fd() const
{
    if (parked_)
        return -1;
    // After resume(), dir_ stays null and fd_ holds the reopened folder; after a failed fdopendir,
    // fd_ holds the original descriptor.
    return dir_ ? ::dirfd(dir_) : fd_.get();
}

bool DirCursor::next(DirEntryView& entry, int& error)
{
    error = 0;
    // Once buffered, readdir is never used again, even after resume(), which only needs a
    // descriptor for openat.
    if (buffered_) {
        if (pos_ >= names_.size())
            return false;
        entry.name = names_[pos_].c_str();
        entry.type = types_[pos_];
        ++pos_;
        return true;
    }
    if (!dir_) {
        error = EBADF;
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first for the end
        // to report error 0.
        errno = 0;
        const dirent* item = ::readdir(dir_);
        if (!item) {
            error = errno;
            return false;
        }
        if (isDotOrDotDot(item->d_name))
            continue;
        entry.name = item->d_name;
        entry.type = item->d_type;
        return true;
    }
}

int DirCursor::park()
{
    if (parked_)
        return 0;
    int error = 0;
    if (!buffered_) {
        // Keep what is left to read; a deep walk is narrow, so this stays small.
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        DirEntryView entry;
        // On a read error the names read so far are still kept and the cursor parks anyway,
        // returning that error.
        while (next(entry, error)) {
            names.emplace_back(entry.name);
            types.push_back(entry.type);
        }
        names_ = std::move(names);
        types_ = std::move(types);
        pos_ = 0;
        buffered_ = true;
    }
    if (dir_) {
        ::closedir(dir_);
        dir_ = nullptr;
    }
    fd_.reset();
    parked_ = true;
    return error;
}

int DirCursor::resume(int childFd)
{
    if (!parked_)
        return 0;
    int error = 0;
    const int fd = reopenParent(childFd, id_, error);
    if (fd < 0)
        return error;
    fd_.reset(fd);
    parked_ = false;
    return 0;
}

int reopenParent(int childFd, FileId expected, int& error)
{
    const int fd = ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    // ESTALE when ".." is no longer the folder this cursor walked, for example when the child was
    // moved elsewhere.
    if (::fstat(fd, &st) != 0 || !(fileIdOf(st) == expected)) {
        error = ESTALE;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace tolva
