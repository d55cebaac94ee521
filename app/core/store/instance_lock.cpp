#include "core/store/instance_lock.h"

#include <QFile>
#include <QLockFile>

namespace tolva {

std::string instanceLockPath(const std::string& installFolder)
{
    return installFolder + "/Tolva.lock";
}

InstanceLock::InstanceLock(const std::string& installFolder)
    : lock_(std::make_unique<QLockFile>(QFile::decodeName(instanceLockPath(installFolder).c_str())))
{
    // A lock left by a process that died is taken over (QLockFile checks
    // whether its owner still runs); a live one is never waited for.
    if (lock_->tryLock(0))
        state_ = State::Held;
    else if (lock_->error() == QLockFile::LockFailedError)
        state_ = State::HeldByAnother;
    else
        state_ = State::Unavailable;
}

InstanceLock::~InstanceLock() = default;

}  // namespace tolva
