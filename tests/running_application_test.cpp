// Whether a slot's application runs: real child processes started from the
// programs that desktop entries, Flatpak records and bundles name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "core/desktop/exec_line.h"
#include "core/desktop/running_application.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using namespace std::chrono_literals;
using test::RunningProgram;
using test::TempDir;

// The check as the window makes it, with a budget no loaded test machine runs out of.
RunState stateOf(const std::string& applicationPath, const LookupPlaces& places)
{
    // The 10 s budget matters because a check that runs out of time answers Unknown rather than
    // Running or NotRunning, as the deadline test at the end shows.
    return applicationRunState(applicationPath, 10s, places);
}

// As stateOf, once a child just started shows Running or a few seconds went
// by: posix_spawn may return before the new program's arguments are in place
// (and before env has started the interpreter).
RunState stateOnceStarted(const std::string& applicationPath, const LookupPlaces& places)
{
    // Only Running ends the loop early. Any other state is polled every 10 ms until five seconds
    // pass and is then returned as it stands, so the caller's expectation fails on it.
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    RunState state = stateOf(applicationPath, places);
    while (state != RunState::Running && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
        state = stateOf(applicationPath, places);
    }
    return state;
}

// Every occurrence is replaced. The next search starts after the inserted text, so text inside a
// replacement is never matched again: replacing "{name}" in "{name}-{name}" with "x" gives "x-x".
// Every caller passes a non-empty from.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(ExecLine, WordsProgramAndFlatpakId)
{
    // An empty program or flatpakId means the words name none.
    struct Case {
        const char* exec;
        std::vector<std::string> words;
        const char* program;
        const char* flatpakId;
    };
    // The cases cover several rules. Double quotes group words, and a backslash in them keeps the
    // next ", $ or \. The program is found past env with its assignments, -u and its operand, -i
    // and --. "sh -c" and "env A=1" name no program. A Flatpak id comes only after "flatpak run"
    // and its options, even behind env.
    const Case cases[] = {
        {"firefox-esr %u", {"firefox-esr", "%u"}, "firefox-esr", ""},
        {"\"/opt/My Apps/run\" --x \"a \\\"b\\\" \\$c \\\\d\"",
         {"/opt/My Apps/run", "--x", "a \"b\" $c \\d"},
         "/opt/My Apps/run",
         ""},
        {"  env  LANG=C -u HOME GDK_BACKEND=x11 editor  %F ",
         {"env", "LANG=C", "-u", "HOME", "GDK_BACKEND=x11", "editor", "%F"},
         "editor",
         ""},
        {"/usr/bin/env -i -- tool", {"/usr/bin/env", "-i", "--", "tool"}, "tool", ""},
        {"sh -c \"cd ~ && tool\"", {"sh", "-c", "cd ~ && tool"}, "", ""},
        {"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=gimp org.gimp.GIMP @@u %U @@",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=gimp", "org.gimp.GIMP", "@@u", "%U",
          "@@"},
         "/usr/bin/flatpak",
         "org.gimp.GIMP"},
        {"env FOO=1 flatpak run org.example.App",
         {"env", "FOO=1", "flatpak", "run", "org.example.App"},
         "flatpak",
         "org.example.App"},
        {"flatpak list", {"flatpak", "list"}, "flatpak", ""},
        {"", {}, "", ""},
        {"env A=1", {"env", "A=1"}, "", ""},
    };
    // All three calls see the same split words, so a splitting fault shows in each expectation for
    // that case.
    for (const Case& c : cases) {
        const std::vector<std::string> words = splitExecLine(c.exec);
        EXPECT_EQ(words, c.words) << c.exec;
        EXPECT_EQ(execProgram(words), c.program) << c.exec;
        EXPECT_EQ(flatpakApplicationId(words), c.flatpakId) << c.exec;
    }
}

