#include "core/backup/compare/text_diff.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/fs/fd.h"

extern char** environ;

namespace tolva {
namespace {

constexpr std::size_t kFirstBlock = 8192;
// diff of two files of at most 1 MiB writes a few MiB at most.
constexpr std::size_t kLargestOutput = 16 * 1024 * 1024;

Error reason(const std::string& text)
{
    return Error{0, text};
}

// The file opened for diff to read, checked to be small text. A pipe put in
// its place is never waited on; a link is not followed.
Result<UniqueFd> openText(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return Error::fromErrno(errno, "cannot read " + path);
    if (!S_ISREG(st.st_mode))
        return reason("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kLargestDiffedFile)
        return reason("larger than 1 MiB");
    std::string bytes(kLargestDiffedFile + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::fromErrno(errno, "cannot read " + path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kLargestDiffedFile)
        return reason("larger than 1 MiB");
    bytes.resize(got);
    if (!looksLikeText(bytes))
        return reason("binary file");
    // diff reads it from its start: on some systems /dev/fd/N shares this offset.
    if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        return Error::fromErrno(errno, "cannot read " + path);
    // Above the standard descriptors and the two diff is given (3 and 4),
    // so that placing one never overwrites the other.
    UniqueFd high(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 10));
    if (!high)
        return Error::fromErrno(errno, "cannot read " + path);
    return high;
}

// A pipe whose ends close on exec: the child gets only what it is given.
Result<std::pair<UniqueFd, UniqueFd>> openPipe()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return Error::fromErrno(errno, "cannot run diff");
    std::pair<UniqueFd, UniqueFd> pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
    if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0)
        return Error::fromErrno(errno, "cannot run diff");
    return pipe;
}

std::string escaped(const std::string& label)
{
    std::string shown;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The environment with LC_ALL=C: diff's few words of its own stay the same
// whatever the user's language.
std::vector<std::string> plainEnvironment()
{
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0)
            env.emplace_back(*entry);
    }
    env.emplace_back("LC_ALL=C");
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

struct Finished {
    std::string out;
    std::string err;
    int status = 0;
    bool timedOut = false;
    bool failed = false;  // its output could not be read whole
};

// Reads the child's output and error to their ends, or until the deadline,
// when the child is killed; then reaps it.
Finished collect(pid_t pid, UniqueFd out, UniqueFd err, int timeoutMs)
{
    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    UniqueFd* fds[] = {&out, &err};
    std::string* texts[] = {&finished.out, &finished.err};
    while (out || err) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || finished.out.size() > kLargestOutput) {
            finished.timedOut = left.count() <= 0;
            finished.failed = !finished.timedOut;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd polled[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (*fds[i]) {
                polled[count] = {fds[i]->get(), POLLIN, 0};
                which[count++] = i;
            }
        }
        const int ready = ::poll(polled, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            // Not read any more, diff could wait on a full pipe for ever.
            finished.failed = true;
            ::kill(pid, SIGKILL);
            break;
        }
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (!polled[i].revents)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
            if (n > 0)
                texts[which[i]]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                fds[which[i]]->reset();
        }
    }
    while (::waitpid(pid, &finished.status, 0) < 0 && errno == EINTR) {
    }
    return finished;
}

}  // namespace

bool looksLikeText(const std::string& bytes)
{
    if (bytes.find('\0') < kFirstBlock)
        return false;
    bool wellFormed = true;
    for (std::size_t at = 0; wellFormed && at < bytes.size();)
        wellFormed = nextCodePoint(bytes, at).has_value();
    if (wellFormed)
        return true;
    // Text in another encoding still has no control characters but white space.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !std::strchr("\t\n\r\f\v\x1b", c)) || byte == 0x7f)
            return false;
    }
    return true;
}

Result<std::string> unifiedDiff(const std::string& savedPath, const std::string& livePath,
                                const std::string& savedLabel, const std::string& liveLabel, int timeoutMs)
{
    Result<UniqueFd> saved = openText(savedPath);
    if (!saved)
        return saved.error();
    Result<UniqueFd> live = openText(livePath);
    if (!live)
        return live.error();
    const char* searchPath = std::getenv("PATH");
    const std::string diff = findOnSearchPath("diff", searchPath && *searchPath ? searchPath : "/usr/bin:/bin");
    if (diff.empty())
        return reason("diff is not installed");

    Result<std::pair<UniqueFd, UniqueFd>> outPipe = openPipe();
    if (!outPipe)
        return outPipe.error();
    Result<std::pair<UniqueFd, UniqueFd>> errPipe = openPipe();
    if (!errPipe)
        return errPipe.error();
    auto& [outRead, outWrite] = *outPipe;
    auto& [errRead, errWrite] = *errPipe;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    posix_spawn_file_actions_adddup2(&actions, saved->get(), 3);
    posix_spawn_file_actions_adddup2(&actions, live->get(), 4);
    std::vector<std::string> args = {
        "diff", "-u", "--label", escaped(savedLabel), "--label", escaped(liveLabel), "--", "/dev/fd/3", "/dev/fd/4"};
    std::vector<std::string> env = plainEnvironment();
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, diff.c_str(), &actions, nullptr, pointersTo(args).data(), pointersTo(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return Error::fromErrno(spawned, "cannot run diff");
    outWrite.reset();
    errWrite.reset();

    const Finished finished = collect(pid, std::move(outRead), std::move(errRead), timeoutMs);
    if (finished.timedOut)
        return reason("diff took too long");
    if (finished.failed)
        return reason("diff's output could not be read whole");
    if (!WIFEXITED(finished.status))
        return reason("diff was stopped by a signal");
    switch (WEXITSTATUS(finished.status)) {
    case 0: return reason("the contents are the same");
    case 1: return finished.out;
    default: {
        const std::string first = finished.err.substr(0, finished.err.find('\n'));
        return reason("diff failed" + (first.empty() ? std::string() : ": " + first));
    }
    }
}

}  // namespace tolva
