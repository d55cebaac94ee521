// The command line's words: help, version, usage errors, the data folder it
// works in, and the lock it shares with the window. The real executable runs
// as a child, with no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <thread>

#include "core/store/instance_lock.h"
#include "core/store/store.h"
#include "support/command_output.h"
#include "support/running_program.h"
#include "support/tolva_process.h"

namespace tolva {
namespace {

using test::parsed;
using test::TolvaFixture;

// Each case must exit 0, write nothing on stderr, and show the given text on stdout. Several
// "help" rows check different lines of the same help text.
TEST(CommandLineHelp, HelpAndVersionNeedNoDisplay)
{
    TolvaFixture f;
    struct Case {
        std::vector<std::string> arguments;
        std::string shows;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: tolva [--data-dir DIR] [COMMAND]"},
        {{"-h"}, "restore SLOT"},
        {{"help"}, "Exit status: 0"},
        {{"help", "save"}, "Usage: tolva [--data-dir DIR] save SLOT [--yes] [--json]"},
        {{"help"}, "  unassign SLOT            Take the slot's application away"},
        {{"help"}, "  assign SLOT APPLICATION  Give the slot an application"},
        {{"help", "add"}, "Usage: tolva [--data-dir DIR] add SLOT PATH... [--json]\n"},
        {{"assign", "--help"}, "It asks before it empties a list that holds items;"},
        {{"help"}, "  --verbose  "},
        {{"restore", "--help"},
         "Usage: tolva [--data-dir DIR] restore SLOT [--from DATE] [--without-undo] [--yes] [--json]"},
        {{"--version"}, std::string("tolva ") + TOLVA_VERSION + "\n"},
        {{"-v"}, std::string("tolva ") + TOLVA_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        const test::TolvaRun run = f.run(c.arguments, false);
        EXPECT_EQ(run.status, 0) << c.arguments[0] << run.err;
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.arguments[0] << ": " << run.out;
        EXPECT_EQ(run.err, "") << c.arguments[0];
    }
}

// The commands speak the user's language where Tolva has a translation.
TEST(CommandLineHelp, ItalianUnderAnItalianLocale)
{
    TolvaFixture f;
    // The environment override sets LANG for this child run only.
    const test::TolvaRun help = f.run({"--help"}, false, {{"LANG", "it_IT.UTF-8"}});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("Senza un comando, Tolva apre la sua finestra."), std::string::npos) << help.out;
    const test::TolvaRun mistake = f.run({"frobnicate"}, false, {{"LANG", "it_IT.UTF-8"}});
    // A mistake still exits 2 when the message is translated.
    EXPECT_EQ(mistake.status, 2);
    EXPECT_NE(mistake.err.find("Comando sconosciuto «frobnicate»."), std::string::npos) << mistake.err;
    const test::TolvaRun list = f.run({"list"}, true, {{"LANG", "it_IT.UTF-8"}});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Ultimo salvataggio"), std::string::npos) << list.out;
}

// Every usage mistake must exit 2, explain itself on stderr alone, and leave the seeded item and
// the data folder unchanged.
TEST(CommandLineUsage, MistakesExitTwoAndChangeNothing)
{
    TolvaFixture f;
    const std::string item = f.live + "/app.conf";
    test::writeFile(item, "v1");
    // Slots 5 and 6 have applications with the same name in different folders, which makes "status
    // same" ambiguous.
    f.seed({{3, "03-/Applications/Safari.app"}, {5, "05-/Applications/Same.app"}, {6, "06-/Opt/Same.app"}},
           {{"03-/Applications/Safari.app", {item}}});
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    // Cases cover misspellings with suggestions (including a capitalised command), missing or
    // extra arguments, flags a command does not take, out-of-range slot numbers, and unknown
    // names.
    const Case cases[] = {
        {{"frobnicate"}, "tolva: Unknown command \"frobnicate\".\nSee \"tolva --help\".\n"},
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"save"}, "tolva: save needs a slot.\nUsage: tolva [--data-dir DIR] save SLOT [--yes] [--json]\n"},
        {{"save", "3"}, "tolva: save changes files: add --yes to go ahead when not run from a terminal.\n"},
        {{"delete", "Safari", "--json"}, "delete changes files: add --yes"},
        {{"undo"}, "undo changes files: add --yes"},
        {{"save", "13", "--yes"}, "There is no slot 13: slots go from 1 to 12."},
        {{"save", "0", "--yes"}, "There is no slot 0"},
        {{"history", "Firefox"}, "No slot is called \"Firefox\" or has an application of that name"},
        {{"lsit"}, "tolva: Unknown command \"lsit\". Did you mean \"list\"?\nSee \"tolva --help\".\n"},
        {{"unasign", "3"}, "Unknown command \"unasign\". Did you mean \"unassign\"?"},
        {{"help", "udno"}, "Unknown command \"udno\". Did you mean \"undo\"?"},
        {{"Save", "3"}, "Did you mean \"save\"?"},
        {{"--verbose"}, "--verbose goes with a command."},
        {{"unassign"}, "unassign needs a slot."},
        {{"assign"}, "tolva: assign needs a slot.\n"},
        {{"assign", "3"},
         "tolva: assign needs an application: a desktop entry id or a file's path.\n"
         "Usage: tolva [--data-dir DIR] assign SLOT APPLICATION [--yes] [--json]\n"},
        {{"add", "3"}, "add needs the paths of the files and folders to add."},
        {{"remove", "3"}, "remove needs the paths of the items to take off the list."},
        {{"rename", "3"}, "rename needs the slot's new name."},
        {{"rename", "3", "My", "Browser"}, "rename does not take \"Browser\"."},
        {{"assign", "3", "vim", "emacs"}, "assign does not take \"emacs\"."},
        {{"add", "3", "x", "--yes"}, "add does not take --yes."},
        {{"rename", "3", "x", "--yes"}, "rename does not take --yes."},
        {{"asign", "3", "vim"}, "Did you mean \"assign\"?"},
        {{"add", "13", "x"}, "There is no slot 13: slots go from 1 to 12."},
        {{"rename", "Firefox", "Web"}, "No slot is called \"Firefox\""},
        {{"status", "same"}, "\"same\" is the application of slots 5, 6: give the slot's number."},
        {{"list", "--yes"}, "list does not take --yes."},
        {{"save", "3", "--from", "2026"}, "save does not take --from."},
        {{"list", "extra"}, "list does not take \"extra\"."},
        {{"save", "3", "4", "--yes"}, "save does not take \"4\"."},
        {{"--json"}, "--json goes with a command."},
        {{"help", "nope"}, "Unknown command \"nope\"."},
        {{"--data-dir"}, "Missing value after '--data-dir'."},
    };
    for (const Case& c : cases) {
        const test::TolvaRun run = f.run(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments[0] << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments[0] << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.arguments[0];
    }
    // No SavedPrefs folder exists afterwards, so none of the mistakes saved anything.
    EXPECT_FALSE(test::exists(f.data + "/SavedPrefs"));
    EXPECT_EQ(test::readFile(item), "v1");
}

TEST(CommandLineDataFolder, DataDirIsMadeWhenMissingAndNamedInTheList)
{
    TolvaFixture f;
    // The missing folder and its parent are created, and the JSON list names the folder in use.
    const std::string folder = f.dir / "new/place";
    const test::TolvaRun run = f.run({"--data-dir", folder, "list", "--json"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parsed(run.out).value(QStringLiteral("dataFolder")).toString().toStdString(), folder);
    EXPECT_TRUE(S_ISDIR(test::lstatOf(folder).st_mode));

    // A regular file where a parent folder should be makes the folder impossible to create. The
    // command exits 1 with the system's error text.
    test::writeFile(f.dir / "file", "");
    const test::TolvaRun refused = f.run({"--data-dir", f.dir / "file/data", "list"}, false);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tolva: cannot make the data folder " + f.dir / "file/data" + ": Not a directory\n");
}

// Outside a ".app" folder the executable is an installed one: its data
// folder is the user's, made on first use.
TEST(CommandLineDataFolder, InstalledExecutableKeepsItsFilesInXdgDataHome)
{
    TolvaFixture f;
    // A copy of the executable under bin/ sits outside any ".app" folder.
    f.program = test::copyProgram(f.dir / "bin/tolva", f.program);
    const test::TolvaRun run = f.run({"list", "--json"}, false, {{"XDG_DATA_HOME", f.dir / "xdg"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parsed(run.out).value(QStringLiteral("dataFolder")).toString().toStdString(), f.dir / "xdg/Tolva");
    EXPECT_TRUE(S_ISDIR(test::lstatOf(f.dir / "xdg/Tolva").st_mode));
    // The data folder made under XDG_DATA_HOME is readable only by its owner.
    EXPECT_EQ(test::lstatOf(f.dir / "xdg/Tolva").st_mode & 0777, 0700u);
}

// The window started on the same data folder holds the lock: every command
// says so, names the folder, and leaves the files alone.
TEST(CommandLineLock, RefusedWhileTheWindowRuns)
{
    TolvaFixture f;
    const std::string item = f.live + "/app.conf";
    test::writeFile(item, "v1");
    f.seed({{3, "03-/Applications/Safari.app"}}, {{"03-/Applications/Safari.app", {item}}});
    // Qt's own window options pass through to the window: -platform here
    // wins over the fixture's platform that does not exist.
    const pid_t window = test::spawnTolva(f.program, {"-platform", "offscreen", "--data-dir", f.data}, f.environment(),
                                          f.dir / "window.out", f.dir / "window.err");
    // Held once the lock file names the window's process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (test::readFile(instanceLockPath(f.data)).rfind(std::to_string(window) + "\n", 0) != 0
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Checked again after the loop, because the deadline may have ended it. On failure the window
    // is killed and reaped first, so no child outlives the test.
    if (test::readFile(instanceLockPath(f.data)).rfind(std::to_string(window) + "\n", 0) != 0) {
        ::kill(window, SIGKILL);
        test::waitForExit(window);
        FAIL() << "the window never took the lock: " << test::readFile(f.dir / "window.err");
    }
    const std::string message =
        "tolva: Tolva is already running with the data folder " + f.data
        + " (in a window, or another tolva command). Quit it, or let it finish, and try again.\n";
    // Each changing command must exit 1 with exactly the lock message and print nothing on stdout.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"save", "3", "--yes"},
                                               {"undo", "--yes", "--json"},
                                               {"unassign", "3", "--yes"},
                                               {"assign", "4", item},
                                               {"add", "3", f.live},
                                               {"remove", "3", item, "--json"},
                                               {"rename", "3", "Web"}}) {
        const test::TolvaRun run = f.run(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0] << test::readFile(f.dir / "window.err");
        EXPECT_EQ(run.err, message) << arguments[0];
        EXPECT_EQ(run.out, "") << arguments[0];
    }
    EXPECT_FALSE(test::exists(f.data + "/SavedPrefs"));
    // The store read back shows no refused command took effect, checked at the indexes of slots 4
    // and 3 and slot 3's item list.
    StoreData files;
    loadStore(files, f.data);
    EXPECT_EQ(files.slotKeys[3], "Unassigned");
    EXPECT_EQ(files.slotNames[2], "Unassigned");
    EXPECT_EQ(files.preferenceLists.at("03-/Applications/Safari.app"), StringList{item});
    // What only reads runs beside it.
    const test::TolvaRun list = f.run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(test::has(list.out, "   3  Safari")) << list.out;
    ::kill(window, SIGTERM);
    EXPECT_EQ(test::waitForExit(window), 0);

    // Once the window is gone, the lock is free again.
    EXPECT_EQ(f.run({"save", "3", "--yes"}).status, 0);
}

// A pipe in place of one of Tolva's own files is never opened to wait on:
// the store's files are kept aside as files it cannot use, the settings
// give way to their defaults, and the lock is refused in words.
TEST(CommandLineOwnFiles, APipeInPlaceOfOneNeverHangsACommand)
{
    // Each case puts a named pipe in place of one of the data folder's files and runs one save.
    struct Case {
        std::string name;
        int status;           // of "save 3 --yes"
        std::string asideAs;  // the pipe's name after the command
        std::string says;     // in the error output
    };
    const Case cases[] = {
        // Without the slot file no slot has an application.
        {"Tolvane.plist", 2, "Tolvane.plist.unreadable", "Slot 3 has no application yet."},
        {"TolvaneBtnNames.plist", 0, "TolvaneBtnNames.plist.unreadable", ""},
        {"TolvaneFiles.plist", 0, "TolvaneFiles.plist.unreadable", ""},
        {"TolvaSettings.ini", 0, "TolvaSettings.ini", ""},
        {"Tolva.lock", 1, "Tolva.lock",
         "Tolva cannot lock its data folder: DATA/Tolva.lock is not a regular file. Remove it and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TolvaFixture f;
        // The time limit turns a command that blocks on the pipe into a failure instead of a hung
        // test.
        f.runLimit = std::chrono::seconds(30);
        const std::string item = f.live + "/app.conf";
        test::writeFile(item, "v1");
        f.seed({{3, "03-/Applications/Safari.app"}}, {{"03-/Applications/Safari.app", {item}}});
        // Any seeded file of that name is removed first, and a missing one is fine.
        ASSERT_EQ(::unlink((f.data + "/" + c.name).c_str()) == 0 || errno == ENOENT, true);
        ASSERT_EQ(::mkfifo((f.data + "/" + c.name).c_str(), 0600), 0);

        const test::TolvaRun run = f.run({"save", "3", "--yes"});
        EXPECT_EQ(run.status, c.status) << run.err;
        struct stat aside {};
        // The pipe must survive as a pipe, under the aside name for store files and under its own
        // name for the settings and the lock.
        EXPECT_TRUE(::lstat((f.data + "/" + c.asideAs).c_str(), &aside) == 0 && S_ISFIFO(aside.st_mode));
        std::string says = c.says;
        // "DATA" in the expected text stands for this case's data folder path.
        if (const std::size_t at = says.find("DATA"); at != std::string::npos)
            says.replace(at, 4, f.data);
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    }
}

// list, status, history and verify change nothing: they run while another
// Tolva holds the lock, and leave an unusable store file where it is for
// the holder, which may be replacing it at that moment.
TEST(CommandLineLock, ReadingCommandsRunWhileAnotherHoldsTheLock)
{
    TolvaFixture f;
    const std::string item = f.live + "/app.conf";
    test::writeFile(item, "v1");
    f.seed({{3, "03-/Applications/Safari.app"}}, {{"03-/Applications/Safari.app", {item}}});
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    const std::string nameFile = f.data + "/TolvaneBtnNames.plist";
    test::writeFile(nameFile, "<plist>not twelve names");

    // This process holds the lock for the rest of the test, in place of another running Tolva.
    const InstanceLock held(f.data);
    ASSERT_EQ(held.state(), InstanceLock::State::Held);
    // Each reading command must succeed while the lock is held and show its text.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"list"}, "   3  Safari"},
        {{"status", "--json"}, "\"changedFiles\": 0"},
        {{"history", "safari"}, "Saves of slot 3 (Safari), newest first:"},
        {{"verify"}, "The save is intact."},
    };
    for (const auto& [arguments, shows] : cases) {
        const test::TolvaRun run = f.run(arguments);
        EXPECT_EQ(run.status, 0) << arguments[0] << run.err;
        EXPECT_TRUE(test::has(run.out, shows)) << arguments[0] << ": " << run.out;
    }
    // The unusable name file stays where it is, under its name, and is not set aside.
    EXPECT_EQ(test::readFile(nameFile), "<plist>not twelve names");
    EXPECT_FALSE(test::exists(nameFile + ".unreadable"));

    // A changing command is still refused while the lock is held.
    const test::TolvaRun save = f.run({"save", "3", "--yes"});
    EXPECT_EQ(save.status, 1);
    EXPECT_TRUE(test::has(save.err, "Tolva is already running with the data folder")) << save.err;
}

}  // namespace
}  // namespace tolva
