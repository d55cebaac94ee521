#include "core/backup/journal/background_cleanup.h"

#include <utility>

#include "core/fs/work_threads.h"

namespace tolva {

BackgroundCleanup::~BackgroundCleanup()
{
    awaitIdle();
}

void BackgroundCleanup::joinEndedWorker()
{
    // The thread has let go of everything once running_ is false; joined at
    // once, so that no finished thread is left for a forked child to join.
    if (!running_ && worker_.valid())
        worker_.get();
}

void BackgroundCleanup::post(Job job)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (running_)
        return;
    joinEndedWorker();
    running_ = true;
    worker_ = runBeside([this] { run(); });
}

void BackgroundCleanup::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            std::vector<std::string> lines = job();
            lock.lock();
            lines_.insert(lines_.end(), lines.begin(), lines.end());
        }
        // Told while still running, so that nothing is told once wait() returned.
        const Notice notice = notice_;
        lock.unlock();
        if (notice)
            notice();
        lock.lock();
        if (jobs_.empty())
            break;
    }
    running_ = false;
    idle_.notify_all();
}

std::vector<std::string> BackgroundCleanup::wait()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !running_; });
    joinEndedWorker();
    return std::exchange(lines_, {});
}

void BackgroundCleanup::awaitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !running_; });
    joinEndedWorker();
}

std::vector<std::string> BackgroundCleanup::takeLines()
{
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

bool BackgroundCleanup::busy() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void BackgroundCleanup::setIdleNotice(Notice notice)
{
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
}

BackgroundCleanup& backgroundCleanup()
{
    static BackgroundCleanup instance;
    return instance;
}

}  // namespace tolva
