// The real application, started from a copied Tolva.app and ended the way a
// desktop ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "core/format/plist_file.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// True once the process has its own handler for the signal.
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

bool copyBundleInto(const std::string& folder)
{
    const std::string built = std::string(TOLVA_APP_PATH).substr(0, std::string(TOLVA_APP_PATH).rfind('/'));
    return std::system(("cp -a '" + built + "' '" + folder + "/Tolva.app'").c_str()) == 0;
}

// Starts the copy in `folder`, its standard error going to `errorLog` when given.
pid_t startApplication(const std::string& folder, const std::string& errorLog = {})
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!errorLog.empty())
            std::freopen(errorLog.c_str(), "w", stderr);
        const std::string program = folder + "/Tolva.app/tolva";
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

bool waitUntilCatching(pid_t pid, int signal)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!catches(pid, signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return catches(pid, signal);
}

// Ends the process with the signal; true when it exited normally with `code`.
::testing::AssertionResult endsWith(pid_t pid, int signal, int code)
{
    if (::kill(pid, signal) != 0)
        return ::testing::AssertionFailure() << "kill failed";
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return ::testing::AssertionFailure() << "still running 30 s after the signal";
    }
    if (ended != pid)
        return ::testing::AssertionFailure() << "waitpid failed";
    if (!WIFEXITED(status))
        return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) != code)
        return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

class EndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndedBySignal, WritesTheThreeFilesBesideTheBundle)
{
    const int signal = GetParam();
    test::TempDir dir;
    ASSERT_TRUE(copyBundleInto(dir.path()));
    const pid_t child = startApplication(dir.path());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitUntilCatching(child, signal)) << "the application never got ready";
    ASSERT_TRUE(endsWith(child, signal, 0));

    const PlistRead<StringList> keys = readStringList(dir / "Tolvane.plist");
    const PlistRead<StringList> names = readStringList(dir / "TolvaneBtnNames.plist");
    const PlistRead<StringListMap> lists = readStringListMap(dir / "TolvaneFiles.plist");
    EXPECT_EQ(keys.value, StringList(12, "Unassigned"));
    EXPECT_EQ(names.value, StringList(12, "Unassigned"));
    ASSERT_TRUE(lists.value.has_value());
    EXPECT_TRUE(lists.value->empty());
}

TEST(SecondInstance, EndsWithoutWritingAndLeavesTheFirstOneItsFiles)
{
    test::TempDir dir;
    ASSERT_TRUE(copyBundleInto(dir.path()));
    // A slot file as a previous run left it; the first instance writes
    // nothing before it quits, so whatever stands must stay as it is.
    const std::string slots = toXmlPlist(StringList(12, "01-/Applications/Kept.app")).value();
    test::writeFile(dir / "Tolvane.plist", slots);
    const pid_t first = startApplication(dir.path());
    ASSERT_TRUE(waitUntilCatching(first, SIGTERM));

    const pid_t second = startApplication(dir.path(), dir / "second.log");
    ASSERT_TRUE(waitUntilCatching(second, SIGTERM));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test::readFile(dir / "second.log").find("already running") == std::string::npos
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The whole line as the application writes it: stamp, executable name, process id.
    const std::regex line(R"((?:^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} tolva\[)" + std::to_string(second)
                          + R"(\] Tolva is already running in [^\n]*; this one ends\.\n)");
    EXPECT_TRUE(std::regex_search(test::readFile(dir / "second.log"), line)) << test::readFile(dir / "second.log");
    EXPECT_TRUE(endsWith(second, SIGTERM, 1));  // it was showing its message
    EXPECT_EQ(test::readFile(dir / "Tolvane.plist"), slots);
    EXPECT_FALSE(test::exists(dir / "Tolvane.plist.unreadable"));
    EXPECT_FALSE(test::exists(dir / "TolvaneFiles.plist"));

    ASSERT_TRUE(endsWith(first, SIGTERM, 0));
}

// Waits until the log file holds `text`; true when it did in time.
bool logShows(const std::string& log, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test::readFile(log).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return test::readFile(log).find(text) != std::string::npos;
}

// A data folder that cannot be made (a file stands in its way): the window
// does not open on it; the user is told why and how to go on.
TEST(DataFolderCannotBeMade, TellsWhyAndOpensNoWindow)
{
    test::TempDir dir;
    ASSERT_TRUE(copyBundleInto(dir.path()));
    test::writeFile(dir / "file", "");
    const std::string log = dir / "error.log";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen(log.c_str(), "w", stderr);
        const std::string program = dir / "Tolva.app/tolva";
        const std::string data = dir / "file/data";
        ::execl(program.c_str(), program.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(waitUntilCatching(child, SIGTERM));
    EXPECT_TRUE(
        logShows(log, "Tolva cannot start: cannot make the data folder " + dir / "file/data" + ": Not a directory\n"))
        << test::readFile(log);
    EXPECT_TRUE(endsWith(child, SIGTERM, 1));  // it was showing its message
    EXPECT_FALSE(test::exists(dir / "Tolvane.plist"));
}

TEST(ReadOnlyInstallFolder, WarnsEndsOnASignalDuringTheWarningAndWritesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make the install folder a read-only mount";
    test::TempDir dir;
    test::TempDir logs;
    ASSERT_TRUE(copyBundleInto(dir.path()));
    const std::string slots = toXmlPlist(StringList(12, "01-/Applications/Kept.app")).value();
    test::writeFile(dir / "Tolvane.plist", slots);
    test::writeFile(dir / "TolvaneBtnNames.plist", "not a property list");
    test::Mount readOnly;
    if (!readOnly.readOnly(dir.path()))
        GTEST_SKIP() << "this machine does not allow the mount: " << readOnly.error();

    const pid_t child = startApplication(dir.path(), logs / "run.log");
    ASSERT_TRUE(waitUntilCatching(child, SIGTERM));
    EXPECT_TRUE(logShows(logs / "run.log", "cannot be written"));
    // The signal comes while the start-up warning is still up: the
    // application must end all the same, not go on to its main loop.
    EXPECT_TRUE(endsWith(child, SIGTERM, 0));
    readOnly.unmount();
    EXPECT_EQ(test::readFile(dir / "Tolvane.plist"), slots);
    EXPECT_EQ(test::readFile(dir / "TolvaneBtnNames.plist"), "not a property list");
    EXPECT_FALSE(test::exists(dir / "TolvaneFiles.plist"));
    EXPECT_FALSE(test::exists(dir / "Tolva.lock"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace tolva