// A copy of sleep at <dir>/bin/<name>, a link to it, a copy in a folder with
// a space, and a search path that finds the copy by its bare name.
struct ProgramFixture {
    // Members initialize in declaration order, so dir exists before the copies and paths below are
    // made from it.
    TempDir dir;
    // The pid makes the bare name differ between test processes run at the same time.
    std::string name = "guard-sleep-" + std::to_string(::getpid());
    std::string program = test::copyProgram(dir / ("bin/" + name));
    std::string spaced = test::copyProgram(dir / ("my apps/" + name));
    std::string link = dir / ("links/" + name + "-link");
    // The search path starts with a folder that does not exist, so a bare-name lookup must pass
    // over it to reach bin. The second place is the folder the Flatpak cases fill under
    // run/.flatpak.
    LookupPlaces places{"/nonexistent:" + (dir / "bin"), dir / "run"};

    // The link is created only after program has been copied, so it always points at an existing
    // file.
    ProgramFixture()
    {
        std::filesystem::create_directories(dir / "links");
        std::filesystem::create_symlink(program, link);
    }
    // Writes a desktop entry with {program}, {name}, {spaced} and {link} filled in.
    std::string entry(const std::string& text) const
    {
        std::string filled = replaced(text, "{program}", program);
        filled = replaced(filled, "{name}", name);
        filled = replaced(filled, "{spaced}", spaced);
        filled = replaced(filled, "{link}", link);
        // Every call writes the same Guard.desktop, so a later entry replaces the earlier one, as
        // the loop over entries below relies on.
        const std::string path = dir / "Guard.desktop";
        test::writeFile(path, "[Desktop Entry]\nType=Application\nName=Guard\n" + filled + "\n");
        return path;
    }
};

TEST(RunningApplication, DesktopEntryProgramRunsWhileItsProcessLives)
{
    struct Case {
        const char* what;
        const char* entry;
        // A pointer to member chooses which of the new fixture's paths the child is started from,
        // since each case builds its own fixture.
        std::string ProgramFixture::*started;
    };
    // The last two cases check link resolution both ways: the entry names the link while the
    // process was started by the file, and the reverse.
    const Case cases[] = {
        {"absolute Exec", "Exec={program} %U", &ProgramFixture::program},
        {"bare name on the search path", "Exec={name} --new-window", &ProgramFixture::program},
        {"quoted path with a space", "Exec=\"{spaced}\" %f", &ProgramFixture::spaced},
        {"env with assignments", "Exec=env X=1 LANG=C {name} %F", &ProgramFixture::program},
        {"TryExec beside an Exec not found", "TryExec={program}\nExec=no-such-launcher %u", &ProgramFixture::program},
        {"Exec through a link, process started by the link", "Exec={link}", &ProgramFixture::link},
        {"Exec of the file, process started by a link", "Exec={program}", &ProgramFixture::link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case keeps every case's entry and child apart from the others.
        ProgramFixture f;
        const std::string entry = f.entry(c.entry);
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);
        RunningProgram child(f.*c.started);
        EXPECT_EQ(stateOf(entry, f.places), RunState::Running);
        // The expectation right after depends on stop having ended the process by the time it
        // returns.
        child.stop();
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);
    }
}

TEST(RunningApplication, ProgramReplacedWhileRunningStillCounts)
{
    ProgramFixture f;
    const std::string entry = f.entry("Exec={program}");
    RunningProgram child(f.program);
    // An upgrade puts a new file in place: the process keeps the old one.
    test::copyProgram(f.program + ".new");
    std::filesystem::rename(f.program + ".new", f.program);
    EXPECT_EQ(stateOf(entry, f.places), RunState::Running);
}

