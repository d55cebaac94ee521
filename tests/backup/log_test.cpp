// Log lines as a child process writes them to a file or a pipe on its
// standard error: the stamp, the program name, its id and the text, each
// line whole. Qt decides where its messages go, so this is looked at from
// outside the process, as a user's terminal or a log file would see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "core/base/log.h"
#include "core/fs/fd.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// Runs the logging in a child whose standard error is errorFd; its pid.
pid_t logFromChild(int errorFd, int closeInChild)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (closeInChild >= 0)
            ::close(closeInChild);
        ::dup2(errorFd, 2);
        installLogFormat(QStringLiteral("tolva"));
        logLine(lcBackup(), "Copy operation.");
        logLine("100% done, ends in a space ");
        ::_exit(0);
    }
    return child;
}

std::string expectedLines(pid_t pid)
{
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} tolva\[)" + std::to_string(pid) + R"(\] )";
    return stamp + R"(Copy operation\.\n)" + stamp + R"(100% done, ends in a space \n)";
}

bool exitedCleanly(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Log, LinesReachStandardErrorWhenItIsAFile)
{
    test::TempDir dir;
    const int fd = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const pid_t child = logFromChild(fd, -1);
    ::close(fd);
    ASSERT_TRUE(exitedCleanly(child));
    const std::string written = test::readFile(dir / "stderr");
    EXPECT_TRUE(std::regex_match(written, std::regex(expectedLines(child)))) << written;
}

TEST(Log, LinesReachStandardErrorWhenItIsAPipe)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = logFromChild(ends[1], ends[0]);
    ::close(ends[1]);
    const Result<std::string> written = readAll(ends[0]);
    ::close(ends[0]);
    ASSERT_TRUE(exitedCleanly(child));
    ASSERT_TRUE(written.has_value()) << written.error().message;
    EXPECT_TRUE(std::regex_match(*written, std::regex(expectedLines(child)))) << *written;
}

}  // namespace
}  // namespace tolva
