// The removal: every entry is removed relative to its open folder with
// unlinkat, and folders are entered with O_NOFOLLOW, so a link put in a
// folder's place meanwhile is removed as a link and never leads outside the
// tree. A mount point met on the way is never entered (a bind mount of the
// same file system included): it stays, and so do the folders holding it.
// The walk is iterative with a bounded number of open folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <unordered_set>

#include "core/fs/dircursor.h"
#include "core/fs/fd.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

constexpr std::size_t kOpenFolders = 64;

class RemoveWalk {
public:
    RemoveWalk(const std::string& display, RemoveResult& result) : path_(display), result_(result) {}

    void run(int dirFd, const std::string& name);

private:
    struct Frame {
        DirCursor cursor;
        std::string name;             // its name in the folder above
        std::size_t pathLength;       // path_ length before that name
        bool keepsSomething = false;  // a mount point below stays, so this folder does too
    };

    void removeEntry(int dirFd, const char* name, unsigned char typeHint);
    void enterFolder(int dirFd, const char* name);
    void leaveFolder();
    void leaveMountPoint()
    {
        result_.left.push_back({path_, "another file system is mounted here; it was left as it is"});
        if (!stack_.empty())
            stack_.back().keepsSomething = true;
    }
    void fail(const std::string& what, int error)
    {
        result_.errors.push_back({path_, what.empty() ? errorText(error) : what + ": " + errorText(error)});
    }
    // The system's words, and for a refusal the flag that caused it.
    std::string whyNotRemoved(int dirFd, const char* name, int error) const
    {
        // Its flags only: the device given does not matter here.
        if (error == EPERM) {
            const Result<platform::EntryFacts> facts = platform::entryFactsAt(dirFd, name, 0);
            if (facts && facts->immutable)
                return "it is marked immutable (chattr +i); left as it is";
            if (facts && facts->appendOnly)
                return "it is marked append-only (chattr +a); left as it is";
        }
        return errorText(error);
    }

    std::string path_;
    RemoveResult& result_;
    std::deque<Frame> stack_;
    std::size_t firstOpen_ = 0;
    std::unordered_set<FileId, FileIdHash> ancestors_;
    UniqueFd rootParent_;
};

void RemoveWalk::run(int dirFd, const std::string& name)
{
    // The top folder is removed from dirFd, which the caller keeps open.
    removeEntry(dirFd, name.c_str(), DT_UNKNOWN);
    walkFolders(
        stack_, path_,
        [this](Frame& top, const DirEntryView& entry) { removeEntry(top.cursor.fd(), entry.name, entry.type); },
        [this](const Error& error) { fail("reading the folder", error.code); }, [this] { leaveFolder(); });
}

void RemoveWalk::removeEntry(int dirFd, const char* name, unsigned char typeHint)
{
    if (typeHint != DT_DIR) {
        if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT)
            return;
        // A folder answers EISDIR (Linux) or EPERM, but a permission error may
        // come first: whatever the answer, a folder is entered and emptied.
        const int error = errno;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            if (error == EBUSY)  // a file with another mounted over it
                return leaveMountPoint();
            result_.errors.push_back({path_, whyNotRemoved(dirFd, name, error)});
            return;
        }
    }
    enterFolder(dirFd, name);
}

void RemoveWalk::enterFolder(int dirFd, const char* name)
{
    const int fd = openDirectoryAt(dirFd, name);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return;
        if (error == ENOTDIR || error == ELOOP) {  // replaced by a file or link meanwhile
            if (::unlinkat(dirFd, name, 0) != 0 && errno != ENOENT)
                fail("", errno);
            return;
        }
        // An unreadable folder can still go if it is empty.
        if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
            fail("", error);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail("", errno);
        ::close(fd);
        return;
    }
    // The folder holding it is the walk's current one, whose device is known;
    // only the top needs asking.
    struct stat parent {};
    if (!stack_.empty())
        parent.st_dev = stack_.back().cursor.id().dev;
    else if (::fstat(dirFd, &parent) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("", error);
    }
    const Result<platform::EntryFacts> facts = platform::entryFactsAt(fd, "", parent.st_dev);
    if (!facts || facts->mountRoot) {
        ::close(fd);
        if (!facts)
            return fail("", facts.error().code);
        return leaveMountPoint();
    }
    // A folder its owner made read-only (0555) keeps its entries even from
    // the owner: give the owner write and search permission back, as the
    // folder is going anyway. Root needs no such thing.
    if ((st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR) && st.st_uid == ::geteuid() && ::geteuid() != 0)
        (void)::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    const FileId id = fileIdOf(st);
    if (ancestors_.count(id)) {  // a folder mounted below itself
        ::close(fd);
        result_.errors.push_back({path_, "the folder contains itself; left in place"});
        return;
    }
    if (stack_.size() - firstOpen_ >= kOpenFolders) {
        if (const Result<void> parked = stack_[firstOpen_].cursor.park(); !parked)
            result_.errors.push_back({path_, "reading a parent folder: " + errorText(parked.error().code)});
        ++firstOpen_;
    }
    if (stack_.empty()) {
        // Keep the folder that holds the top one: it is where the top is unlinked.
        rootParent_.reset(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    }
    ancestors_.insert(id);
    stack_.push_back(Frame{DirCursor(fd, id), name, path_.size()});
}

void RemoveWalk::leaveFolder()
{
    Frame& top = stack_.back();
    int parentFd = rootParent_.get();
    if (stack_.size() >= 2) {
        Frame& parent = stack_[stack_.size() - 2];
        if (parent.cursor.parked()) {
            if (const Result<void> resumed = parent.cursor.resume(top.cursor.fd()); !resumed) {
                result_.errors.push_back(
                    {path_, "a folder above was moved during the removal: " + errorText(resumed.error().code)});
                stack_.clear();
                ancestors_.clear();
                firstOpen_ = 0;
                return;
            }
            --firstOpen_;
        }
        parentFd = parent.cursor.fd();
    }
    const std::string name = top.name;
    const bool isTop = stack_.size() == 1;  // the path already names the top folder
    const bool keeps = top.keepsSomething;
    ancestors_.erase(top.cursor.id());
    path_.resize(top.pathLength);
    stack_.pop_back();  // closes the folder before it is removed
    if (keeps) {
        if (!stack_.empty())
            stack_.back().keepsSomething = true;
        return;
    }
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        const int error = errno;
        const std::size_t length = path_.size();
        if (!isTop)
            appendName(path_, name.c_str());
        fail("", error);
        path_.resize(length);
    }
}

}  // namespace

RemoveResult removeAt(int dirFd, const std::string& name, const std::string& displayPath)
{
    RemoveResult result;
    RemoveWalk walk(displayPath, result);
    walk.run(dirFd, name);
    return result;
}

}  // namespace tolva
