// Sharing an unchanged file with its previous copy (CopyOptions::previous):
// a save of a tree that barely changed then costs a name per file, not its
// bytes. "Unchanged" is what the copy itself kept of the file: its length,
// modification time, permission bits, owner and extended attributes, told
// apart cheaply by when the file last changed at all (below). The previous
// copy itself must be as its save recorded it: a copy changed since (its
// time put back) is never shared, so one damaged copy never spreads into
// later saves; the file is copied afresh and the copy named.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/copy/copy_walk.h"

namespace tolva {
namespace {

// A copy with this many names already gets no more: far below any file
// system's own limit, and a save per name would be a history beyond any length.
constexpr nlink_t kMostNames = 1000;

// Any change to a file (its bytes, permission bits, owner, attributes)
// moves its change time to the clock's tick, and no one can set that time
// back. A file that last changed well before its previous copy was begun is
// therefore as that copy holds it. "Well before" covers a tick and the
// moment between opening the file and making its copy.
constexpr long long kChangedBeforeCopyNanoseconds = 100'000'000;
// Where the file system keeps no time of making, the copy's change time
// (when its times were set, after its bytes) stands in, and a file copied
// for long may have changed meanwhile: only one quiet for longer counts, its
// attributes compared one by one.
constexpr long long kSettledNanoseconds = 2'000'000'000;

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

bool CopyWalk::looksUnchanged(const struct stat& st, const FileTask& task, platform::FileStat& previous,
                              bool& compareAttributes)
{
    if (platform::statAt(task.previousDir, task.previousName.c_str(), previous) != 0 || !S_ISREG(previous.mode))
        return false;
    const platform::FileStat now = platform::fileStatOf(st);
    if (previous.size != now.size || !sameTime(previous.modified, now.modified)
        || (previous.mode & 07777) != (now.mode & 07777) || previous.uid != now.uid || previous.gid != now.gid
        || previous.links >= kMostNames)
        return false;
    // Two files of the source never become one because their earlier copies were.
    {
        const std::lock_guard<std::mutex> lock(sharedMutex_);
        const auto shared = sharedPrevious_.find(fileIdOf(previous));
        if (shared != sharedPrevious_.end() && !(shared->second == fileIdOf(st)))
            return false;
    }
    compareAttributes = !previous.made;
    if (!compareAttributes)
        return platform::nanosecondsOf(*previous.made) - platform::nanosecondsOf(now.changed)
               > kChangedBeforeCopyNanoseconds;
    return platform::nanosecondsOf(previous.changed) - platform::nanosecondsOf(now.modified) > kSettledNanoseconds;
}

bool CopyWalk::linkUnchanged(const FileTask& task, FileTaskResult& result)
{
    // Only where links are the way to share, and for a file of one name: any
    // other goes the whole way, through its open descriptor.
    if (shareByClone_ || task.previousDir < 0)
        return false;
    struct stat st {};
    platform::FileStat previous;
    bool compareAttributes = false;
    const ContentEntry* recorded = nullptr;
    if (::fstatat(task.srcDir, task.srcName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || st.st_nlink != 1 || !looksUnchanged(st, task, previous, compareAttributes) || compareAttributes
        || checkPrevious(task, previous, -1, recorded) != Previous::AsRecorded)
        return false;
    return linkPrevious(st, previous, task, result);
}

UniqueFd CopyWalk::unchangedPrevious(int in, const struct stat& st, const FileTask& task, platform::FileStat& previous,
                                     const ContentEntry*& recorded, FileTaskResult& result)
{
    bool compareAttributes = false;
    if (task.previousDir < 0 || !looksUnchanged(st, task, previous, compareAttributes))
        return UniqueFd();
    // O_NONBLOCK: a pipe put under that name meanwhile must not hang the open.
    UniqueFd fd(::openat(task.previousDir, task.previousName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !(fileIdOf(opened) == fileIdOf(previous)))
        return UniqueFd();
    if (compareAttributes && !sameAttributes(in, fd.get()))
        return UniqueFd();
    const Previous state = checkPrevious(task, previous, fd.get(), recorded);
    if (state == Previous::Damaged)
        result.previousDamaged.push_back(task.path);
    return state == Previous::AsRecorded ? std::move(fd) : UniqueFd();
}

CopyWalk::Previous CopyWalk::checkPrevious(const FileTask& task, const platform::FileStat& previous, int fd,
                                           const ContentEntry*& recorded)
{
    const std::string below = task.path.substr(std::min(rootPathLength_, task.path.size()));
    recorded = previousRecord_ ? previousRecord_->find(previousRecordPath_ + below) : nullptr;
    if (!recorded || recorded->type != EntryType::File || recorded->hashPending)
        return Previous::NotProven;  // nothing says what the copy should hold
    // Any change since the record moved the change time, which no one sets back.
    if (recorded->ctimeNs != 0 && recorded->inode == static_cast<std::uint64_t>(previous.inode)
        && recorded->ctimeNs == platform::nanosecondsOf(previous.changed))
        return Previous::AsRecorded;
    // Another name made or removed (a later save's link, an expired save)
    // moves it too: then the copy is read against the record.
    if (fd < 0)
        return Previous::NotProven;
    ContentEntry now = entryOf(recorded->path, previous);
    if (now.size != recorded->size)
        return Previous::Damaged;
    if (recorded->attributes) {
        Result<std::vector<ContentAttribute>> attributes = attributesOf(fd);
        if (!attributes)
            return Previous::NotProven;
        now.attributes = std::move(*attributes);
    }
    // Metadata changed is no damage (Verify lists it), but the copy no
    // longer holds what the file has: it is not shared.
    if (!metadataDifferences(*recorded, now).empty())
        return Previous::NotProven;
    thread_local FileHasher hasher;
    const Result<ContentHash> hash = hasher.hashOpen(fd);
    if (!hash)
        return Previous::NotProven;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return Previous::NotProven;
    return *hash == recorded->hash ? Previous::AsRecorded : Previous::Damaged;
}

bool CopyWalk::linkPrevious(const struct stat& st, const platform::FileStat& previous, const FileTask& task,
                            FileTaskResult& result)
{
    // Claimed first: two workers never give one previous copy to two files.
    if (!claimPrevious(st, previous))
        return false;
    // Too many names already (EMLINK), another file system, a folder that
    // takes no links: then the file is copied. The previous folder is held
    // open, so the name is the one just looked at.
    if (::linkat(task.previousDir, task.previousName.c_str(), task.dstDir, task.dstName.c_str(), 0) != 0)
        return false;
    // Only the walk's own thread meets files of several names.
    if (st.st_nlink > 1)
        remember(st, fileIdOf(previous));
    ++result.entriesCopied;
    return true;
}

bool CopyWalk::claimPrevious(const struct stat& st, const platform::FileStat& previous)
{
    const std::lock_guard<std::mutex> lock(sharedMutex_);
    const auto claimed = sharedPrevious_.emplace(fileIdOf(previous), fileIdOf(st)).first;
    return claimed->second == fileIdOf(st);
}

}  // namespace tolva
