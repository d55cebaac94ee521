// The walk is iterative with a bounded number of open folders, like the copy
// and the removal, so a deep tree cannot exhaust the stack or descriptors.
#include "core/fs/inspect.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>

#include "core/fs/dircursor.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// Once this many folders are open, entering one more parks the shallowest open one: the 65th enter
// parks the first.
constexpr std::size_t kOpenFolders = 64;

// The flags are checked in a fixed order, so an entry that is both a mount point and immutable
// reports the mount.
std::optional<Reason> obstacleIn(const platform::EntryFacts& facts, const std::string& path)
{
    if (facts.mountRoot)
        return Reason(ReasonCode::MountedInside, {path});
    if (facts.immutable)
        return Reason(ReasonCode::Immutable, {path});
    if (facts.appendOnly)
        return Reason(ReasonCode::AppendOnly, {path});
    return std::nullopt;
}

struct Frame {
    DirCursor dir;
    // The folder's own device, passed to entryFactsAt as the parent device of each entry read from
    // it.
    dev_t device;
    std::size_t pathLength;  // path length before this folder's name
};

}  // namespace

namespace {

// With lookingFails, a folder that cannot be looked into is an obstacle too.
std::optional<Reason> obstacleAt(const std::string& path, bool lookingFails)
{
    // A failure to look becomes a reason only for the replacing check; for keeping it yields no
    // obstacle.
    const auto failed = [lookingFails](const std::string& why) {
        return lookingFails ? std::optional<Reason>(why) : std::nullopt;
    };
    std::string parentPath;
    std::string name;
    splitParent(path, parentPath, name);
    UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat parentStat {};
    if (!parent || ::fstat(parent.get(), &parentStat) != 0)
        return std::nullopt;  // the restore itself says why it cannot reach the folder
    const Result<platform::EntryFacts> item = platform::entryFactsAt(parent.get(), name.c_str(), parentStat.st_dev);
    if (!item) {
        const int error = item.error().code;
        // A vanished entry is no obstacle; any other error counts only when lookingFails.
        return error == ENOENT ? std::nullopt : failed(path + ": " + errorText(error));
    }
    if (auto why = obstacleIn(*item, path))
        return why;
    // A file or link has nothing inside to walk, and its own flags were just checked.
    if (!item->isDirectory)
        return std::nullopt;

    // at names the entry being looked at: it grows by one name per step down and is cut back to a
    // frame's pathLength on the way up.
    std::string at = path;
    std::deque<Frame> stack;
    // Index of the shallowest frame whose folder is still open; the frames before it are parked.
    std::size_t firstOpen = 0;
    auto enter = [&](int dirFd, const char* entryName, dev_t device) -> std::optional<Reason> {
        const int fd = openDirectoryAt(dirFd, entryName);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            if (error == ENOENT || error == ENOTDIR || error == ELOOP)
                return std::nullopt;  // gone or changed meanwhile: nothing to look into
            return failed(at + ": " + errorText(error));
        }
        if (stack.size() - firstOpen >= kOpenFolders) {
            if (const Result<void> parked = stack[firstOpen].dir.park(); !parked)
                return failed(at + ": " + errorText(parked.error().code));
            ++firstOpen;
        }
        // The caller sets pathLength once the name is known; the top frame keeps 0, which only
        // matters after the walk has ended.
        stack.push_back(Frame{DirCursor(fd, fileIdOf(st)), device, 0});
        return std::nullopt;
    };
    // The top folder's device is its own, from item, and its entries are compared against it.
    if (auto why = enter(parent.get(), name.c_str(), item->device))
        return why;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Result<std::optional<DirEntryView>> next = top.dir.next();
        if (next && *next) {
            const DirEntryView& entry = **next;
            const std::size_t length = at.size();
            at += '/';
            at += entry.name;
            // Each entry is examined through its folder's open descriptor and that folder's
            // device, so a differing device marks a mount point.
            const Result<platform::EntryFacts> facts = platform::entryFactsAt(top.dir.fd(), entry.name, top.device);
            if (!facts && facts.error().code != ENOENT)
                return failed(at + ": " + errorText(facts.error().code));
            if (facts) {
                if (auto why = obstacleIn(*facts, at))
                    return why;
                if (facts->isDirectory) {
                    const std::size_t depth = stack.size();
                    if (auto why = enter(top.dir.fd(), entry.name, facts->device))
                        return why;
                    // enter may push nothing when the folder vanished or changed meanwhile; then
                    // the name is trimmed from at as for a file.
                    if (stack.size() > depth) {
                        stack.back().pathLength = length;
                        // at keeps the child's name until that child's frame is left.
                        continue;
                    }
                }
            }
            at.resize(length);
            continue;
        }
        if (!next)
            return failed(at + ": " + errorText(next.error().code));
        // Back up one level, reopening a parked parent through "..".
        if (stack.size() >= 2 && stack[stack.size() - 2].dir.parked()) {
            // A failure to resume is reported as the folder having changed, and the look ends with
            // that reason.
            if (const Result<void> resumed = stack[stack.size() - 2].dir.resume(top.dir.fd()); !resumed)
                return failed(at + ": the folder changed while it was looked at: " + errorText(resumed.error().code));
            // The parent is open again, so the open window starts one frame shallower.
            --firstOpen;
        }
        at.resize(top.pathLength);
        stack.pop_back();
    }
    return std::nullopt;
}

}  // namespace

std::optional<Reason> obstacleToReplacing(const std::string& path)
{
    // Any folder that cannot be looked into blocks the replacement.
    return obstacleAt(path, true);
}

std::optional<Reason> obstacleToKeeping(const std::string& path)
{
    return obstacleAt(path, false);
}

}  // namespace tolva
