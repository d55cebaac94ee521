// Each command on a real data folder and real live items, run through the
// built executable: what it changes, what it prints, its JSON and its exit
// status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "core/backup/history/history.h"
#include "support/command_output.h"
#include "support/running_program.h"
#include "support/tolva_process.h"

namespace tolva {
namespace {

using test::has;
using test::parsed;
const std::string kSafari = "03-/Applications/Safari.app";

// QJsonValue::toString gives an empty string for a value that is not a string, so a missing or
// null field reads as "" here instead of failing.
std::string text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// Slot 3 is Safari with a file and a folder, in a data folder of its own.
struct SafariFixture : test::TolvaFixture {
    // Both items live under the fixture's live folder. The file starts as "v1" and the folder
    // holds one file "b1", so every test can tell a restored copy from a later edit.
    std::string file = live + "/safari.conf";
    std::string folder = live + "/Safari";

    SafariFixture()
    {
        test::writeFile(file, "v1");
        ::mkdir(folder.c_str(), 0700);
        test::writeFile(folder + "/bookmarks", "b1");
        // Seeds slot 3 with the Safari key, gives that key the two items, and names the slot
        // "Browser". Every other slot stays unassigned.
        seed({{3, kSafari}}, {{kSafari, {file, folder}}}, {{3, "Browser"}});
    }
};

TEST(CommandLineList, TwelveSlotsWithNameApplicationItemsAndLastSave)
{
    SafariFixture f;
    // The text table has fixed-width columns: slot number, name, application, item count and last
    // save, with "-" for a slot never saved.
    test::TolvaRun run = f.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "   3  Browser     Safari           2  -\n")) << run.out;
    EXPECT_TRUE(has(run.out, "  12  Unassigned  -                0  -")) << run.out;

