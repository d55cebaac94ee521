#include "core/store/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tolva {
namespace {

// What the file says about its holder, for a person looking: the process
// number on the first line, as other programs' lock files have it. Nothing
// trusts it; the lock on the open file is what holds.
std::string holderText()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::to_string(::getpid()) + "\nTolva\n" + host + "\n";
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string instanceLockPath(const std::string& installFolder)
{
    return installFolder + "/Tolva.lock";
}

// The lock is an flock on the file, which the system drops when its holder
// ends however it ends: a file left by a killed process, empty or half
// written, is taken over at once, and a live holder is never waited for.
InstanceLock::InstanceLock(const std::string& installFolder) : path_(instanceLockPath(installFolder))
{
    // A few rounds at most: each one lost means a holder removed the name
    // just as this one opened it.
    for (int round = 0; round < 8; ++round) {
        // Never waits on a pipe put in the file's place.
        UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        struct stat opened {};
        if (!fd && errno == ELOOP) {
            state_ = State::Unusable;
            problem_ = path_ + " is a link, not a regular file";
            return;
        }
        if (!fd || ::fstat(fd.get(), &opened) != 0) {
            state_ = State::Unavailable;
            return;
        }
        if (!S_ISREG(opened.st_mode)) {
            state_ = State::Unusable;
            problem_ = path_ + " is not a regular file";
            return;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            state_ = errno == EWOULDBLOCK ? State::HeldByAnother : State::Unavailable;
            return;
        }
        // The holder before removes the name when it ends: the file locked
        // must still be the one the name gives.
        struct stat named {};
        if (::lstat(path_.c_str(), &named) != 0 || !sameFile(named, opened))
            continue;
        const std::string text = holderText();
        if (::ftruncate(fd.get(), 0) == 0)
            (void)!::pwrite(fd.get(), text.data(), text.size(), 0);
        fd_ = std::move(fd);
        state_ = State::Held;
        return;
    }
    state_ = State::HeldByAnother;
}

InstanceLock::~InstanceLock()
{
    // Removed while still locked, so that no one takes the file on its way out.
    if (state_ == State::Held)
        ::unlink(path_.c_str());
}

}  // namespace tolva
