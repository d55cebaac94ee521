/*
 * A cursor reads a folder through a DIR stream until park() reads the rest into names_ and types_
 * and closes the descriptor; next() then serves the kept entries whether parked or not. resume()
 * brings back a descriptor only after reopenParent() confirms through ".." that it reaches the
 * same device and inode.
 */
#include "core/fs/dircursor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tolva {
namespace {

bool isDotOrDotDot(const char* name)
{
    // Matches exactly "." and ".."; names like ".x" or "..a" pass.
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
    // closedir also closes the descriptor the stream was made from; fd_ closes only its own.
    if (dir_)
        ::closedir(dir_);
}

DirCursor::DirCursor(DirCursor&& other) noexcept
    : dir_(other.dir_),
      fd_(std::move(other.fd_)),
      id_(other.id_),
      parked_(other.parked_),
      buffered_(other.buffered_),
      names_(std::move(other.names_)),
      types_(std::move(other.types_)),
      pos_(other.pos_)
{
    // Without this, both cursors would call closedir on the same stream.
    other.dir_ = nullptr;
}

int DirCursor::fd() const
{
    if (parked_)
        return -1;
    return dir_ ? ::dirfd(dir_) : fd_.get();
}

void appendName(std::string& path, const char* name)
{
    // "" with a gives "a", "/" with a gives "/a", "/x" with a gives "/x/a".
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
}

Result<std::optional<DirEntryView>> DirCursor::next()
{
    if (buffered_) {
        if (pos_ >= names_.size())
            return std::optional<DirEntryView>();
        const DirEntryView entry{names_[pos_].c_str(), types_[pos_]};
        ++pos_;
        return std::optional<DirEntryView>(entry);
    }
    if (!dir_)
        return Error::fromErrno(EBADF, "reading the folder");
    for (;;) {
        // Cleared first: readdir returns null both at the end and on error, and only errno tells
        // them apart.
        errno = 0;
        const dirent* item = ::readdir(dir_);
        if (!item) {
            if (errno != 0)
                return Error::fromErrno(errno, "reading the folder");
            return std::optional<DirEntryView>();
        }
        if (!isDotOrDotDot(item->d_name))
            return std::optional<DirEntryView>(DirEntryView{item->d_name, item->d_type, item->d_ino});
    }
}

Result<void> DirCursor::park()
{
    if (parked_)
        return {};
    // On a read error, the entries read so far are still kept and the descriptor still closed; the
    // error is returned.
    Result<void> result;
    if (!buffered_) {
        // Keep what is left to read; a deep walk is narrow, so this stays small.
        std::vector<std::string> names;
        std::vector<unsigned char> types;
        for (;;) {
            const Result<std::optional<DirEntryView>> entry = next();
            if (!entry)
                result = entry.error();
            if (!entry || !*entry)
                break;
            names.emplace_back((*entry)->name);
            types.push_back((*entry)->type);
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
    return result;
}

Result<void> DirCursor::resume(int childFd)
{
    // On failure the cursor stays parked with no descriptor, so resume can be called again.
    if (!parked_)
        return {};
    Result<UniqueFd> parent = reopenParent(childFd, id_);
    if (!parent)
        return parent.error();
    fd_ = std::move(*parent);
    parked_ = false;
    return {};
}

Result<UniqueFd> reopenParent(int childFd, FileId expected)
{
    UniqueFd fd(::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return Error::fromErrno(errno, "reopening the folder above");
    struct stat st {};
    // A failed fstat is reported as ESTALE too, since the identity could not be confirmed.
    if (::fstat(fd.get(), &st) != 0 || !(fileIdOf(st) == expected))
        return Error::fromErrno(ESTALE, "reopening the folder above");
    return fd;
}

}  // namespace tolva
