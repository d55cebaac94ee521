/*
 * Walks a folder tree depth first through a stack of frames, and hashes files with XXH3-128, one
 * at a time or spread over threads. Each frame is a folder cursor plus the path length it was
 * entered at, and path is shared by all callbacks. At most kOpenFolders cursors stay open: going
 * deeper parks the oldest open frame, and leaving a frame whose parent is parked resumes that
 * parent. hashFiles hands out request indices from one atomic counter, and checks each opened file
 * against the device and inode the walk saw.
 */
#include "core/backup/record/save_walk.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "core/backup/record/contents.h"
#include "core/backup/record/manifest.h"
#include "core/base/paths.h"
#include "core/fs/dircursor.h"
#include "core/fs/fd.h"
#include "core/fs/work_threads.h"
#include "core/platform/platform.h"

namespace tolva {
namespace {

// Folders held open at once; deeper ones are parked (see dircursor.h).
constexpr std::size_t kOpenFolders = 48;
// Large reads: the check must keep up with reading the files plainly.
constexpr std::size_t kBlockSize = 1 << 20;
// Fewer files than this per thread are not worth one.
constexpr std::size_t kFilesPerThread = 32;

// One folder being listed. pathLength is the length path had when the folder was entered, and path
// is cut back to it when the folder is left.
struct Frame {
    DirCursor cursor;
    std::size_t pathLength;
};

bool isRecordFile(const std::string& path)
{
    return path == kManifestName || path == kContentsName;
}

void walk(int rootFd, const std::string& displayRoot, const SaveVisit& visit, std::vector<Problem>& problems,
          const KnownFile& known, bool leaveRecordsOut)
{
    // Frames from firstOpen on hold open descriptors and those before it are parked, so
    // frames.size() - firstOpen never exceeds kOpenFolders.
    std::deque<Frame> frames;
    std::size_t firstOpen = 0;
    std::string path;
    const auto fail = [&](const std::string& what, int error) {
        problems.push_back(
            {joinPath(displayRoot, path), what.empty() ? errorText(error) : what + ": " + errorText(error)});
    };
    // A folder that cannot be opened or statted is reported and not entered; its siblings are
    // still visited.
    const auto enter = [&](int dirFd, const char* name) {
        const int fd = openDirectoryAt(dirFd, name);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            fail("", errno);
            if (fd >= 0)
                ::close(fd);
            return;
        }
        // At the limit, the shallowest open folder is parked before the new one is pushed: with 48
        // open, parking frame firstOpen leaves 47, and the push makes 48 again.
        if (frames.size() - firstOpen >= kOpenFolders) {
            if (const Result<void> parked = frames[firstOpen].cursor.park(); !parked)
                fail("reading a parent folder", parked.error().code);
            ++firstOpen;
        }
        frames.push_back(Frame{DirCursor(fd, fileIdOf(st)), path.size()});
    };
    // A description of its own: reading through a dup would move the caller's offset.
    const int root = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat rootStat {};
    if (root < 0 || ::fstat(root, &rootStat) != 0) {
        fail("", errno);
        if (root >= 0)
            ::close(root);
        return;
    }
    frames.push_back(Frame{DirCursor(root, fileIdOf(rootStat)), 0});
    walkFolders(
        frames, path,
        [&](Frame& top, const DirEntryView& entry) {
            // Only the two record files directly in the root are left out; a file of the same name
            // deeper down is still visited.
            if (leaveRecordsOut && frames.size() == 1 && isRecordFile(path))
                return;
            // The listing's type and inode let known settle a regular file without an fstatat; an
            // inode of 0 or any other type falls through to the full look.
            if (known && entry.type == DT_REG && entry.inode != 0 && known(path, entry.inode))
                return;
            const int dirFd = top.cursor.fd();
            struct stat st {};
            if (::fstatat(dirFd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return fail("", errno);
            // The status came without following links, so a link to a folder is never entered, and
            // a real folder is entered only when visit asks for it.
            if (visit(path, dirFd, entry.name, st) && S_ISDIR(st.st_mode))
                enter(dirFd, entry.name);
        },
        [&](const Error& error) { fail("reading the folder", error.code); },
        [&] {
            Frame& top = frames.back();
            // The parent is parked exactly when only the top frame is open. It is resumed, given
            // the top's descriptor, before the top goes, so one frame stays open.
            if (frames.size() >= 2 && firstOpen == frames.size() - 1) {
                if (const Result<void> resumed = frames[frames.size() - 2].cursor.resume(top.cursor.fd()); !resumed) {
                    fail("a folder above was moved during the walk", resumed.error().code);
                    frames.clear();
                    return;
                }
                --firstOpen;
            }
            path.resize(top.pathLength);
            frames.pop_back();
        });
}

}  // namespace

void walkSave(int rootFd, const std::string& displayRoot, const SaveVisit& visit, std::vector<Problem>& problems,
              const KnownFile& known)
{
    walk(rootFd, displayRoot, visit, problems, known, true);
}

void walkTree(int rootFd, const std::string& displayRoot, const SaveVisit& visit, std::vector<Problem>& problems)
{
    walk(rootFd, displayRoot, visit, problems, nullptr, false);
}

struct FileHasher::State {
    // A null state from a failed allocation makes begin fail, so hashOpen reports ENOMEM instead
    // of hashing.
    XXH3_state_t* xxh = XXH3_createState();
    std::vector<char> block = std::vector<char>(kBlockSize);
    ~State() { XXH3_freeState(xxh); }
};

FileHasher::FileHasher() : state_(std::make_unique<State>()) {}
FileHasher::~FileHasher() = default;

Result<ContentHash> FileHasher::hashAt(int dirFd, const char* name, const std::function<void(std::uint64_t)>& read)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes it fail on a symbolic
    // link rather than read its target.
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return Error::fromErrno(errno, "reading");
    return hashOpen(fd.get(), read);
}

bool FileHasher::begin()
{
    return state_->xxh && XXH3_128bits_reset(state_->xxh) == XXH_OK;
}

void FileHasher::add(const char* data, std::size_t length)
{
    XXH3_128bits_update(state_->xxh, data, length);
}

ContentHash FileHasher::digest()
{
    XXH128_canonical_t canonical;
    // The canonical form is big-endian, so the 16 bytes come out the same on every machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
    ContentHash hash;
    static_assert(sizeof canonical.digest == sizeof(ContentHash));
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), hash.begin());
    return hash;
}

