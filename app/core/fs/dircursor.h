// Reading one folder during a walk. A cursor streams the folder's entries;
// when a walk goes deeper than it has descriptors for, the cursor is
// "parked": the entries still unread are kept in memory and its descriptor
// closed. It is reopened later through ".." of its child, and only if that is
// still the very same folder (device and inode), so a folder moved meanwhile
// never leads the walk elsewhere.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fs/fd.h"

namespace tolva {

struct DirEntryView {
    const char* name = nullptr;
    unsigned char type = DT_UNKNOWN;
    ino_t inode = 0;  // as the folder lists it; 0 when not known (a parked folder's entries)
};

class DirCursor {
public:
    // Takes ownership of fd, an open folder whose identity is id.
    DirCursor(int fd, FileId id);
    ~DirCursor();
    DirCursor(DirCursor&& other) noexcept;
    DirCursor& operator=(DirCursor&&) = delete;
    DirCursor(const DirCursor&) = delete;
    DirCursor& operator=(const DirCursor&) = delete;

    // The folder's descriptor; -1 while parked.
    int fd() const;
    FileId id() const { return id_; }
    bool parked() const { return parked_; }

    // The next entry other than "." and ".."; none at the end. The view
    // lasts until the next call.
    Result<std::optional<DirEntryView>> next();

    // Keeps the unread entries and closes the descriptor.
    Result<void> park();
    // Reopens through ".." of childFd; fails with ESTALE if that is not this folder.
    Result<void> resume(int childFd);

private:
    DIR* dir_ = nullptr;  // streaming
    UniqueFd fd_;         // while reading from the kept entries
    FileId id_;
    bool parked_ = false;
    bool buffered_ = false;
    std::vector<std::string> names_;
    std::vector<unsigned char> types_;
    std::size_t pos_ = 0;
};

// Appends "/name" to a walk's path, or "name" after a "/" or on an empty path.
void appendName(std::string& path, const char* name);

// The loop of a walk over a stack of frames, each with a `cursor` and a
// `pathLength`: each entry of the top folder is passed to visit(top, entry)
// while path names it. A folder visit entered (a frame pushed) keeps its
// name on the path until it is left; else the path goes back. When the top
// folder is read to its end, leave() pops it, after fail(error) on a read error.
template <typename Frames, typename Visit, typename Fail, typename Leave>
void walkFolders(Frames& frames, std::string& path, Visit visit, Fail fail, Leave leave)
{
    while (!frames.empty()) {
        auto& top = frames.back();
        const Result<std::optional<DirEntryView>> next = top.cursor.next();
        if (next && *next) {
            const std::size_t length = path.size();
            const std::size_t depth = frames.size();
            appendName(path, (*next)->name);
            visit(top, **next);
            if (frames.size() > depth)
                frames.back().pathLength = length;
            else
                path.resize(length);
            continue;
        }
        if (!next)
            fail(next.error());
        leave();
    }
}

// Opens the parent of childFd through ".." and checks it is `expected`
// (ESTALE when it is not).
Result<UniqueFd> reopenParent(int childFd, FileId expected);

}  // namespace tolva
