// The real application, started from a copied Tolva.app and ended the way a
// desktop ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "backup/plist_file.h"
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

pid_t startCopiedApplication(const std::string& folder)
{
    const std::string copy = "cp -a '" + std::string(TOLVA_APP_PATH).substr(0, std::string(TOLVA_APP_PATH).rfind('/')) +
                             "' '" + folder + "/Tolva.app'";
    if (std::system(copy.c_str()) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = folder + "/Tolva.app/tolva";
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

class EndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndedBySignal, WritesTheThreeFilesBesideTheBundle)
{
    const int signal = GetParam();
    test::TempDir dir;
    const pid_t child = startCopiedApplication(dir.path());
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!catches(child, signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(catches(child, signal)) << "the application never got ready";
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const PlistRead<StringList> keys = readStringList(dir / "Tolvane.plist");
    const PlistRead<StringList> names = readStringList(dir / "TolvaneBtnNames.plist");
    const PlistRead<StringListMap> lists = readStringListMap(dir / "TolvaneFiles.plist");
    EXPECT_EQ(keys.value, StringList(12, "Unassigned"));
    EXPECT_EQ(names.value, StringList(12, "Unassigned"));
    ASSERT_TRUE(lists.value.has_value());
    EXPECT_TRUE(lists.value->empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace tolva
