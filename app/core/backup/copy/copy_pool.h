// The workers of one copy. Many small files cost mostly system calls (open,
// make, copy, set attributes, close), which the kernel runs side by side on
// several cores; the walk stays in one thread and hands each regular file
// to a worker. Private to the copy (copy_walk.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/fs/copy_data.h"
#include "core/fs/fileops.h"

namespace tolva {

// One regular file to copy, with all a worker needs: it never looks at the
// walk's own state. The folders stay open until the task is done.
struct FileTask {
    int srcDir = -1;
    std::string srcName;
    int dstDir = -1;
    std::string dstName;
    int previousDir = -1;  // the folder of its previous copy, if any
    std::string previousName;
    std::string path;  // names it in problems
};

struct FileTaskResult {
    std::vector<Problem> errors;
    std::uint64_t entriesCopied = 0;
    // Not a task for a worker after all (no longer a regular file, or a file
    // of several names): the walk copies it itself, in its own thread.
    bool handBack = false;
    std::vector<std::string> previousDamaged;  // as CopyResult's
};

// A task that did not simply go through, in the order it was given.
struct FinishedTask {
    std::uint64_t order;
    FileTask task;
    FileTaskResult result;
};

class CopyPool {
public:
    using Work = std::function<void(const FileTask&, FileDataCopy&, FileTaskResult&)>;

    // workers: threads besides the caller's, which also copies while it waits.
    CopyPool(std::size_t workers, Work work);
    ~CopyPool();
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Queues a task. The queue is bounded: when it is full the caller copies
    // one itself, so the open files stay few however large a folder is.
    void submit(FileTask task);

    // Waits for every task submitted so far; returns those that did not
    // simply go through, in submission order, and the entries copied.
    std::vector<FinishedTask> drain(std::uint64_t& entriesCopied);

private:
    struct Queued {
        std::uint64_t order;
        FileTask task;
    };
    void workerLoop();
    // Runs one queued task; the lock is held on entry and on return.
    void runOne(std::unique_lock<std::mutex>& lock, FileDataCopy& data);

    Work work_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a task was queued, or the pool stops
    std::condition_variable idle_;  // a task finished
    std::deque<Queued> queue_;
    std::size_t running_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t entriesCopied_ = 0;
    std::vector<FinishedTask> finished_;
    bool stopping_ = false;
    FileDataCopy callerData_;
    std::vector<std::future<void>> workers_;  // started by runBeside (fs/work_threads.h)
};

}  // namespace tolva