    // A save is needed so that slot 3 has a non-null lastSave in the JSON that follows.
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    run = f.run({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray slotList = parsed(run.out).value(QStringLiteral("slots")).toArray();
    ASSERT_EQ(slotList.size(), 12);
    // The JSON array is in slot order, so index 2 is slot 3.
    const QJsonObject three = slotList.at(2).toObject();
    EXPECT_EQ(three.value(QStringLiteral("slot")).toInt(), 3);
    EXPECT_EQ(text(three.value(QStringLiteral("name"))), "Browser");
    EXPECT_EQ(text(three.value(QStringLiteral("application"))), "Safari");
    EXPECT_EQ(three.value(QStringLiteral("items")).toArray().size(), 2);
    EXPECT_EQ(text(three.value(QStringLiteral("items")).toArray().at(0)), f.file);
    // A length of 25 is 10 for the date, 1 for "T", 8 for the time and 6 for the offset: a lone
    // save carries no fraction of a second.
    EXPECT_EQ(text(three.value(QStringLiteral("lastSave"))).size(), 25u);  // 2026-12-13T04:30:00+01:00
    // Slot 1 has no application and no save, so both fields are JSON null rather than empty
    // strings.
    EXPECT_TRUE(slotList.at(0).toObject().value(QStringLiteral("application")).isNull());
    EXPECT_TRUE(slotList.at(0).toObject().value(QStringLiteral("lastSave")).isNull());
}

// Two saves within one second (a timer's and a click's) have dates that tell
// them apart, and --from takes either.
TEST(CommandLineOperations, SavesWithinOneSecondHaveDistinctDates)
{
    SafariFixture f;
    // Starting just after a second begins, both saves most likely fall in it.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // now % 1s is the part of the current second already gone. At .300 s the sleep is 700 ms, so
    // the first save starts right at a new second.
    std::this_thread::sleep_for(std::chrono::seconds(1) - (now % std::chrono::seconds(1)));
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    test::writeFile(f.file, "v2");
    // The second save stores "v2", so the two restores below can tell which save each date picked.
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);

    test::TolvaRun run = f.run({"history", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray saves = parsed(run.out).value(QStringLiteral("saves")).toArray();
    ASSERT_EQ(saves.size(), 2);
    const std::string latest = text(saves.at(0).toObject().value(QStringLiteral("date")));
    const std::string earlier = text(saves.at(1).toObject().value(QStringLiteral("date")));
    EXPECT_NE(latest, earlier);
    // When both dates agree to the second (the first 19 characters), the earlier one must carry
    // milliseconds: 25 characters plus ".mmm" makes 29.
    if (latest.substr(0, 19) == earlier.substr(0, 19)) {
        EXPECT_EQ(earlier.size(), 29u) << earlier;  // "2026-12-13T04:46:05.767+01:00"
    }

    // The full date string, milliseconds included, is passed to --from, so it must name exactly
    // one of two saves made within the same second.
    run = f.run({"restore", "3", "--from", earlier, "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readFile(f.file), "v1");
    run = f.run({"restore", "3", "--from", latest, "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readFile(f.file), "v2");
}

// Save, change, status, save again, history, restore the earlier save, undo
// that restore: each by number or by name, as a person and as a script.
TEST(CommandLineOperations, SaveStatusHistoryRestoreFromAnEarlierSaveAndUndo)
{
    SafariFixture f;
    // "safari" names slot 3 through its application, in lower case.
    test::TolvaRun run = f.run({"save", "safari", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "copied          " + f.file + "\n")) << run.out;
    EXPECT_TRUE(has(run.out, "2 of 2 items saved.\n")) << run.out;
    // The test runs the program without a terminal, so no progress lines appear on standard error.
    EXPECT_FALSE(has(run.err, "Saving")) << run.err;  // progress only on a terminal
    // A saved copy sits under SavedPrefs, in the slot folder "03-Safari", followed by the item's
    // full absolute path.
    EXPECT_EQ(test::readFile(f.data + "/SavedPrefs/03-Safari" + f.file), "v1");

    run = f.run({"status", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the start "saved 20" is matched, so the check does not depend on the actual date.
    EXPECT_TRUE(has(run.out, "3  Browser (Safari)  saved 20")) << run.out;
    EXPECT_TRUE(has(run.out, ", unchanged since\n")) << run.out;

    // One changed file and one new file inside the folder make the count of two checked below.
    test::writeFile(f.file, "v2-longer");
    test::writeFile(f.folder + "/added", "new");
    run = f.run({"status", "Safari"});
    EXPECT_TRUE(has(run.out, "2 files changed since\n")) << run.out;
    EXPECT_TRUE(has(run.out, "    changed   " + f.file + "\n")) << run.out;
    EXPECT_TRUE(has(run.out, "    added     " + f.folder + "/added\n")) << run.out;
    run = f.run({"status", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray statuses = parsed(run.out).value(QStringLiteral("slots")).toArray();
    // Slot 3 is the only assigned slot, so status --json lists just one entry.
    ASSERT_EQ(statuses.size(), 1);  // the assigned slots only
    EXPECT_EQ(statuses.at(0).toObject().value(QStringLiteral("changedFiles")).toInt(), 2);
    EXPECT_EQ(statuses.at(0).toObject().value(QStringLiteral("differences")).toArray().size(), 2);

    // The next save a second later: both dates are shown to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The JSON report of a save names the command, an overall ok, the count of items done and one
    // entry per item with its outcome.
    run = f.run({"save", "3", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonObject saved = parsed(run.out);
    EXPECT_EQ(text(saved.value(QStringLiteral("command"))), "save");
    EXPECT_TRUE(saved.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(saved.value(QStringLiteral("itemsDone")).toInt(), 2);
    for (const QJsonValue item : saved.value(QStringLiteral("items")).toArray()) {
        EXPECT_EQ(text(item.toObject().value(QStringLiteral("outcome"))), "copied");
        EXPECT_TRUE(item.toObject().value(QStringLiteral("ok")).toBool());
    }

    run = f.run({"history", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray saves = parsed(run.out).value(QStringLiteral("saves")).toArray();
    ASSERT_EQ(saves.size(), 2);
    // History is newest first: index 0 is the save just made and carries "latest".
    EXPECT_TRUE(saves.at(0).toObject().value(QStringLiteral("latest")).toBool());
    EXPECT_FALSE(saves.at(1).toObject().value(QStringLiteral("latest")).toBool());
    EXPECT_EQ(saves.at(0).toObject().value(QStringLiteral("items")).toInt(), 2);
    const std::string earlier = text(saves.at(1).toObject().value(QStringLiteral("date")));
    // The text history shows dates to the second only, so the JSON date is cut to its first 19
    // characters to match it.
    const std::string latest = text(saves.at(0).toObject().value(QStringLiteral("date"))).substr(0, 19);
    run = f.run({"history", "Safari"});
    EXPECT_TRUE(has(run.out, "Saves of slot 3 (Safari), newest first:\n" + latest + "  latest    2 items, "))
        << run.out;
    // The earlier row has blank space where "latest" would stand, which keeps the item column
    // aligned.
    EXPECT_TRUE(has(run.out, "\n" + earlier.substr(0, 19) + "            2 items, ")) << run.out;

    // A date that names no save, or more than one, is a usage error.
    for (const std::string& date : {std::string("1999-01-01"), std::string("20"), std::string("soon")}) {
        run = f.run({"restore", "3", "--from", date, "--yes"});
        EXPECT_EQ(run.status, 2) << date;
        EXPECT_EQ(test::readFile(f.file), "v2-longer");
    }
    // The message checked is the one from the last case, "soon", since run holds only the final
    // iteration.
    EXPECT_TRUE(has(run.err, "No save is dated \"soon\"; \"tolva history SLOT\" shows the dates.")) << run.err;

    // A third content goes in first, so the undo below must bring back "v3", not the saved
    // "v2-longer".
    test::writeFile(f.file, "v3");
    run = f.run({"restore", "Safari", "--from", earlier, "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "restored        " + f.file + "\n")) << run.out;
    EXPECT_TRUE(has(run.out, "2 of 2 items restored.\n")) << run.out;
    EXPECT_EQ(test::readFile(f.file), "v1");
    // Restoring the folder from the earlier save removes the file added since, as the folder is
    // brought back to its saved state.
    EXPECT_FALSE(test::exists(f.folder + "/added"));

    // Undo reverses the restore: both the live file and the removed folder file return to what
    // they held just before it.
    run = f.run({"undo", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text(parsed(run.out).value(QStringLiteral("undone"))), "Restore of Safari");
    EXPECT_EQ(test::readFile(f.file), "v3");
    EXPECT_EQ(test::readFile(f.folder + "/added"), "new");

    // Restoring the latest save by default.
    run = f.run({"restore", "3", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readFile(f.file), "v2-longer");
}

TEST(CommandLineOperations, DeleteAndUndoPutItBack)
{
    SafariFixture f;
    // Nothing was saved first: delete does not need a save, as the undo below still brings back
    // both items.
    test::TolvaRun run = f.run({"delete", "3", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "removed         " + f.file + "\n")) << run.out;
    EXPECT_TRUE(has(run.out, "2 of 2 items deleted.\n")) << run.out;
    EXPECT_FALSE(test::exists(f.file));
    run = f.run({"undo", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "2 of 2 items undone.\nDelete of Safari undone.\n")) << run.out;
    EXPECT_EQ(test::readFile(f.file), "v1");
    EXPECT_EQ(test::readFile(f.folder + "/bookmarks"), "b1");
}

// Where what an item holds cannot be kept for undo (here a file stands where
// the history folder goes), a delete leaves it and says how to go on; with
// --without-undo it goes through.
TEST(CommandLineOperations, ItemsThatCannotBeKeptForUndoWaitForWithoutUndo)
{
    SafariFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    // A plain file where the history folder would be created leaves no place to keep the deleted
    // items for undo.
    test::writeFile(f.data + "/SavedPrefs/.tolva-history", "in the way");
    test::TolvaRun run = f.run({"delete", "3", "--yes"});
    // Exit status 1 with "0 of 2" means the delete refused every item rather than removing them
    // without a way back.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(has(run.err, "--without-undo")) << run.err;
    EXPECT_TRUE(has(run.out, "0 of 2 items deleted.\n")) << run.out;
    EXPECT_EQ(test::readFile(f.file), "v1");
    // The first delete changed nothing, so running it again with --json gives the same refusal in
    // machine form.
    run = f.run({"delete", "3", "--yes", "--json"});
    const QJsonArray items = parsed(run.out).value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].toObject().value(QStringLiteral("notKeptForUndo")).toBool());

    run = f.run({"delete", "3", "--yes", "--without-undo"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(test::exists(f.file));
    EXPECT_FALSE(test::exists(f.folder));
    // Status 2 is a usage error: --without-undo is rejected by save before anything runs.
    EXPECT_EQ(f.run({"save", "3", "--without-undo", "--yes"}).status, 2) << "save takes no --without-undo";
}

// A record is not an order: an undo entry planted in the slot's history that
// names a file outside the slot's items leaves that file alone.
TEST(CommandLineOperations, UndoOfAPlantedRecordTouchesNothingOutsideTheItems)
{
    SafariFixture f;
    // The secret file lies outside the slot's items, in a folder beside the live folder.
    const std::string secret = f.dir / "elsewhere/secret";
    ::mkdir((f.dir / "elsewhere").c_str(), 0700);
    test::writeFile(secret, "the user's");
    // An entry is placed by hand in the slot's history folder, shaped like the undo entry of a
    // restore.
    const std::string entry = f.data + "/SavedPrefs/.tolva-history/03-Safari/20261212-225431-123-restore";
    // The entry mirrors the secret file's absolute path beneath it, in the way saved copies are
    // laid out, so a copy to put back exists.
    std::filesystem::create_directories(entry + (f.dir / "elsewhere"));
    test::writeFile(entry + secret, "planted");
    const std::string nul(1, '\0');
    // The record's fields are separated by NUL bytes and list one path to put back: the secret
    // file, which is not among slot 3's items.
    test::writeFile(entry + "/.tolva-undo",
                    "tolva undo 1" + nul + "Restore of Safari" + nul + "1" + nul + "+" + secret + nul + "end" + nul);
    const test::TolvaRun run = f.run({"undo", "--yes"});
    // The undo refuses that path, reports "refused" and exits 1, rather than copying "planted"
    // over the user's file.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "refused")) << run.out;
    EXPECT_EQ(test::readFile(secret), "the user's");
    // The first entry of the folder is still the secret file, which is the only one, so nothing
    // was written beside it either.
    EXPECT_EQ(std::filesystem::directory_iterator(f.dir / "elsewhere")->path().string(), secret);
}

// Sets or clears the immutable flag, as chattr does.
bool setImmutable(const std::string& path, bool on)
{
    // Only a read-only descriptor is needed, since the flags are read and written through ioctl,
    // not through the file's data.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so only the immutable bit changes and the other attribute
    // bits are written back as they were.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    // Setting the flags fails without the capability to change the immutable bit, and the false
    // return lets the caller skip the test instead of failing it.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// A restore prints its report before the undo entry it expired is removed,
// and ends once that removal is done. What could not be removed (a file
// made immutable in that entry) follows on standard error and fails the
// command, as a clean-up line of the report does; JSON has it in "cleanup".
TEST(CommandLineOperations, RestoreEndsOnceWhatItExpiredIsRemovedAndSaysWhatWasNot)
{
    SafariFixture f;
    // With a history length of 1, each new undo entry expires the previous one. The second restore
    // below therefore has exactly one entry to remove.
    ASSERT_TRUE(setHistoryLength(f.data, 1));
    const std::string history = f.data + "/SavedPrefs/.tolva-history/03-Safari";
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    test::writeFile(f.file, "v2");
    ASSERT_EQ(f.run({"restore", "3", "--yes"}).status, 0);
    test::writeFile(f.file, "v3");
    const std::vector<HistoryEntry> first = listUndoEntries(f.data);
    ASSERT_EQ(first.size(), 1u);
    test::TolvaRun run = f.run({"restore", "3", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A removal that goes through prints no "removing" line on standard error.
    EXPECT_FALSE(has(run.err, "removing")) << run.err;
    EXPECT_EQ(test::readFile(f.file), "v1");
    EXPECT_FALSE(test::exists(first[0].path));
    ASSERT_EQ(listUndoEntries(f.data).size(), 1u);
    // The slot's history folder holds exactly one entry after the expiry, so no renamed leftover
    // of the old entry stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(history), {}), 1) << "no temporary name is left";
    EXPECT_FALSE(test::exists(f.data + "/SavedPrefs/.tolva-tmp-journal"));

    // Only root can set the immutable flag, so the rest of the test needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file in the history immutable";
    // The destructor clears the flag on every path recorded, even when an assertion ends the test
    // early, so the test's folders can still be deleted afterwards.
    struct Unflag {
        std::vector<std::string> paths;
        ~Unflag()
        {
            for (const std::string& path : paths)
                setImmutable(path, false);
        }
    } flagged;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        // The only undo entry is the one the next restore will expire.
        const std::string expiring = listUndoEntries(f.data).front().path;
        test::writeFile(expiring + "/stuck", "s");
        // An immutable file inside the entry cannot be removed, so the entry's removal can only
        // partly succeed.
        if (!setImmutable(expiring + "/stuck", true))
            GTEST_SKIP() << "this file system does not take the immutable flag";
        // The flag is cleared later at the entry's path plus ".tolva-leftover", where the test
        // expects what could not be removed to end up.
        flagged.paths.push_back(expiring + ".tolva-leftover/stuck");
        test::writeFile(f.file, "v4");
        run = f.run(json ? std::vector<std::string>{"restore", "3", "--yes", "--json"}
                         : std::vector<std::string>{"restore", "3", "--yes"});
        // The restore itself succeeds ("v1" is back), but the failed clean-up makes the exit
        // status 1.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(test::readFile(f.file), "v1");
        const std::string line = "removing the oldest history entries: " + expiring
                                 + ".tolva-leftover: not removed entirely";
        // In JSON the clean-up failure is only in the "cleanup" array. In text it is on standard
        // error, after the report on standard output.
        if (json) {
            const QJsonArray cleanup = parsed(run.out).value(QStringLiteral("cleanup")).toArray();
            ASSERT_EQ(cleanup.size(), 1);
            EXPECT_TRUE(has(text(cleanup.at(0)), line)) << text(cleanup.at(0));
            EXPECT_FALSE(has(run.err, line)) << run.err;
        } else {
            EXPECT_TRUE(has(run.out, "2 of 2 items restored.\n")) << run.out;
            EXPECT_FALSE(has(run.out, line)) << run.out;
            EXPECT_TRUE(has(run.err, line)) << run.err;
        }
        EXPECT_TRUE(test::exists(expiring + ".tolva-leftover/stuck"));
    }
}

// What did not go through is named with the reason, and the exit status is 1.
TEST(CommandLineOperations, AnItemThatFailsExitsOneAndSaysWhy)
{
    test::TolvaFixture f;
    const std::string file = f.live + "/notes.conf";
    const std::string missing = f.live + "/never-made.conf";
    test::writeFile(file, "n1");
    const std::string key = "02-/Applications/Notes.app";
    // Slot 2 gets three items: a file that exists, one that was never created and a relative path.
    // Only the first can be saved, hence "1 of 3".
    f.seed({{2, key}}, {{key, {file, missing, "relative/path"}}});
    test::TolvaRun run = f.run({"save", "Notes", "--yes"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(has(run.out, "refused         relative/path (not an absolute path)\n")) << run.out;
    EXPECT_TRUE(has(run.out, "1 of 3 items saved.\n")) << run.out;

    run = f.run({"save", "2", "--yes", "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    const QJsonObject report = parsed(run.out);
    EXPECT_FALSE(report.value(QStringLiteral("ok")).toBool());
    const QJsonArray items = report.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 3);
    struct Expected {
        std::string path, outcome;
        bool ok;
    };
    // Only the two failing items are checked. The loop looks each one up by path, so the order of
    // items in the report does not matter.
    const Expected expected[] = {{missing, "missing", false}, {"relative/path", "refused", false}};
    for (const Expected& e : expected) {
        bool found = false;
        for (const QJsonValue item : items) {
            const QJsonObject object = item.toObject();
            if (text(object.value(QStringLiteral("path"))) != e.path)
                continue;
            found = true;
            EXPECT_EQ(text(object.value(QStringLiteral("outcome"))), e.outcome);
            EXPECT_EQ(object.value(QStringLiteral("ok")).toBool(), e.ok);
        }
        EXPECT_TRUE(found) << e.path;
    }
}

TEST(CommandLineOperations, NothingToRestoreOrUndoExitsOne)
{
    SafariFixture f;
    // Slot 3 has never been saved and nothing has been done yet, so both commands have nothing to
    // act on.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"restore", "3", "--yes"}, "tolva: Slot 3 (Safari) has no save to restore.\n"},
        {{"undo", "--yes"}, "tolva: There is nothing to undo.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const test::TolvaRun run = f.run(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        // The message must be the whole of standard error, with nothing printed on standard
        // output.
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(test::readFile(f.file), "v1");
}

TEST(CommandLineVerify, IntactThenDamaged)
{
    SafariFixture f;
    test::TolvaRun run = f.run({"verify"});
    EXPECT_EQ(run.status, 0);
    // With no save yet, verify succeeds and says so rather than failing.
    EXPECT_EQ(run.out, "There is no save to verify yet.\n");
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    run = f.run({"verify"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "The save is intact.\n");

    // Overwriting the saved copy makes its content differ from what the save recorded, which
    // verify reports as damaged.
    test::writeFile(f.data + "/SavedPrefs/03-Safari" + f.file, "tampered");
    run = f.run({"verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.out, "    damaged     " + f.file)) << run.out;
    EXPECT_TRUE(has(run.out, "1 of 1 saves is not intact.\n")) << run.out;
    run = f.run({"verify", "--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonObject report = parsed(run.out);
    EXPECT_FALSE(report.value(QStringLiteral("ok")).toBool());
    const QJsonObject save = report.value(QStringLiteral("saves")).toArray().at(0).toObject();
    EXPECT_EQ(text(save.value(QStringLiteral("slotFolder"))), "03-Safari");
    EXPECT_EQ(text(save.value(QStringLiteral("damaged")).toArray().at(0).toObject().value(QStringLiteral("path"))),
              f.file);
}

// Without a terminal to ask on, the running application is a warning on
// standard error; the command goes ahead with --yes.
TEST(CommandLineOperations, RunningApplicationIsAWarning)
{
    test::TolvaFixture f;
    // The program is copied into the test folder so that the process started below can be
    // recognized as the application of the seeded slot.
    const std::string program = test::copyProgram(f.dir / "bin/guard-pad");
    const std::string file = f.seedGuardPad(program);
    // The program keeps running while the save below runs, so the save sees its application open.
    test::RunningProgram application(program);
    const test::TolvaRun run = f.run({"save", "guard pad", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        has(run.err, "tolva: warning: Guard Pad Editor is running: its settings may be written over when it quits.\n"))
        << run.err;
    // The save went ahead despite the warning, and the copy sits in slot 5's folder.
    EXPECT_EQ(test::readFile(f.data + "/SavedPrefs/05-Guard Pad" + file), "g1");
}

// A slot whose name is still the store's default word is shown by its
// application's desktop Name, in the user's language; a typed name wins.
// Showing it writes nothing: the name file keeps its bytes.
TEST(CommandLineNames, ListAndStatusShowTheApplicationsNameAndLeaveTheNameFileAlone)
{
    test::TolvaFixture f;
    const std::string entry = f.dir / "gpad.desktop";
    test::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Guard Pad\nName[it]=Blocco Guardia\nExec=gpad\n");
    // Slot 5's key is "05-" followed by the desktop file's path, and no typed name is given for
    // it.
    const std::string pad = "05-" + entry;
    // Both applications get empty item lists, since only names are checked here.
    f.seed({{3, kSafari}, {5, pad}}, {{kSafari, {}}, {pad, {}}}, {{3, "Browser"}});
    const std::string nameFile = f.data + "/TolvaneBtnNames.plist";
    // The name file's bytes are kept so the end of the test can show that showing names wrote
    // nothing.
    const std::string namesBefore = test::readFile(nameFile);

    test::TolvaRun run = f.run({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "   3  Browser     Safari  ")) << run.out;
    // The application column shows "gpad" for slot 5, while its name comes from the desktop Name.
    EXPECT_TRUE(has(run.out, "   5  Guard Pad   gpad    ")) << run.out;
    EXPECT_TRUE(has(run.out, "  12  Unassigned  -       ")) << run.out;

    run = f.run({"list", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray slotList = parsed(run.out).value(QStringLiteral("slots")).toArray();
    struct Expected {
        int slot;
        std::string name, storedName;
    };
    // "storedName" is what the name file holds. Slot 5 still stores the default word even though
    // its desktop Name is shown.
    for (const Expected& e : {Expected{3, "Browser", "Browser"}, Expected{5, "Guard Pad", "Unassigned"},
                              Expected{12, "Unassigned", "Unassigned"}}) {
        // Slot numbers start at 1 while the array starts at 0.
        const QJsonObject object = slotList.at(e.slot - 1).toObject();
        EXPECT_EQ(text(object.value(QStringLiteral("name"))), e.name) << e.slot;
        EXPECT_EQ(text(object.value(QStringLiteral("storedName"))), e.storedName) << e.slot;
    }

    run = f.run({"status"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "3  Browser (Safari)  never saved\n")) << run.out;
    EXPECT_TRUE(has(run.out, "5  Guard Pad (gpad)  never saved")) << run.out;
    run = f.run({"status", "5", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        text(parsed(run.out).value(QStringLiteral("slots")).toArray().at(0).toObject().value(QStringLiteral("name"))),
        "Guard Pad");

    // With an Italian LANG, the localized Name[it] from the desktop file is shown instead of Name.
    run = f.run({"list"}, true, {{"LANG", "it_IT.UTF-8"}});
    EXPECT_TRUE(has(run.out, "   5  Blocco Guardia  gpad")) << run.out;
    EXPECT_EQ(test::readFile(nameFile), namesBefore);
}

// A SLOT is its number, its name as shown or its application's name; a word
// that fits several slots names them all.
TEST(CommandLineNames, ASlotIsNamedByItsNameOrItsApplication)
{
    SafariFixture f;
    const std::string notes = "04-/Applications/Notes.app";
    const std::string pad = "05-" + f.dir / "gpad.desktop";
    test::writeFile(f.dir / "gpad.desktop", "[Desktop Entry]\nType=Application\nName=Guard Pad\nExec=gpad\n");
    // Slot 4 is typed "Safari" but holds the Notes application. "safari" then fits slot 3 by
    // application and slot 4 by name.
    f.seed({{3, kSafari}, {4, notes}, {5, pad}}, {{kSafari, {f.file, f.folder}}}, {{3, "Browser"}, {4, "Safari"}});
    struct Case {
        std::string argument;
        int status;
        std::string says;  // on standard output, or standard error when it fails
    };
    const Case cases[] = {
        {"BROWSER", 0, "3  Browser (Safari)  never saved"},
        {"guard pad", 0, "5  Guard Pad (gpad)  never saved"},
        {"gpad", 0, "5  Guard Pad (gpad)  never saved"},
        {"notes", 0, "4  Safari (Notes)  never saved"},
        {"safari", 2, "\"safari\" names slots 3 (Browser), 4 (Safari): give the slot's number."},
        {"Firefox", 2,
         "No slot is called \"Firefox\" or has an application of that name; \"tolva list\" shows the slots."},
    };
    for (const Case& c : cases) {
        const test::TolvaRun run = f.run({"status", c.argument});
        EXPECT_EQ(run.status, c.status) << c.argument << run.err;
        // A match prints on standard output. A miss or an ambiguous word exits 2 and explains
        // itself on standard error.
        EXPECT_TRUE(has(c.status == 0 ? run.out : run.err, c.says)) << c.argument << ": " << run.out << run.err;
    }
    // A lower-case name also works for a command that changes files, and the save lands in slot
    // 3's folder.
    EXPECT_EQ(f.run({"save", "browser", "--yes"}).status, 0);
    EXPECT_EQ(test::readFile(f.data + "/SavedPrefs/03-Safari" + f.file), "v1");
}

// Save, restore and delete of a slot without an application ask nothing,
// do nothing, and say how to give it one.
TEST(CommandLineOperations, ASlotWithoutAnApplicationIsToldHowToGiveItOne)
{
    SafariFixture f;
    // Slot 7 was never assigned in this fixture.
    for (const char* command : {"save", "restore", "delete"}) {
        const test::TolvaRun run = f.run({command, "7", "--yes"});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "tolva: Slot 7 has no application yet. Give it one with \"tolva assign 7 APPLICATION\", "
                           "or in the window's Configure tab: click the slot and choose its application.\n")
            << command;
        EXPECT_EQ(run.out, "") << command;
    }
    // No SavedPrefs folder appears, so none of the three commands wrote anything.
    EXPECT_FALSE(test::exists(f.data + "/SavedPrefs"));

    // A list kept under the word for no application is worked on, as the
    // window works on it.
    f.seed({{3, kSafari}}, {{kSafari, {f.file}}, {"Unassigned", {f.file}}});
    const test::TolvaRun saved = f.run({"save", "7", "--yes"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    // The save of slot 7 writes the item under the slot folder name the test expects for that
    // list.
    EXPECT_TRUE(test::exists(f.data + "/SavedPrefs/UnaUnassigned" + f.file));
}

// Undo of an undo redoes: its report and its JSON say which way it ran.
TEST(CommandLineOperations, UndoOfAnUndoSaysItRedoes)
{
    SafariFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    test::writeFile(f.file, "v2");
    ASSERT_EQ(f.run({"restore", "3", "--yes"}).status, 0);
    ASSERT_EQ(test::readFile(f.file), "v1");

    // The first undo reverses the restore, putting back "v2" as it was just before.
    test::TolvaRun run = f.run({"undo", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("direction"))), "undo");
    EXPECT_EQ(text(document.value(QStringLiteral("what"))), "Restore of Safari");
    EXPECT_EQ(test::readFile(f.file), "v2");

    // Undoing that undo redoes the restore, so "v1" comes back, and the report says "redone".
    run = f.run({"undo", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(run.out, "2 of 2 items redone.\nRestore of Safari redone.\n")) << run.out;
    EXPECT_FALSE(has(run.out, "put back") || has(run.out, "Undo ")) << run.out;
    EXPECT_EQ(test::readFile(f.file), "v1");

    run = f.run({"undo", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("direction"))), "undo");
    // The third undo is again labeled "undo", with the label growing by one "Undo" per step, and
    // the file is back to "v2".
    EXPECT_EQ(text(document.value(QStringLiteral("undone"))), "Undo Undo Restore of Safari");
    EXPECT_EQ(test::readFile(f.file), "v2");
    run = f.run({"undo", "--yes", "--json"});
    // Undo and redo alternate, so the fourth undo runs as a redo and gives "v1" again.
    EXPECT_EQ(text(parsed(run.out).value(QStringLiteral("direction"))), "redo");
    EXPECT_EQ(test::readFile(f.file), "v1");
}

// Unassign takes the application away and leaves the saves on disk.
TEST(CommandLineUnassign, TheSlotLosesItsApplicationAndKeepsItsSaves)
{
    SafariFixture f;
    ASSERT_EQ(f.run({"save", "3", "--yes"}).status, 0);
    const std::string saved = f.data + "/SavedPrefs/03-Safari" + f.file;

    // Without --yes, unassign refuses as a usage error before changing anything.
    test::TolvaRun run = f.run({"unassign", "3"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(has(run.err, "unassign changes files: add --yes")) << run.err;
    // The slot can be named by its typed name, matched here in lower case.
    run = f.run({"unassign", "browser", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Slot 3 has no application now; its saves stay in the data folder.\n");
    EXPECT_EQ(test::readFile(saved), "v1");
    EXPECT_EQ(test::readFile(f.file), "v1");

    run = f.run({"list", "--json"});
    const QJsonObject three = parsed(run.out).value(QStringLiteral("slots")).toArray().at(2).toObject();
    EXPECT_TRUE(three.value(QStringLiteral("application")).isNull());
    EXPECT_EQ(text(three.value(QStringLiteral("name"))), "Unassigned");

    // A second unassign of the same slot is a usage error, since there is nothing left to take
    // away.
    run = f.run({"unassign", "3", "--yes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tolva: Slot 3 has no application to take away.\n");

    // The slot is seeded again so the JSON form can be checked on a slot that has an application.
    f.seed({{3, kSafari}}, {{kSafari, {f.file}}});
    run = f.run({"unassign", "3", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("command"))), "unassign");
    EXPECT_EQ(text(document.value(QStringLiteral("application"))), "Safari");
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(test::readFile(saved), "v1");
}

// Dates in JSON are ISO 8601 at the local offset, the text keeps its local
// form, and --from takes either.
TEST(CommandLineJson, DatesCarryTheLocalOffset)
{
    SafariFixture f;
    // In POSIX TZ notation "XYZ-1" means one hour east of UTC, so local times carry the offset
    // +01:00.
    const std::map<std::string, std::string> oneHourEast{{"TZ", "XYZ-1"}};
    const auto run = [&](std::vector<std::string> arguments) { return f.run(std::move(arguments), true, oneHourEast); };
    ASSERT_EQ(run({"save", "3", "--yes"}).status, 0);
    // The time is taken just after the save, so every reported date should lie within a minute of
    // it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    std::vector<std::string> dates;
    test::TolvaRun result = run({"list", "--json"});
    // In list, slot 3 is at index 2. Status lists only assigned slots, so there slot 3 is at index
    // 0.
    dates.push_back(text(parsed(result.out)
                             .value(QStringLiteral("slots"))
                             .toArray()
                             .at(2)
                             .toObject()
                             .value(QStringLiteral("lastSave"))));
    result = run({"status", "--json"});
    dates.push_back(text(parsed(result.out)
                             .value(QStringLiteral("slots"))
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("lastSave"))));
    result = run({"history", "3", "--json"});
    dates.push_back(text(
        parsed(result.out).value(QStringLiteral("saves")).toArray().at(0).toObject().value(QStringLiteral("date"))));
    result = run({"verify", "--json"});
    dates.push_back(text(
        parsed(result.out).value(QStringLiteral("saves")).toArray().at(0).toObject().value(QStringLiteral("date"))));
    test::writeFile(f.file, "v2");
    // The date from history's JSON, offset included, is passed back to --from.
    result = run({"restore", "3", "--from", dates[2], "--yes", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    dates.push_back(text(parsed(result.out).value(QStringLiteral("from"))));
    EXPECT_EQ(test::readFile(f.file), "v1");

    // The pattern allows no fraction of a second and requires the +01:00 offset.
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+01:00$"));
    for (const std::string& date : dates) {
        EXPECT_TRUE(form.match(QString::fromStdString(date)).hasMatch()) << date;
        const QDateTime moment = QDateTime::fromString(QString::fromStdString(date), Qt::ISODate);
        EXPECT_LT(std::abs(moment.toMSecsSinceEpoch() - now), 60000) << date;
    }
    // The "from" echoed by restore is the same string that history gave.
    EXPECT_EQ(dates[4], dates[2]);
    result = run({"history", "3"});
    // The text history shows the local date to the second, without the offset.
    EXPECT_TRUE(has(result.out, "\n" + dates[0].substr(0, 19) + "  latest")) << result.out;
    EXPECT_FALSE(has(result.out, "+01:00")) << result.out;
    // The same moment at another offset names the same save.
    const std::string utc = QDateTime::fromString(QString::fromStdString(dates[0]), Qt::ISODate)
                                .toUTC()
                                .toString(Qt::ISODate)
                                .toStdString();
    test::writeFile(f.file, "v3");
    EXPECT_EQ(run({"restore", "3", "--from", utc, "--yes"}).status, 0) << utc;
    EXPECT_EQ(test::readFile(f.file), "v1");
}

}  // namespace
}  // namespace tolva
