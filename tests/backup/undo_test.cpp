// Undo entries on real trees: what a restore replaced and a delete removed
// comes back whole, an undo can itself be undone, an entry that cannot be
// put back entirely stays, and a record that is not ours is never acted on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/backup/engine.h"
#include "core/backup/history.h"
#include "core/backup/undo.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::countOf;
using Tree = std::map<std::string, std::string>;

class Undo : public test::Engine {
protected:
    // An item the backup holds but that is not there before the restore.
    std::string added() const { return home() + "/.config/added.conf"; }
    std::vector<std::string> items() const { return {file(), folder(), added()}; }
    std::vector<Tree> live() const
    {
        std::vector<Tree> trees;
        for (const std::string& item : items())
            trees.push_back(test::describeItem(item));
        return trees;
    }
    UndoEntry latest() const
    {
        const std::optional<UndoEntry> entry = latestUndoEntry(install());
        if (!entry)
            ADD_FAILURE() << "no undo entry";
        return entry.value_or(UndoEntry{});
    }

    // Saves the three items, then changes the file and folder and removes the added one.
    void saveThenChange()
    {
        test::writeFile(added(), "added v1");
        ASSERT_TRUE(saveSlot(slot(items())).allSucceeded());
        test::writeFile(file(), "conf v2");
        test::writeFile(folder() + "/a.txt", "a v2");
        test::writeFile(folder() + "/only-after-the-save", "new");
        ASSERT_TRUE(removeTree(added()).ok());
    }
};

TEST_F(Undo, RestoreIsUndoneAndTheUndoIsUndoneInTurn)
{
    saveThenChange();
    const std::vector<Tree> before = live();
    ASSERT_TRUE(restoreSlot(slot(items())).allSucceeded());
    const std::vector<Tree> restored = live();
    ASSERT_NE(restored, before);

    const UndoEntry entry = latest();
    EXPECT_EQ(entry.description, "Restore of Safari");
    EXPECT_EQ(entry.entry.kind, EntryKind::Restore);
    ASSERT_EQ(entry.items.size(), 3u);
    EXPECT_TRUE(entry.items[0].wasThere && entry.items[1].wasThere);
    EXPECT_FALSE(entry.items[2].wasThere);
    EXPECT_EQ(test::describeItem(entry.entry.path + folder()), before[1]);
    expectNoTemporaryNames();

    testing::internal::CaptureStderr();
    const Report undone = undo(install(), home(), entry);
    EXPECT_EQ(countOf(testing::internal::GetCapturedStderr(), "Undo operation."), 3);
    EXPECT_TRUE(undone.allSucceeded()) << (undone.cleanup.empty() ? "" : undone.cleanup.front());
    EXPECT_EQ(live(), before);
    EXPECT_FALSE(test::exists(entry.entry.path)) << "a consumed entry goes";
    expectNoTemporaryNames();

    // The undo made an entry of its own: undoing it gives the restored state.
    const UndoEntry again = latest();
    EXPECT_EQ(again.description, "Undo Restore of Safari");
    EXPECT_EQ(again.entry.kind, EntryKind::Undo);
    ASSERT_EQ(again.items.size(), 3u);
    EXPECT_TRUE(again.items[2].wasThere) << "the restore had added it: this undo keeps it";
    EXPECT_EQ(test::describeItem(again.entry.path + added()), restored[2]);
    EXPECT_TRUE(undo(install(), home(), again).allSucceeded());
    EXPECT_EQ(live(), restored);
    EXPECT_EQ(latest().description, "Undo Undo Restore of Safari");
    EXPECT_EQ(listUndoEntries(install()).size(), 1u);
    expectNoTemporaryNames();
}

