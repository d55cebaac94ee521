// How many threads the work of an operation spreads over: the copy of a
// save or restore, and the hashing of a save's record, use the same count.
#pragma once

#include <cstddef>

namespace tolva {

// The threads a copy or a hashing uses, its own included: 1 works in the
// caller's thread alone, n adds n - 1 workers, 0 (the default) chooses by the
// machine. For measuring and for tests.
void setCopyThreads(std::size_t threads);
// The threads a copy uses now, its own included.
std::size_t copyThreadCount();
// How many workers a copy gets on this machine.
std::size_t defaultCopyWorkers();

}  // namespace tolva
