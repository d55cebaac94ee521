// Mounts that make a fault real for a test run as root, whom permission bits
// do not stop: a tiny tmpfs that fills up, a read-only view of a folder; and
// a file system of another kind, from an image.
// Each undoes itself when it goes out of scope.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tolva::test {

class Mount {
public:
    Mount() = default;
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() { unmount(); }

    // A tmpfs of `size` (mount's notation, "2m") on the folder `at`.
    bool tmpfs(const std::string& at, const std::string& size)
    {
        const std::string options = "size=" + size + ",mode=0755";
        return record(at, ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0);
    }

    // The folder `from` seen also at `at` (a bind mount: the same file
    // system, so the same device number).
    bool bind(const std::string& from, const std::string& at)
    {
        return record(at, ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0);
    }

    // The folder `at` made read-only in place (a read-only bind mount over itself).
    bool readOnly(const std::string& at)
    {
        if (::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return record(at, false);
        record(at, true);
        if (::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            error_ = std::strerror(errno);
            unmount();
            return false;
        }
        return true;
    }

    // A file system image (a file) mounted on the folder `at` through a loop
    // device, which goes again with the mount.
    bool loopImage(const std::string& image, const std::string& at)
    {
        const std::string command = "mount -o loop '" + image + "' '" + at + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            error_ = "mount -o loop failed";
            return false;
        }
        return record(at, true);
    }

    void unmount()
    {
        if (!mounted_)
            return;
        if (::umount2(at_.c_str(), 0) != 0)
            ::umount2(at_.c_str(), MNT_DETACH);
        mounted_ = false;
    }

    // Why the mount could not be made, for a skip message.
    const std::string& error() const { return error_; }

private:
    bool record(const std::string& at, bool ok)
    {
        if (ok) {
            at_ = at;
            mounted_ = true;
        } else {
            error_ = std::strerror(errno);
        }
        return ok;
    }

    std::string at_;
    std::string error_;
    bool mounted_ = false;
};

}  // namespace tolva::test
