// The threads the engine runs beside its caller, who owns them, and how many
// the work of an operation spreads over. Every one is started by runBeside
// and joined by its owner before the owner ends, so no operation leaves a
// thread running behind it:
// - the copy of a save or restore: CopyPool (backup/copy) keeps
//   workThreads() - 1 workers beside the walking thread, for one copy;
// - the hashing of a save's record: hashFiles (backup/record) spreads over
//   as many, its caller's thread included, for one call;
// - a restore checks an item's backup copy for damage beside its copy
//   (engine_restore.cpp), and a save syncs its copies while it writes their
//   record (engine_save.cpp): one thread each, for that step;
// - the clean-up an operation leaves after its report: BackgroundCleanup
//   (backup/journal) keeps one thread while posted jobs are left.
#pragma once

#include <cstddef>
#include <future>
#include <type_traits>
#include <utility>

namespace tolva {

// Runs work in a thread of its own, beside the caller. The future's get() or
// wait() waits for the work to end; destroying the future does so at the
// latest (a future of std::async, unlike others, blocks when destroyed).
template <typename Work>
[[nodiscard]] std::future<std::invoke_result_t<std::decay_t<Work>>> runBeside(Work&& work)
{
    return std::async(std::launch::async, std::forward<Work>(work));
}

// The threads a copy or a hashing uses, its own included: `asked` when it is
// given (1 works in the caller's thread alone, n adds n - 1 workers), else,
// for 0, as many as suit this machine.
std::size_t workThreads(std::size_t asked);

}  // namespace tolva