TEST(RunningApplication, ScriptRunsWhenItsInterpreterRunsIt)
{
    // These first lines cover a direct interpreter, one found through env, and one with a space
    // and an option after "#!".
    const char* firstLines[] = {"#!/bin/sh\n", "#!/usr/bin/env sh\n", "#! /bin/sh -e\n"};
    for (const char* firstLine : firstLines) {
        SCOPED_TRACE(firstLine);
        ProgramFixture f;
        // /usr/bin and /bin are added so env in the second first line can find sh. bin still comes
        // first, so the bare name guard-script resolves to the copy there.
        f.places.searchPath += ":/usr/bin:/bin";
        // The scripts wait in the shell itself (opening a pipe nobody writes
        // to), so that no child of theirs outlives them when they are killed.
        const std::string pipe = f.dir / "never-written";
        // Opening a FIFO for reading blocks until a writer opens it. With no writer, the shell
        // waits forever at the read.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string body = std::string(firstLine) + "read line < '" + pipe + "'\n";
        const std::string script = f.dir / "bin/guard-script";
        const std::string other = f.dir / "bin/other-script";
        for (const std::string& path : {script, other}) {
            test::writeFile(path, body);
            // owner_all makes both scripts executable so they can be started directly through
            // their first line.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        const std::string entry = f.entry("Exec=guard-script");

        // The same interpreter running another script is not the application.
        RunningProgram unrelated(other);
        const std::string otherEntry = f.dir / "Other.desktop";
        test::writeFile(otherEntry, "[Desktop Entry]\nExec=" + other + "\n");
        // The assertion makes sure the unrelated script is really running. Without it, the
        // NotRunning just after would prove nothing.
        ASSERT_EQ(stateOnceStarted(otherEntry, f.places), RunState::Running);
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);
        RunningProgram child(script);
        EXPECT_EQ(stateOnceStarted(entry, f.places), RunState::Running);
        child.stop();
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);
    }
}

TEST(RunningApplication, EntriesThatNameNoProgramNeverRun)
{
    ProgramFixture f;
    // The copy of sleep runs throughout. If any of these entries were wrongly matched to it, the
    // check would show Running.
    RunningProgram child(f.program);
    const char* entries[] = {"Exec=no-such-program-anywhere", "Exec=sh -c \"{program} 600\"", "Exec=", "Name=Only"};
    for (const char* text : entries)
        EXPECT_EQ(stateOf(f.entry(text), f.places), RunState::NotRunning) << text;
    // A desktop file that does not exist answers NotRunning as well.
    EXPECT_EQ(stateOf(f.dir / "missing.desktop", f.places), RunState::NotRunning);
}

TEST(RunningApplication, FlatpakInstanceOfTheIdRunsWhileItsProcessLives)
{
    struct Case {
        const char* what;
        const char* entry;
        const char* pidFile;  // "pid" or "bwrapinfo.json"
    };
    const Case cases[] = {
        {"X-Flatpak key, pid file",
         "Exec=/usr/bin/flatpak run --branch=stable --command=guard org.example.Guard @@u %U @@\nX-Flatpak=org.example.Guard",
         "pid"},
        {"flatpak run in Exec only, bwrap's info", "Exec=flatpak run org.example.Guard", "bwrapinfo.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const std::string entry = f.entry(c.entry);
        RunningProgram sandbox(f.program);
        // Each case writes its own pid file form: the plain number for "pid", or bwrap's JSON with
        // child-pid for "bwrapinfo.json".
        const std::string pidText = std::string(c.pidFile) == "pid"
                                        ? std::to_string(sandbox.pid())
                                        : "{\n    \"child-pid\": " + std::to_string(sandbox.pid()) + "\n}\n";
        // Another application's live sandbox first.
        RunningProgram otherSandbox(f.program);
        // Instance folder 100 belongs to another application, and 2345 will belong to Guard. At
        // this point 2345 is still empty.
        std::filesystem::create_directories(f.dir / "run/.flatpak/100");
        std::filesystem::create_directories(f.dir / "run/.flatpak/2345");
        test::writeFile(f.dir / "run/.flatpak/100/info", "[Application]\nname=org.example.Other\n");
        test::writeFile(f.dir / "run/.flatpak/100/pid", std::to_string(otherSandbox.pid()));
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);

        // The info file has spaces around '=', an extra key and an [Instance] section, so the name
        // must be read past all of these.
        test::writeFile(f.dir / "run/.flatpak/2345/info",
                        "[Application]\nname = org.example.Guard\nruntime=runtime/org.example.Platform/x86_64/1\n\n"
                        "[Instance]\ninstance-id=2345\n");
        test::writeFile(f.dir / "run/.flatpak/2345" + "/" + c.pidFile, pidText);
        EXPECT_EQ(stateOf(entry, f.places), RunState::Running);
        // The folder stays behind a sandbox that ended.
        sandbox.stop();
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning);
    }
}

