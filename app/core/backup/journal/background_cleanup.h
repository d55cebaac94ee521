// Work an operation leaves once its report is ready: removing the previous
// versions a restore replaced and the history entries it expired. They are
// recorded in the journal (journal.h) before the report, so a process killed
// before this work ends loses nothing: the next operation's recovery removes
// what is left.
//
// One thread runs the posted jobs one after another, in order; it is started
// by a post and ends when nothing is left, so an idle process holds none.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace tolva {

class BackgroundCleanup {
public:
    // A job answers with clean-up lines, the words a report uses for them
    // ("removing the previous version: <path>: <reason>").
    using Job = std::function<std::vector<std::string>()>;
    using Notice = std::function<void()>;

    BackgroundCleanup() = default;
    // Runs what is posted to the end.
    ~BackgroundCleanup();
    BackgroundCleanup(const BackgroundCleanup&) = delete;
    BackgroundCleanup& operator=(const BackgroundCleanup&) = delete;

    void post(Job job);
    // Blocks until every posted job is done, then hands over the lines they
    // gave that no earlier wait() took.
    std::vector<std::string> wait();
    // Blocks as wait() does, leaving the lines for the next wait().
    void awaitIdle();
    // The lines given so far that no wait() took, without waiting.
    std::vector<std::string> takeLines();
    // True while a posted job has not ended.
    bool busy() const;
    // Called on the clean-up thread each time the last posted job has ended,
    // before wait() returns; empty for none.
    void setIdleNotice(Notice notice);

private:
    void run();
    void joinEndedWorker();  // with mutex_ held

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::vector<std::string> lines_;
    Notice notice_;
    bool running_ = false;
    std::future<void> worker_;  // started by runBeside (fs/work_threads.h)
};

// The one of this process.
BackgroundCleanup& backgroundCleanup();

}  // namespace tolva
