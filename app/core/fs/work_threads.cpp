#include "core/fs/work_threads.h"

#include <algorithm>
#include <thread>

namespace tolva {
namespace {

// More workers than this only wait on each other in the file system.
constexpr std::size_t kMostWorkers = 4;

// How many workers a copy gets on this machine.
std::size_t defaultWorkers()
{
    // One per core: the walking thread mostly waits, and copies too meanwhile.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores, 1, kMostWorkers);
}

}  // namespace

std::size_t workThreads(std::size_t asked)
{
    return asked > 0 ? asked : defaultWorkers() + 1;
}

}  // namespace tolva
