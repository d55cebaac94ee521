/*
 * Writes each given text as one line on standard error, stamped with local date and time to the
 * millisecond, the program's short name and its process id.
 */
#include "core/backup/log.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tolva {

void logLine(const std::string& text)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // Milliseconds are cut from microseconds, not rounded: a tv_usec of 123456 prints as ".123".
    std::fprintf(stderr, "%s.%03ld %s[%ld] %s\n", stamp, static_cast<long>(now.tv_usec / 1000),
                 program_invocation_short_name, static_cast<long>(getpid()), text.c_str());
}

}  // namespace tolva
