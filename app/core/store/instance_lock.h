// One Tolva at a time per install folder: a second one would write its own
// idea of the store over the first one's at quit.
#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace tolva {

class InstanceLock {
public:
    enum class State {
        Held,           // this process holds the folder
        HeldByAnother,  // another running Tolva holds it
        Unavailable,    // no lock can be made there (a read-only folder)
    };

    explicit InstanceLock(const std::string& installFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

private:
    std::unique_ptr<QLockFile> lock_;
    State state_ = State::Unavailable;
};

// "<install folder>/Tolva.lock"
std::string instanceLockPath(const std::string& installFolder);

}  // namespace tolva