TEST_F(Undo, DeleteIsUndoneWhole)
{
    const std::vector<Tree> before = live();
    const Report removal = deleteSlot(slot(items()));
    EXPECT_EQ(removal.itemsDone(), 2u);
    EXPECT_EQ(removal.items[2].outcome, Outcome::Missing);
    EXPECT_TRUE(removal.cleanup.empty());
    EXPECT_FALSE(test::exists(file()) || test::exists(folder()));
    const UndoEntry entry = latest();
    EXPECT_EQ(entry.description, "Delete of Safari");
    ASSERT_EQ(entry.items.size(), 2u) << "what was not there is not listed";
    expectNoTemporaryNames();

    EXPECT_TRUE(undo(install(), home(), entry).allSucceeded());
    EXPECT_EQ(live(), before);
    EXPECT_EQ(latest().description, "Undo Delete of Safari");
    EXPECT_TRUE(latest().items.size() == 2 && !latest().items[0].wasThere);
}

// An item listed after one inside it cannot share its entry (both copies
// would lie at one place): it gets an entry of its own, the newer one. Undone
// newest first, the two give back the state before the restore.
TEST_F(Undo, ItemHoldingOneRestoredBeforeItGetsAnEntryOfItsOwn)
{
    const std::string inner = folder() + "/sub/b.txt";
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    test::writeFile(inner, "b v2");
    test::writeFile(folder() + "/a.txt", "a v2");
    const Tree before = test::describeItem(folder());
    ASSERT_TRUE(restoreSlot(slot({inner, folder()})).allSucceeded());
    const std::vector<HistoryEntry> entries = listUndoEntries(install());
    ASSERT_EQ(entries.size(), 2u);
    for (const HistoryEntry& entry : entries) {
        const Result<UndoEntry> read = readUndoEntry(entry);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(undo(install(), home(), *read).allSucceeded());
    }
    EXPECT_EQ(test::describeItem(folder()), before);
}

TEST_F(Undo, NothingTouchedLeavesNoEntryAndAnUnwritableHistorySaysSo)
{
    // No backup copy: nothing is touched, so no entry.
    EXPECT_EQ(restoreSlot(slot({file()})).items[0].outcome, Outcome::NoBackupCopy);
    EXPECT_TRUE(listUndoEntries(install()).empty());

    // A file where the history folder should be: the restore goes on and says it cannot be undone.
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    test::writeFile(file(), "conf v2");
    test::writeFile(install() + "/SavedPrefs/.tolva-history", "in the way");
    const Report report = restoreSlot(slot({file()}));
    EXPECT_EQ(report.items[0].outcome, Outcome::Restored);
    EXPECT_EQ(test::readFile(file()), "conf v1");
    ASSERT_EQ(report.cleanup.size(), 1u);
    EXPECT_NE(report.cleanup[0].find("this restore cannot be undone: "), std::string::npos) << report.cleanup[0];
    EXPECT_NE(report.cleanup[0].find("Not a directory"), std::string::npos) << report.cleanup[0];
    expectNoTemporaryNames();
}

TEST_F(Undo, EntryThatCannotBeFullyPutBackStaysWithWhatIsLeft)
{
    saveThenChange();
    const std::vector<Tree> before = live();
    ASSERT_TRUE(restoreSlot(slot(items())).allSucceeded());
    const UndoEntry entry = latest();

    // The folder holds the home folder given now: refused, as a restore refuses it.
    const Report partly = undo(install(), folder() + "/sub", entry);
    EXPECT_EQ(outcomeOf(partly, folder()), Outcome::Refused);
    EXPECT_EQ(test::describeItem(file()), before[0]);
    EXPECT_FALSE(test::exists(added()));
    ASSERT_FALSE(partly.cleanup.empty());
    EXPECT_NE(partly.cleanup.back().find("did not go back: " + folder()), std::string::npos) << partly.cleanup.back();
    ASSERT_TRUE(test::exists(entry.entry.path));
    const Result<UndoEntry> left = readUndoEntry(entry.entry);
    ASSERT_TRUE(left.has_value());
    ASSERT_EQ(left->items.size(), 1u) << "what went back is not put back twice";
    EXPECT_EQ(left->items[0].path, folder());

    EXPECT_TRUE(undo(install(), home(), *left).allSucceeded());
    EXPECT_EQ(live(), before);
    EXPECT_FALSE(test::exists(entry.entry.path));
}

