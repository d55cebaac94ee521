// Sharing an unchanged file with its previous copy (CopyOptions::previous):
// a save of a tree that barely changed then costs a name per file, not its
// bytes. "Unchanged" is what the copy itself kept of the file: its length,
// modification time, permission bits, owner and extended attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/backup/copy_walk.h"

namespace tolva {
namespace {

// A copy with this many names already gets no more: far below any file
// system's own limit, and a save per name would be a history beyond any length.
constexpr nlink_t kMostNames = 1000;

// File times move in clock ticks, not nanoseconds: a file written again
// within the tick of the write before keeps its time. Only a file whose time
// was well before its previous copy was made can be told unchanged by it.
constexpr long long kSettledNanoseconds = 2'000'000'000;

long long nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::optional<std::vector<std::string>> attributeNames(int fd, ssize_t size)
{
    std::vector<char> list(static_cast<std::size_t>(size));
    size = platform::listAttributes(fd, list.data(), list.size());
    if (size < 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (ssize_t at = 0; at < size;) {
        names.emplace_back(list.data() + at);
        at += static_cast<ssize_t>(names.back().size()) + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<char>> attributeValue(int fd, const std::string& name)
{
    const ssize_t length = platform::readAttribute(fd, name.c_str(), nullptr, 0);
    if (length < 0)
        return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(length) + 1);
    const ssize_t got = platform::readAttribute(fd, name.c_str(), value.data(), value.size());
    if (got < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// The same extended attributes on both. Most files have none, which one
// call each tells.
bool sameAttributes(int a, int b)
{
    const ssize_t sizeA = platform::listAttributes(a, nullptr, 0);
    const ssize_t sizeB = platform::listAttributes(b, nullptr, 0);
    if (sizeA <= 0 && sizeB <= 0)
        return true;
    if (sizeA <= 0 || sizeB <= 0)
        return false;
    const auto namesA = attributeNames(a, sizeA);
    const auto namesB = attributeNames(b, sizeB);
    if (!namesA || !namesB || *namesA != *namesB)
        return false;
    for (const std::string& name : *namesA) {
        const auto valueA = attributeValue(a, name);
        if (!valueA || valueA != attributeValue(b, name))
            return false;
    }
    return true;
}

}  // namespace

int CopyWalk::previousFolder() const
{
    return stack_.empty() ? previousParent_.get() : stack_.back().previous.get();
}

const char* CopyWalk::previousNameOf(const char* dstName) const
{
    return stack_.empty() ? previousName_.c_str() : dstName;
}

UniqueFd CopyWalk::unchangedPrevious(int in, const struct stat& st, const char* dstName, struct stat& previous)
{
    const int folder = previousFolder();
    if (folder < 0)
        return UniqueFd();
    // O_NONBLOCK: a pipe copied under that name must not hang the open.
    UniqueFd fd(::openat(folder, previousNameOf(dstName), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &previous) != 0 || !S_ISREG(previous.st_mode))
        return UniqueFd();
    if (previous.st_size != st.st_size
        || !sameTime(platform::modificationTimeOf(previous), platform::modificationTimeOf(st))
        || (previous.st_mode & 07777) != (st.st_mode & 07777) || previous.st_uid != st.st_uid
        || previous.st_gid != st.st_gid || previous.st_nlink >= kMostNames
        || nanoseconds(platform::changeTimeOf(previous)) - nanoseconds(platform::modificationTimeOf(st)) < kSettledNanoseconds)
        return UniqueFd();
    const auto shared = sharedPrevious_.find(fileIdOf(previous));
    if (shared != sharedPrevious_.end() && !(shared->second == fileIdOf(st)))
        return UniqueFd();
    if (!sameAttributes(in, fd.get()))
        return UniqueFd();
    return fd;
}

bool CopyWalk::linkPrevious(const struct stat& st, const struct stat& previous, const char* dstName, int dstDir)
{
    // Too many names already (EMLINK), another file system, a folder that
    // takes no links: then the file is copied.
    if (::linkat(previousFolder(), previousNameOf(dstName), dstDir, dstName, 0) != 0)
        return false;
    struct stat made {};
    if (::fstatat(dstDir, dstName, &made, AT_SYMLINK_NOFOLLOW) != 0 || !(fileIdOf(made) == fileIdOf(previous))) {
        (void)::unlinkat(dstDir, dstName, 0);
        return false;
    }
    rememberShared(st, previous);
    if (st.st_nlink > 1)
        remember(st, fileIdOf(previous));
    ++result_.entriesCopied;
    return true;
}

void CopyWalk::rememberShared(const struct stat& st, const struct stat& previous)
{
    sharedPrevious_.emplace(fileIdOf(previous), fileIdOf(st));
}

}  // namespace tolva
