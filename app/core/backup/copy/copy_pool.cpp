/*
 * Runs file tasks on worker threads and on the caller's own thread, all sharing one queue guarded
 * by `mutex_`. `submit` numbers each task in order and queues it. When more than `kMostQueued`
 * tasks wait, or there are no workers, the caller runs one itself. `drain` empties the queue on
 * the caller's thread, waits until no task is running, and returns the kept results sorted back
 * into submission order.
 */
#include "core/backup/copy/copy_pool.h"

#include <algorithm>

#include "core/fs/work_threads.h"

namespace tolva {
namespace {

// Tasks waiting at most: each holds only names until a worker opens them.
constexpr std::size_t kMostQueued = 256;

}  // namespace

CopyPool::CopyPool(std::size_t workers, Work work) : work_(std::move(work))
{
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        workers_.push_back(runBeside([this] { workerLoop(); }));
}

CopyPool::~CopyPool()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::future<void>& worker : workers_)
        worker.get();
}

void CopyPool::submit(FileTask task)
{
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back({nextOrder_++, std::move(task)});
    // With 256 already waiting, the 257th submit makes the caller run the oldest task, bringing
    // the queue back to 256.
    if (queue_.size() > kMostQueued || workers_.empty())
        runOne(lock, callerData_);
    else
        wake_.notify_one();
}

std::vector<FinishedTask> CopyPool::drain(std::uint64_t& entriesCopied)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!queue_.empty())
        runOne(lock, callerData_);
    // An empty queue is not enough: workers may still be running tasks they popped, and `running_`
    // counts those.
    idle_.wait(lock, [this] { return running_ == 0; });
    std::vector<FinishedTask> finished = std::move(finished_);
    finished_.clear();
    std::sort(finished.begin(), finished.end(),
              [](const FinishedTask& a, const FinishedTask& b) { return a.order < b.order; });
    entriesCopied = entriesCopied_;
    entriesCopied_ = 0;
    return finished;
}

void CopyPool::workerLoop()
{
    FileDataCopy data;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // A worker returns only once stopping and the queue is empty, so tasks queued before
        // destruction still run.
        if (queue_.empty())
            return;  // stopping, and nothing left
        runOne(lock, data);
    }
}

void CopyPool::runOne(std::unique_lock<std::mutex>& lock, FileDataCopy& data)
{
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    // The lock is released during the copy so other threads can submit and pop meanwhile.
    lock.unlock();
    FileTaskResult result;
    work_(queued.task, data, result);
    lock.lock();
    --running_;
    entriesCopied_ += result.entriesCopied;
    if (result.handBack || !result.errors.empty() || !result.previousDamaged.empty())
        finished_.push_back({queued.order, std::move(queued.task), std::move(result)});
    idle_.notify_all();
}

}  // namespace tolva