TEST_F(Undo, RecordThatIsNotOursIsRefusedWhole)
{
    test::writeFile(file() + ".keep", "kept");
    ASSERT_TRUE(deleteSlot(slot({file()})).allSucceeded());
    const UndoEntry good = latest();
    const std::string record = good.entry.path + "/.tolva-undo";
    const std::string whole = test::readFile(record);
    const std::string nul(1, '\0');
    const std::string head = std::string("tolva undo 1") + nul + "Delete of Safari" + nul;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"not a record", "hello"},
        {"relative path", head + "1" + nul + "+home/u/x" + nul + "end" + nul},
        {"dot dot", head + "1" + nul + "+" + home() + "/../../etc" + nul + "end" + nul},
        {"no flag", head + "1" + nul + home() + nul + "end" + nul},
        {"count too high", head + "2" + nul + "+" + file() + nul + "end" + nul},
        {"count not a number", head + "-1" + nul + "+" + file() + nul + "end" + nul},
        {"trailing bytes", whole + "+/etc" + nul},
    };
    for (std::size_t cut = 1; cut < whole.size(); cut += 7)
        cases.push_back({"cut short", whole.substr(0, cut)});
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(removeTree(record).ok());
        test::writeFile(record, each.bytes);
        const Result<UndoEntry> read = readUndoEntry(good.entry);
        EXPECT_FALSE(read.has_value());
        if (!read) {
            EXPECT_NE(read.error().message.find(record), std::string::npos) << read.error().message;
        }
        EXPECT_FALSE(latestUndoEntry(install()).has_value());
    }
    // A link in the record's place is not followed.
    ASSERT_TRUE(removeTree(record).ok());
    ASSERT_EQ(::symlink((file() + ".keep").c_str(), record.c_str()), 0);
    EXPECT_FALSE(readUndoEntry(good.entry).has_value());

    // An entry handed in from outside the history is not acted on.
    UndoEntry made = good;
    made.entry.path = dir_ / "elsewhere/20261212-225431-123-delete";
    const Report refused = undo(install(), home(), made);
    ASSERT_EQ(refused.items.size(), 1u);
    EXPECT_EQ(refused.items[0].outcome, Outcome::Refused);
    EXPECT_FALSE(test::exists(file()));
}

// Where the history lies on another file system than the items, what a
// delete removes and a restore replaces is copied there whole, synced, and
// only then removed; both are undone.
TEST_F(Undo, AcrossFileSystemsDeleteAndRestoreAreKeptAndUndone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs for the items";
    const std::string mounted = home() + "/other";
    test::makeDirs(mounted);
    test::Mount mount;
    if (!mount.tmpfs(mounted, "8m"))
        GTEST_SKIP() << "this machine does not allow the mount: " << mount.error();
    const std::string item = mounted + "/app";
    test::makeDirs(item + "/sub");
    test::writeFile(item + "/sub/b.txt", "b v1");
    test::writeFile(mounted + "/app.conf", "conf v1");
    const std::vector<std::string> list = {item, mounted + "/app.conf"};
    ASSERT_TRUE(saveSlot(slot(list)).allSucceeded());
    test::writeFile(item + "/sub/b.txt", "b v2");
    const Tree changed = test::describeItem(item);

    EXPECT_TRUE(restoreSlot(slot(list)).allSucceeded());
    EXPECT_EQ(test::describeItem(latest().entry.path + item), changed);
    EXPECT_TRUE(undo(install(), home(), latest()).allSucceeded());
    EXPECT_EQ(test::describeItem(item), changed);

    const Report removal = deleteSlot(slot(list));
    EXPECT_TRUE(removal.allSucceeded());
    EXPECT_FALSE(test::exists(item));
    EXPECT_EQ(test::describeItem(latest().entry.path + item), changed);
    EXPECT_TRUE(undo(install(), home(), latest()).allSucceeded());
    EXPECT_EQ(test::describeItem(item), changed);
    EXPECT_EQ(test::readFile(mounted + "/app.conf"), "conf v1");
    expectNoTemporaryNames();
}

}  // namespace
}  // namespace tolva
