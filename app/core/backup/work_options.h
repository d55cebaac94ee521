// How an operation does its work (engine.h, undo_operation.h). The defaults
// suit every real use; the threads and the move aside are for measuring and
// for tests, which set them per operation.
#pragma once

#include <cstddef>
#include <functional>

namespace tolva {

struct WorkOptions {
    // The threads of each copy and of each hashing, the calling one included:
    // 0 as suits the machine, 1 in that thread alone (workThreads).
    std::size_t copyThreads = 0;
    // Every swap moves the live item aside first, as on a file system that
    // cannot exchange two names, so that a kill there can be tried.
    bool moveAsideSwap = false;
    // A save hashes the bytes that pass through its copy on the way. Without,
    // every new copy is hashed after the report, as copies that share their
    // source's blocks always are, so that a kill then can be tried anywhere.
    bool hashWhileCopying = true;
    // Told in the copy's own thread each time the copy of an item reaches an
    // entry (a file, a folder, a link...), for a count on a progress line;
    // none when empty.
    std::function<void()> entryReached = nullptr;
};

}  // namespace tolva
