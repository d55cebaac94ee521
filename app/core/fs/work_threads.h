// How many threads the work of an operation spreads over: the copy of a
// save or restore, and the hashing of a save's record, use the same count.
#pragma once

#include <cstddef>

namespace tolva {

// The threads a copy or a hashing uses, its own included: `asked` when it is
// given (1 works in the caller's thread alone, n adds n - 1 workers), else,
// for 0, as many as suit this machine.
std::size_t workThreads(std::size_t asked);

}  // namespace tolva
