// The bytes of one regular file into a new one, through the kernel where it
// can: a reflink where the file system shares blocks, else copy_file_range,
// else read and write. A sparse file's data segments only are copied, so its
// holes stay holes. Part of the copy (fileops.h); one per walk, since it
// remembers what the file system could not do.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fd.h"

namespace tolva {

// The errors that mean "not here": the call, the file system or the pair of
// file systems cannot do it, and a plainer way will.
bool isNotSupported(int error);

class FileDataCopy {
public:
    // The file name in the folder folderFd made as a reflink of in (whose
    // stat is st), where the file system shares blocks: open, its
    // permission bits mode at most. None when it could not be, and nothing
    // left: then copy() fills a file made as usual.
    UniqueFd clone(int in, const struct stat& st, int folderFd, const char* name, mode_t mode);
    // Copies the bytes of in, whose stat is st, into the empty file out. A
    // file that shrinks meanwhile is copied as far as it goes. The error
    // says which step failed.
    Result<void> copy(int in, int out, const struct stat& st);
    // The same, each byte that goes into the copy passed to seen, in order
    // from the first: read and written here rather than by the kernel, so
    // that a caller can hash them on the way. False when the copy went
    // another way (a sparse file, whose holes are kept), and seen then saw
    // nothing whole.
    using SeenBytes = std::function<void(const char* data, std::size_t length)>;
    Result<bool> copySeen(int in, int out, const struct stat& st, const SeenBytes& seen);

private:
    // True when copied, false when the file system cannot tell the holes.
    Result<bool> copySparse(int in, int out, off_t size);
    // Copies [from, to) to the same offsets; where it stopped, before `to`
    // when the file shrank.
    Result<off_t> copySegment(int in, int out, off_t from, off_t to, const SeenBytes* seen = nullptr);
    Result<void> writeAt(int out, const char* data, std::size_t length, off_t at);

    // The same answer would come for every file: asked once per walk.
    bool tryClone_ = true;
    bool tryRange_ = true;
    std::vector<char> buffer_;
};

}  // namespace tolva
