#include "scratch_fs.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

namespace bench {
namespace {

// What has been made so far, in plain buffers: the signal handler reads them.
struct Made {
    pid_t owner = 0;  // a forked child shares these but must not remove them
    char folder[PATH_MAX] = {};
    char image[PATH_MAX] = {};
    char loopDevice[64] = {};
    char mountPoint[PATH_MAX] = {};
    bool mounted = false;
};

Made made;

template <std::size_t N>
void copyInto(char (&buffer)[N], const std::string& text)
{
    text.copy(buffer, N - 1);
    buffer[std::min(text.size(), N - 1)] = '\0';
}

// Only system calls, so that a signal handler may run it. Tries a plain
// unmount `tries` times, 100 ms apart, then detaches the busy file system
// from the tree (freed once let go) and returns false.
bool removeMade(int tries)
{
    if (made.owner != ::getpid())
        return true;
    bool clean = true;
    if (made.mounted) {
        int failed = 0;
        while (::umount2(made.mountPoint, 0) != 0 && ++failed < tries) {
            const timespec pause{0, 100 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        if (failed == tries) {
            ::umount2(made.mountPoint, MNT_DETACH);
            clean = false;
        }
        made.mounted = false;
    }
    if (made.loopDevice[0]) {
        // On a device still in use this only marks it: the kernel detaches it once let go.
        const int fd = ::open(made.loopDevice, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::ioctl(fd, LOOP_CLR_FD, 0);
            ::close(fd);
        }
        made.loopDevice[0] = '\0';
    }
    if (made.image[0])
        ::unlink(made.image);
    for (char* folder : {made.mountPoint, made.folder})
        if (folder[0])
            ::rmdir(folder);
    made.image[0] = made.mountPoint[0] = made.folder[0] = '\0';
    return clean;
}

constexpr int kBusyTries = 30;

void onSignal(int signal)
{
    removeMade(1);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCleanupHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit([] { removeMade(kBusyTries); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Holds SIGINT, SIGTERM and SIGHUP while `made` changes, so that the handler
// never sees it half written (nor a loop device attached but not yet noted).
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        ::sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_{};
};

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

struct Output {
    bool succeeded = false;
    std::string text;  // without its last line break
};

// Runs command through the shell and keeps what it printed.
Output capture(const std::string& command)
{
    Output output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[512];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
        output.text.append(chunk, got);
    output.succeeded = ::pclose(pipe) == 0;
    while (!output.text.empty() && output.text.back() == '\n')
        output.text.pop_back();
    return output;
}

// Searched on PATH and in the sbin folders, which a user's PATH may lack.
std::optional<std::string> findTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return std::nullopt;
}

tolva::Result<std::string> needTool(const std::string& name, const char* debianPackage)
{
    if (std::optional<std::string> found = findTool(name))
        return *found;
    return tolva::Error{ENOENT, name + " not found (Debian package " + debianPackage + ")"};
}

const char* mkfsPackage(const std::string& kind)
{
    return kind == "ext4" ? "e2fsprogs" : kind == "xfs" ? "xfsprogs" : "btrfs-progs";
}

const char* mkfsOptions(const std::string& kind)
{
    return kind == "ext4" ? "-q -F" : kind == "xfs" ? "-q -f -m reflink=1" : "-q -f";
}

tolva::Result<void> makeSparseImage(const std::string& path, std::uint64_t bytes)
{
    copyInto(made.image, path);
    const int fd = ::open(made.image, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return tolva::Error::fromErrno(errno, "cannot make the image " + path);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    const int error = errno;
    ::close(fd);
    if (!sized)
        return tolva::Error::fromErrno(error, "cannot size the image " + path);
    return {};
}

tolva::Result<void> mountLoopImage(const std::string& kind, const std::string& mkfs, const std::string& losetup,
                                   std::uint64_t bytes)
{
    const std::string image = std::string(made.folder) + "/image";
    if (tolva::Result<void> imageMade = makeSparseImage(image, bytes); !imageMade)
        return imageMade;
    const Output formatted = capture(mkfs + " " + mkfsOptions(kind) + " " + quoted(image) + " 2>&1");
    if (!formatted.succeeded)
        return tolva::Error{0, "mkfs." + kind + " failed: " + formatted.text};
    const Output attached = capture(losetup + " --find --show " + quoted(image) + " 2>&1");
    if (!attached.succeeded)
        return tolva::Error{0, "cannot attach a loop device: " + attached.text};
    copyInto(made.loopDevice, attached.text);
    if (::mount(made.loopDevice, made.mountPoint, kind.c_str(), 0, nullptr) != 0)
        return tolva::Error::fromErrno(errno, "cannot mount the loop image " + attached.text);
    made.mounted = true;
    return {};
}

tolva::Result<void> mountTmpfs(std::uint64_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", made.mountPoint, "tmpfs", 0, options.c_str()) != 0)
        return tolva::Error::fromErrno(errno, "cannot mount a tmpfs");
    made.mounted = true;
    return {};
}

tolva::Result<void> makeFolders(const std::string& kind)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/backup-bench-" + kind + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return tolva::Error::fromErrno(errno, "cannot make a temporary folder " + folder);
    copyInto(made.folder, folder);
    copyInto(made.mountPoint, folder + "/mnt");
    if (::mkdir(made.mountPoint, 0755) != 0) {
        made.mountPoint[0] = '\0';
        return tolva::Error::fromErrno(errno, "cannot make the mount point in " + folder);
    }
    return {};
}

}  // namespace

tolva::Result<std::string> mountScratch(const std::string& kind, std::uint64_t bytes)
{
    const bool loop = kind != "tmpfs";
    if (::geteuid() != 0)
        return tolva::Error{EPERM, loop ? "needs root to mount a loop image" : "needs root to mount a tmpfs"};
    tolva::Result<std::string> mkfs = std::string();
    tolva::Result<std::string> losetup = std::string();
    if (loop && !(mkfs = needTool("mkfs." + kind, mkfsPackage(kind))))
        return mkfs.error();
    if (loop && !(losetup = needTool("losetup", "mount")))
        return losetup.error();

    installCleanupHooks();
    const SignalsHeld held;
    made.owner = ::getpid();
    tolva::Result<void> mounted = makeFolders(kind);
    if (mounted)
        mounted = loop ? mountLoopImage(kind, *mkfs, *losetup, bytes) : mountTmpfs(bytes);
    if (!mounted) {
        removeMade(kBusyTries);
        return mounted.error();
    }
    return std::string(made.mountPoint);
}

tolva::Result<void> releaseScratch()
{
    const SignalsHeld held;
    const std::string mountPoint = made.mountPoint;
    if (!removeMade(kBusyTries))
        return tolva::Error{EBUSY, mountPoint + " was busy: unmounted lazily, it goes once let go"};
    return {};
}

}  // namespace bench
