// What the contents record and the check of a save share: a walk over every
// entry below a save folder (its two record files left out) and the content
// hash of a file. Private to contents.cpp and verify.cpp.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fileops.h"

namespace tolva {

using ContentHash = std::array<std::uint8_t, 16>;

// Visits each entry below the open folder rootFd, a folder before what it
// holds, with its path relative to the root, the open folder holding it and
// its own status. A folder is entered only when visit returns true. The walk
// keeps a bounded number of folders open, so any depth is fine. What cannot
// be read goes to problems, named under displayRoot.
// known, when given, is asked first about each file whose inode the folder
// listing gives: when it takes the file as it is, the file is not looked at
// again and visit is not called for it.
using SaveVisit = std::function<bool(const std::string& path, int dirFd, const char* name, const struct stat& st)>;
using KnownFile = std::function<bool(const std::string& path, ino_t inode)>;
void walkSave(int rootFd, const std::string& displayRoot, const SaveVisit& visit, std::vector<Problem>& problems,
              const KnownFile& known = nullptr);
// The same walk over any folder: nothing in it is left out.
void walkTree(int rootFd, const std::string& displayRoot, const SaveVisit& visit, std::vector<Problem>& problems);

// Reads files in large blocks and hashes them (XXH3-128); one per walk.
class FileHasher {
public:
    FileHasher();
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    // The hash of the file name in dirFd, read to its end; read is told the
    // bytes of each block as it goes.
    Result<ContentHash> hashAt(int dirFd, const char* name,
                               const std::function<void(std::uint64_t bytes)>& read = nullptr);
    // The same for a file open already (fd, at its start).
    Result<ContentHash> hashOpen(int fd, const std::function<void(std::uint64_t bytes)>& read = nullptr);

    // The same hash of bytes given piece by piece (a copy passing them on):
    // begin(), add() each piece in order, then digest().
    bool begin();
    void add(const char* data, std::size_t length);
    ContentHash digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A file to hash: its path below an open folder (held by the caller), and
// the file a walk saw there (device and inode): something else found there
// now is an error.
struct HashRequest {
    const std::string* path = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
};

// Paths longer than this are better hashed through their own folder: opened
// from the root they might not fit in one call.
constexpr std::size_t kLongestHashedPath = 1024;

// A file's hash, or the system's error number when it could not be read.
struct HashResult {
    ContentHash hash = {};
    int error = 0;
};

// Hashes the files side by side, on as many threads as a copy uses (threads,
// as workThreads takes it): reading back is mostly system calls and hashing,
// both spread over the cores. One result per request, in order; read is told
// the bytes of each block, one call at a time.
std::vector<HashResult> hashFiles(int rootFd, const std::vector<HashRequest>& files,
                                  const std::function<void(std::uint64_t bytes)>& read = nullptr,
                                  std::size_t threads = 0);

}  // namespace tolva
