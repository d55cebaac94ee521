// One Tolva at a time per install folder: a second one would write its own
// idea of the store over the first one's at quit.
#pragma once

#include <string>

#include "core/fs/fd.h"

namespace tolva {

class InstanceLock {
public:
    enum class State {
        Held,           // this process holds the folder
        HeldByAnother,  // another running Tolva holds it
        Unavailable,    // no lock can be made there (a read-only folder)
        Unusable,       // something other than a file stands at the lock's name
    };

    explicit InstanceLock(const std::string& installFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unusable: "<path> is not a regular file".
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    UniqueFd fd_;
    State state_ = State::Unavailable;
    std::string problem_;
};

// "<install folder>/Tolva.lock"
std::string instanceLockPath(const std::string& installFolder);

}  // namespace tolva
