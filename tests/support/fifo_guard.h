// Runs a call that must not wait on a fifo, with a guard: a call still
// running after a while is released by opening the fifo at both ends, so
// that a regression fails its test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace tolva::test {

// True when call returned by itself within limit; false when it had to be
// released from waiting on the fifo at path.
template <typename Call>
bool returnsWithoutWaitingOn(const std::string& path, Call&& call,
                             std::chrono::seconds limit = std::chrono::seconds(20))
{
    // A call released while writing to the fifo must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::future<void> done = std::async(std::launch::async, std::forward<Call>(call));
    if (done.wait_for(limit) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

}  // namespace tolva::test
