#include "core/fs/work_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tolva {
namespace {

// More workers than this only wait on each other in the file system.
constexpr std::size_t kMostWorkers = 4;

std::atomic<std::size_t> copyThreads{0};

}  // namespace

void setCopyThreads(std::size_t threads)
{
    copyThreads = threads;
}

std::size_t copyThreadCount()
{
    const std::size_t threads = copyThreads.load();
    return threads > 0 ? threads : defaultCopyWorkers() + 1;
}

std::size_t defaultCopyWorkers()
{
    // One per core: the walking thread mostly waits, and copies too meanwhile.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores, 1, kMostWorkers);
}

}  // namespace tolva
