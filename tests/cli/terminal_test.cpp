// On a terminal the commands ask, name a running application in the
// question, and show their progress; the terminal is a real pseudo-terminal
// that the test answers through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>

#include "core/store/store.h"
#include "support/command_output.h"
#include "support/running_program.h"
#include "support/tolva_process.h"

namespace tolva {
namespace {

using test::has;
// What the command wrote on the terminal, and its exit status.
struct TerminalRun {
    int status = -1;
    std::string terminal;
};

// Runs tolva with standard input and error on a new pseudo-terminal (standard
// output to a file), and types `answer` once it asks "[y/N] ".
TerminalRun runOnTerminal(const test::TolvaFixture& f, const std::vector<std::string>& arguments,
                          const std::string& answer)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ::ptsname(master);
    std::vector<std::string> all{"--data-dir", f.data};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const pid_t pid = test::spawnTolva(f.program, all, f.environment(), f.dir / "out.txt", terminal, terminal);

    TerminalRun run;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // the command has ended: the terminal has no other end
        run.terminal.append(buffer, static_cast<std::size_t>(n));
        if (!answered && run.terminal.find("[y/N] ") != std::string::npos) {
            answered = true;
            (void)!::write(master, answer.data(), answer.size());
        }
    }
    run.status = test::waitForExit(pid);
    ::close(master);
    return run;
}