Result<ContentHash> FileHasher::hashOpen(int fd, const std::function<void(std::uint64_t)>& read)
{
    if (!begin())
        return Error::fromErrno(ENOMEM, "reading");
    platform::adviseSequentialReading(fd);
    for (;;) {
        const ssize_t n = ::read(fd, state_->block.data(), state_->block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::fromErrno(errno, "reading");
        if (n == 0)
            break;
        add(state_->block.data(), static_cast<std::size_t>(n));
        if (read)
            read(static_cast<std::uint64_t>(n));
    }
    return digest();
}

std::vector<HashResult> hashFiles(int rootFd, const std::vector<HashRequest>& files,
                                  const std::function<void(std::uint64_t)>& read, std::size_t threads)
{
    std::vector<HashResult> hashes(files.size());
    std::atomic<std::size_t> next{0};
    std::mutex readMutex;
    // Reports from all threads go through one lock, so the caller's read is never running in two
    // threads at once.
    const std::function<void(std::uint64_t)> tell = !read ? std::function<void(std::uint64_t)>()
                                                          : [&](std::uint64_t bytes) {
                                                                const std::lock_guard<std::mutex> lock(readMutex);
                                                                read(bytes);
                                                            };
    const auto work = [&] {
        FileHasher hasher;
        // Each index is taken once from the shared counter, so each result slot is written by one
        // thread only and the results stay in request order.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            const HashRequest& file = files[i];
            const UniqueFd fd(
                ::openat(rootFd, file.path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            struct stat st {};
            int error = !fd ? errno : ::fstat(fd.get(), &st) != 0 ? errno : 0;
            // A file that is now on another device or has another inode is reported as ESTALE and
            // not hashed.
            if (!error && (st.st_dev != file.device || st.st_ino != file.inode))
                error = ESTALE;  // something else stands there now
            if (error) {
                hashes[i].error = error;
                continue;
            }
            const Result<ContentHash> hash = hasher.hashOpen(fd.get(), tell);
            if (hash)
                hashes[i].hash = *hash;
            else
                hashes[i].error = hash.error().code ? hash.error().code : EIO;
        }
    };
    // With 100 files, 100 / 32 allows 3 threads at most; with 10 files only the caller's own
    // thread works. workThreads can lower the count further.
    const std::size_t used = std::min(workThreads(threads), std::max<std::size_t>(1, files.size() / kFilesPerThread));
    std::vector<std::future<void>> helpers;
    for (std::size_t i = 1; i < used; ++i)
        helpers.push_back(runBeside(work));
    // The calling thread works too, so used counts it. get then waits for each helper and passes
    // on any exception it threw.
    work();
    for (std::future<void>& helper : helpers)
        helper.get();
    return hashes;
}

}  // namespace tolva