TEST(RunningApplication, FlatpakEntryIsNotTheFlatpakProgram)
{
    ProgramFixture f;
    // flatpak itself runs for any sandbox (here: our copy of sleep standing for it).
    const std::string flatpak = test::copyProgram(f.dir / "flatpak-bin/flatpak");
    // The child stands for the flatpak program. The entries must resolve to the id alone, with no
    // programs, so this process never counts as the application.
    RunningProgram child(flatpak);
    for (const char* text : {"Exec={flatpak} run --command=guard org.example.Guard %U",
                             "Exec={flatpak} run org.example.Guard\nX-Flatpak=org.example.Guard"}) {
        const std::string entry = f.entry(replaced(text, "{flatpak}", flatpak));
        EXPECT_EQ(processesOf(entry, f.places).flatpakId, "org.example.Guard") << text;
        EXPECT_TRUE(processesOf(entry, f.places).programs.empty()) << text;
        EXPECT_EQ(stateOf(entry, f.places), RunState::NotRunning) << text;
    }
}

TEST(RunningApplication, BundleExecutableRunsWhileItsProcessLives)
{
    struct Case {
        const char* what;
        const char* bundle;
        const char* program;  // inside the bundle
        bool infoPlist;
    };
    // The second case has no Info.plist. The executable sits at the bundle's top and is named
    // after the bundle in lower case.
    const Case cases[] = {
        {"Info.plist names it", "Guard.app", "Contents/MacOS/guard-bin", true},
        {"named after the bundle, another case", "Tolva.app", "tolva", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        const std::string bundle = f.dir / c.bundle;
        const std::string program = test::copyProgram(bundle + "/" + c.program);
        if (c.infoPlist)
            test::writeFile(bundle + "/Contents/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                                             "<plist version=\"1.0\"><dict>\n"
                                                             "<key>CFBundleName</key><string>Guard</string>\n"
                                                             "<key>CFBundleExecutable</key><string>guard-bin</string>\n"
                                                             "</dict></plist>\n");
        EXPECT_EQ(stateOf(bundle, f.places), RunState::NotRunning);
        RunningProgram child(program);
        EXPECT_EQ(stateOf(bundle, f.places), RunState::Running);
        // A trailing slash on the bundle path must resolve to the same executable.
        EXPECT_EQ(stateOf(bundle + "/", f.places), RunState::Running);
        child.stop();
        EXPECT_EQ(stateOf(bundle, f.places), RunState::NotRunning);
    }
}

TEST(RunningApplication, CheckPastItsDeadlineAnswersUnknown)
{
    ProgramFixture f;
    const std::string entry = f.entry("Exec={program}");
    RunningProgram child(f.program);
    // processesOf resolves the programs once. runState then takes an absolute deadline, and with
    // one already past it answers Unknown even though the child runs.
    const ApplicationProcesses processes = processesOf(entry, f.places);
    ASSERT_EQ(processes.programs, std::vector<std::string>{f.program});
    EXPECT_EQ(runState(processes, f.places, std::chrono::steady_clock::now() - 1ms), RunState::Unknown);
    EXPECT_EQ(runState(processes, f.places, std::chrono::steady_clock::now() + 10s), RunState::Running);
}

}  // namespace
}  // namespace tolva
