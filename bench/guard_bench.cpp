// Times the check of whether a slot's application runs, with a thousand
// more processes of this user: for an application that does not run (every
// process is read) and for one that does (started last, so found last).
//
//   guard_bench [processes=1000] [rounds=15]
//
// Prints the medians as `guard_check_ms` and `guard_check_running_ms`. Every
// child is killed at the end, on failure and on Ctrl+C too.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/desktop/running_application.h"
#include "bench_support.h"

namespace {

using bench::Clock;
using bench::median;

// All children share one process group, so one kill ends them all.
pid_t childGroup = 0;
std::vector<pid_t> children;
std::string scratch;

void killChildren()
{
    if (childGroup > 0)
        ::kill(-childGroup, SIGKILL);
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);
    children.clear();
    childGroup = 0;
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        scratch.clear();
    }
}

void onSignal(int)
{
    if (childGroup > 0)
        ::kill(-childGroup, SIGKILL);
    std::_Exit(1);
}

[[noreturn]] void fail(const char* what)
{
    std::perror(what);
    killChildren();
    std::exit(1);
}

// A child that waits to be killed; with `program`, one that runs it instead.
void startChild(const char* program = nullptr)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the bench killed outright takes its children along
#endif
        ::setpgid(0, childGroup);
        if (program) {
            ::execl(program, program, "3600", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        for (;;)
            ::pause();
    }
    ::setpgid(pid, childGroup);  // set on both sides: whichever runs first
    if (childGroup == 0)
        childGroup = pid;
    children.push_back(pid);
}

std::string desktopEntry(const std::string& name, const std::string& program)
{
    const std::string path = scratch + "/" + name + ".desktop";
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program << " %U\n";
    return path;
}

double timeCheck(const std::string& entry, tolva::RunState expected)
{
    const Clock::time_point start = Clock::now();
    const tolva::RunState state = tolva::applicationRunState(entry, std::chrono::seconds(60));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (state != expected) {
        std::fprintf(stderr, "unexpected answer for %s\n", entry.c_str());
        killChildren();
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    char folder[] = "/tmp/guard-bench-XXXXXX";
    if (!::mkdtemp(folder))
        fail("mkdtemp");
    scratch = folder;
    const std::string idle = scratch + "/idle-app";
    const std::string busy = scratch + "/busy-app";
    for (const std::string& copy : {idle, busy})
        std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(busy, std::filesystem::perms::owner_all);
    std::filesystem::permissions(idle, std::filesystem::perms::owner_all);

    // Stay clear of the per-user process limit.
    rlimit limit{};
    int count = wanted;
    if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < static_cast<rlim_t>(wanted) + 200) {
        count = std::max(1, static_cast<int>(limit.rlim_cur) - 200);
        std::printf("process limit %llu: starting %d children\n", static_cast<unsigned long long>(limit.rlim_cur),
                    count);
    }
    for (int i = 0; i + 1 < count; ++i)
        startChild();
    startChild(busy.c_str());
    // The last child runs the busy program once its exec is through.
    const std::string busyEntry = desktopEntry("Busy", busy);
    for (int waited = 0;
         waited < 200 && tolva::applicationRunState(busyEntry, std::chrono::seconds(60)) != tolva::RunState::Running;
         ++waited)
        ::usleep(10000);

    // Alternately, after one untimed round of each: both meet the same load.
    const std::string idleEntry = desktopEntry("Idle", idle);
    timeCheck(idleEntry, tolva::RunState::NotRunning);
    timeCheck(busyEntry, tolva::RunState::Running);
    std::vector<double> idleTimes, busyTimes;
    for (int round = 0; round < rounds; ++round) {
        idleTimes.push_back(timeCheck(idleEntry, tolva::RunState::NotRunning));
        busyTimes.push_back(timeCheck(busyEntry, tolva::RunState::Running));
    }
    const double idleMs = median(idleTimes);
    const double busyMs = median(busyTimes);
    std::printf("children: %zu, rounds: %d\n", children.size(), rounds);
    std::printf("guard_check_ms: %.3f\n", idleMs);
    std::printf("guard_check_running_ms: %.3f\n", busyMs);
    killChildren();
    return 0;
}