TEST(CommandLineTerminal, AsksWithTheRunningApplicationInTheQuestionAndShowsProgress)
{
    test::TolvaFixture f;
    const std::string program = test::copyProgram(f.dir / "bin/guard-pad");
    const std::string file = f.seedGuardPad(program);
    const std::string saved = f.data + "/SavedPrefs/05-Guard Pad" + file;
    const std::string question = "Guard Pad Editor is running: its settings may be written over when it quits.\r\n"
                                 "Save the preferences of Guard Pad Editor (slot 5)? [y/N] ";
    {
        test::RunningProgram application(program);
        TerminalRun run = runOnTerminal(f, {"save", "5"}, "n\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(has(run.terminal, question)) << run.terminal;
        EXPECT_TRUE(has(run.terminal, "tolva: Nothing was done.")) << run.terminal;
        EXPECT_FALSE(test::exists(saved));

        run = runOnTerminal(f, {"save", "5"}, "y\n");
        EXPECT_EQ(run.status, 0) << run.terminal;
        EXPECT_TRUE(has(run.terminal, question)) << run.terminal;
        EXPECT_TRUE(has(run.terminal, "\r\033[KSaving item 1 of 1: ")) << run.terminal;
        EXPECT_EQ(test::readFile(saved), "g1");
        EXPECT_EQ(test::readFile(f.dir / "out.txt"), "copied          " + file + "\nThe item was saved.\n");
    }
    // Not running: the question alone.
    const TerminalRun run = runOnTerminal(f, {"delete", "5"}, "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        has(run.terminal, "Delete the preferences of Guard Pad Editor (slot 5)? Undo can put them back. [y/N] "))
        << run.terminal;
    EXPECT_FALSE(has(run.terminal, "is running"));
    EXPECT_EQ(test::readFile(file), "g1");
}

// The engine's log lines reach a terminal only with --verbose; without a
// terminal (a timer's journal) they are written as ever.
TEST(CommandLineTerminal, LogLinesOnlyWithVerbose)
{
    test::TolvaFixture f;
    const std::string file = f.seedGuardPad("/bin/true");
    TerminalRun run = runOnTerminal(f, {"save", "5", "--yes"}, "");
    EXPECT_EQ(run.status, 0) << run.terminal;
    EXPECT_FALSE(has(run.terminal, "Copy operation.")) << run.terminal;
    run = runOnTerminal(f, {"save", "5", "--yes", "--verbose"}, "");
    EXPECT_EQ(run.status, 0) << run.terminal;
    EXPECT_TRUE(has(run.terminal, "] Copy operation.")) << run.terminal;
    const test::TolvaRun piped = f.run({"save", "5", "--yes"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(has(piped.err, "] Copy operation.\n")) << piped.err;
    EXPECT_EQ(test::readFile(f.data + "/SavedPrefs/05-Guard Pad" + file), "g1");
}

// A slot without an application asks nothing; an undo of an undo asks to
// redo, and its progress says so.
TEST(CommandLineTerminal, QuestionsNameWhatRuns)
{
    test::TolvaFixture f;
    const std::string file = f.seedGuardPad("/bin/true");
    TerminalRun run = runOnTerminal(f, {"save", "7"}, "y\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(has(run.terminal, "[y/N]")) << run.terminal;
    EXPECT_TRUE(has(run.terminal, "Slot 7 has no application yet.")) << run.terminal;

    ASSERT_EQ(f.run({"save", "5", "--yes"}).status, 0);
    test::writeFile(file, "g2");
    ASSERT_EQ(f.run({"restore", "5", "--yes"}).status, 0);
    ASSERT_EQ(f.run({"undo", "--yes"}).status, 0);
    EXPECT_EQ(test::readFile(file), "g2");
    run = runOnTerminal(f, {"undo"}, "y\n");
    EXPECT_EQ(run.status, 0) << run.terminal;
    EXPECT_TRUE(has(run.terminal, "Redo Restore of Guard Pad? What the undo put back is changed again. [y/N] "))
        << run.terminal;
    EXPECT_TRUE(has(run.terminal, "\r\033[KRedoing item 1 of 1: ")) << run.terminal;
    EXPECT_FALSE(has(run.terminal, "Undo Undo")) << run.terminal;
    EXPECT_EQ(test::readFile(f.dir / "out.txt"),
              "restored        " + file + "\nThe item was redone.\nRestore of Guard Pad redone.\n");
    EXPECT_EQ(test::readFile(file), "g1");
}

// assign asks before it empties a list that holds items, and only then;
// add and rename lose nothing and ask nothing.
TEST(CommandLineTerminal, AssignAsksOnlyOverAListThatHoldsItems)
{
    test::TolvaFixture f;
    const std::string file = f.seedGuardPad("/bin/true");
    const std::string entry = f.dir / "Guard Pad.desktop";
    const std::string question = "Assign Guard Pad Editor to slot 5 again? Its list is emptied, as for a new "
                                 "application; its saves stay in the data folder. [y/N] ";
    TerminalRun run = runOnTerminal(f, {"assign", "5", entry}, "n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.terminal, question)) << run.terminal;
    EXPECT_TRUE(has(run.terminal, "tolva: Nothing was done.")) << run.terminal;
    StoreData files;
    loadStore(files, f.data);
    EXPECT_EQ(files.preferenceLists.at("05-" + entry), StringList{file});

    run = runOnTerminal(f, {"assign", "5", entry}, "y\n");
    EXPECT_EQ(run.status, 0) << run.terminal;
    loadStore(files, f.data);
    EXPECT_TRUE(files.preferenceLists.at("05-" + entry).empty());

    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"assign", "6", entry}, {"add", "5", file}, {"rename", "5", "Pad"}}) {
        run = runOnTerminal(f, arguments, "n\n");
        EXPECT_EQ(run.status, 0) << arguments[0] << run.terminal;
        EXPECT_FALSE(has(run.terminal, "[y/N]")) << arguments[0] << run.terminal;
    }
    loadStore(files, f.data);
    EXPECT_EQ(files.preferenceLists.at("05-" + entry), StringList{file});
    EXPECT_EQ(files.slotNames[4], "Pad");
    EXPECT_EQ(files.slotKeys[5], "06-" + entry);
}

// A long item shows its way: the entries its copy reaches are counted on
// the progress line, for a save and for a restore.
TEST(CommandLineTerminal, ProgressCountsWhatAnItemsCopyReaches)
{
    test::TolvaFixture f;
    const std::string folder = f.live + "/profile";
    ::mkdir(folder.c_str(), 0700);
    for (int i = 0; i < 250; ++i)
        test::writeFile(folder + "/file" + std::to_string(i), "x");
    const std::string key = "02-/Applications/Notes.app";
    f.seed({{2, key}}, {{key, {folder}}});
    for (const char* command : {"save", "restore"}) {
        const TerminalRun run = runOnTerminal(f, {command, "2", "--yes"}, "");
        EXPECT_EQ(run.status, 0) << run.terminal;
        const std::string title = std::string(command) == "save" ? "Saving" : "Restoring";
        EXPECT_TRUE(has(run.terminal, "\r\033[K" + title + " item 1 of 1, 200 copied: " + folder)) << run.terminal;
    }
}

}  // namespace
}  // namespace tolva
