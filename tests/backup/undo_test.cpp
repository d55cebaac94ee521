// Undo entries on real trees: what a restore replaced and a delete removed
// comes back whole, an undo can itself be undone, an entry that cannot be
// put back entirely stays, and a record that is not ours is never acted on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/history/undo_keeper.h"
#include "core/backup/undo_operation.h"
#include "core/base/paths.h"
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
        const std::optional<UndoEntry> entry = latestUndoEntry(install(), listedHome().listed);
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
    const Report undone = undo(install(), home(), entry, listedHome());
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
    EXPECT_TRUE(undo(install(), home(), again, listedHome()).allSucceeded());
    EXPECT_EQ(live(), restored);
    EXPECT_EQ(latest().description, "Undo Undo Restore of Safari");
    EXPECT_EQ(listUndoEntries(install()).size(), 1u);
    expectNoTemporaryNames();
}

// Each "Undo " of a chain turns the way an entry runs when taken back.
TEST(UndoDirection, FollowsTheChainOfUndos)
{
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"Restore of Safari", false, "Restore of Safari"},
        {"Undo Restore of Safari", true, "Restore of Safari"},
        {"Undo Undo Restore of Safari", false, "Restore of Safari"},
        {"Undo Undo Undo Delete of Undo", true, "Delete of Undo"},
        {"Undo ", false, "Undo "},
    };
    for (const auto& [description, redo, what] : cases) {
        const UndoDirection direction = undoDirectionOf(description);
        EXPECT_EQ(direction.redo, redo) << description;
        EXPECT_EQ(direction.what, what) << description;
    }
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

    EXPECT_TRUE(undo(install(), home(), entry, listedHome()).allSucceeded());
    EXPECT_EQ(live(), before);
    EXPECT_EQ(latest().description, "Undo Delete of Safari");
    EXPECT_TRUE(latest().items.size() == 2 && !latest().items[0].wasThere);
}

// Undo entries expire with the same length as saves: restores and deletes
// leave exactly the newest ones, and the oldest goes whole.
TEST_F(Undo, EntriesBeyondTheLengthExpireOldestFirst)
{
    ASSERT_TRUE(setHistoryLength(install(), 2).has_value());
    saveThenChange();
    std::vector<std::string> made;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(restoreSlot(slot(items())).allSucceeded());
        made.push_back(latest().entry.path);
        ASSERT_TRUE(deleteSlot(slot({file()})).allSucceeded());
        made.push_back(latest().entry.path);
    }
    const std::vector<HistoryEntry> left = listUndoEntries(install());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].path, made[7]);
    EXPECT_EQ(left[1].path, made[6]);
    EXPECT_EQ(readUndoEntry(left[0]).value().description, "Delete of Safari");
    EXPECT_EQ(test::readFile(left[0].path + file()), "conf v1") << "the newest entry is whole";
    expectNoTemporaryNames();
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
        EXPECT_TRUE(undo(install(), home(), *read, listedHome()).allSucceeded());
    }
    EXPECT_EQ(test::describeItem(folder()), before);
}

TEST_F(Undo, NothingTouchedLeavesNoEntryAndAnUnwritableHistorySaysSo)
{
    // No backup copy: nothing is touched, so no entry.
    EXPECT_EQ(restoreSlot(slot({file()})).items[0].outcome, Outcome::NoBackupCopy);
    EXPECT_TRUE(listUndoEntries(install()).empty());

    // A file where the history folder should be: what the item holds cannot
    // be kept, so it is left as it is, and the report says why.
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    test::writeFile(file(), "conf v2");
    test::writeFile(install() + "/SavedPrefs/.tolva-history", "in the way");
    const Report report = restoreSlot(slot({file()}));
    EXPECT_EQ(report.items[0].outcome, Outcome::Failed);
    EXPECT_TRUE(report.items[0].notKeptForUndo);
    EXPECT_NE(report.items[0].reason.find("Not a directory"), std::string::npos) << report.items[0].reason;
    EXPECT_EQ(test::readFile(file()), "conf v2");
    EXPECT_EQ(report.itemsNotKeptForUndo(), std::vector<std::string>{file()});
    // Going on without undo, as the user may choose.
    SlotContext withoutUndo = slot({file()});
    withoutUndo.keepUndo = false;
    const Report again = restoreSlot(withoutUndo);
    EXPECT_EQ(again.items[0].outcome, Outcome::Restored);
    EXPECT_EQ(test::readFile(file()), "conf v1");
    expectNoTemporaryNames();
}

TEST_F(Undo, EntryThatCannotBeFullyPutBackStaysWithWhatIsLeft)
{
    saveThenChange();
    const std::vector<Tree> before = live();
    ASSERT_TRUE(restoreSlot(slot(items())).allSucceeded());
    const UndoEntry entry = latest();

    // The folder holds the home folder given now: refused, as a restore refuses it.
    const Report partly = undo(install(), folder() + "/sub", entry, listedHome());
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

    EXPECT_TRUE(undo(install(), home(), *left, listedHome()).allSucceeded());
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
        EXPECT_FALSE(latestUndoEntry(install(), listedHome().listed).has_value());
    }
    // A link in the record's place is not followed.
    ASSERT_TRUE(removeTree(record).ok());
    ASSERT_EQ(::symlink((file() + ".keep").c_str(), record.c_str()), 0);
    EXPECT_FALSE(readUndoEntry(good.entry).has_value());

    // An entry handed in from outside the history is not acted on.
    UndoEntry made = good;
    made.entry.path = dir_ / "elsewhere/20261212-225431-123-delete";
    const Report refused = undo(install(), home(), made, listedHome());
    ASSERT_EQ(refused.items.size(), 1u);
    EXPECT_EQ(refused.items[0].outcome, Outcome::Refused);
    EXPECT_FALSE(test::exists(file()));
}

// Items on a file system of their own (a tmpfs at home()/other), apart
// from the history.
class UndoAcrossFileSystems : public Undo {
protected:
    void SetUp() override
    {
        Undo::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount a tmpfs for the items";
        test::makeDirs(mounted);
        if (!mount_.tmpfs(mounted, "8m"))
            GTEST_SKIP() << "this machine does not allow the mount: " << mount_.error();
    }
    const std::string mounted = home() + "/other";

private:
    test::Mount mount_;
};

// Where the history lies on another file system than the items, what a
// delete removes and a restore replaces is copied there whole, synced, and
// only then removed; both are undone.
TEST_F(UndoAcrossFileSystems, DeleteAndRestoreAreKeptAndUndone)
{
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
    EXPECT_TRUE(undo(install(), home(), latest(), listedHome()).allSucceeded());
    EXPECT_EQ(test::describeItem(item), changed);

    const Report removal = deleteSlot(slot(list));
    EXPECT_TRUE(removal.allSucceeded());
    EXPECT_FALSE(test::exists(item));
    EXPECT_EQ(test::describeItem(latest().entry.path + item), changed);
    EXPECT_TRUE(undo(install(), home(), latest(), listedHome()).allSucceeded());
    EXPECT_EQ(test::describeItem(item), changed);
    EXPECT_EQ(test::readFile(mounted + "/app.conf"), "conf v1");
    expectNoTemporaryNames();
}

// Across file systems, an item a restore made (it was not there before) is
// copied into the undo's own entry when the undo removes it, and listed in
// that entry's record: undoing the undo brings it back.
TEST_F(UndoAcrossFileSystems, AnItemTheRestoreMadeIsKeptByItsUndo)
{
    const std::string made = mounted + "/made.conf";
    test::writeFile(made, "saved");
    ASSERT_TRUE(saveSlot(slot({made})).allSucceeded());
    ASSERT_EQ(::unlink(made.c_str()), 0);
    ASSERT_TRUE(restoreSlot(slot({made})).allSucceeded());

    EXPECT_TRUE(undo(install(), home(), latest(), listedHome()).allSucceeded());
    EXPECT_FALSE(test::exists(made));
    const UndoEntry undoing = latest();
    EXPECT_EQ(undoing.description, "Undo Restore of Safari");
    ASSERT_EQ(undoing.items.size(), 1u);
    EXPECT_EQ(undoing.items[0].path, made);

    EXPECT_TRUE(undo(install(), home(), undoing, listedHome()).allSucceeded());
    EXPECT_EQ(test::readFile(made), "saved");
    expectNoTemporaryNames();
}

}  // namespace
}  // namespace tolva

namespace tolva {
namespace {

// A record is not an order: an undo entry planted in the history (or one
// copied over from another home) acts only on the listed items of its own
// slot, as the store lists them when the undo runs.
class PlantedUndo : public Undo {
protected:
    std::string secret() const { return dir_ / "elsewhere/secret"; }
    // An entry under slotFolderName whose record names paths, each with a
    // copy holding the planter's bytes.
    UndoEntry plant(const std::string& slotFolderName, const std::vector<UndoItem>& paths) const
    {
        const std::string entry = slotHistoryPath(install(), slotFolderName) + "/20261212-225431-123-restore";
        for (const UndoItem& item : paths) {
            if (item.wasThere) {
                test::makeDirs(parentPath(entry + item.path));
                test::writeFile(entry + item.path, "planted");
            }
        }
        test::makeDirs(entry);
        test::writeFile(entry + "/.tolva-undo", encodeUndoRecord("Restore of Safari", paths));
        HistoryEntry found = parseEntryName(fileNameOf(entry)).value();
        found.path = entry;
        found.slotFolderName = slotFolderName;
        const Result<UndoEntry> read = readUndoEntry(found);
        EXPECT_TRUE(read.has_value());
        return read ? *read : UndoEntry{};
    }
};

TEST_F(PlantedUndo, ActsOnlyOnTheListedItemsOfItsOwnSlot)
{
    test::makeDirs(dir_ / "elsewhere");
    test::writeFile(secret(), "the user's secret");
    test::writeFile(home() + "/unlisted", "not listed");
    struct Case {
        const char* name;
        std::string slotFolderName;
        std::vector<UndoItem> items;
    };
    const std::vector<Case> cases = {
        {"a path outside every item", "03-Safari", {{secret(), true}}},
        {"a path to remove outside every item", "03-Safari", {{secret(), false}}},
        {"a path in the home folder that is not listed", "03-Safari", {{home() + "/unlisted", true}}},
        {"a listed item, in the history of no slot", "07-nobody", {{file(), true}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const UndoEntry entry = plant(each.slotFolderName, each.items);
        const Tree before = test::describeTree(dir_.path());
        const Report report = undo(install(), home(), entry, test::undoOptionsOf(slot({file(), folder()})));
        ASSERT_FALSE(report.items.empty());
        for (const ItemReport& item : report.items)
            EXPECT_EQ(item.outcome, Outcome::Refused) << item.path << ": " << item.reason;
        EXPECT_EQ(test::describeTree(dir_.path()), before) << "nothing is touched";
        EXPECT_EQ(test::readFile(secret()), "the user's secret");
        ASSERT_TRUE(removeTree(install() + "/SavedPrefs/.tolva-history").ok());
    }
}

TEST_F(PlantedUndo, EntriesOfNoSlotAreNotOfferedAndAListedItemIsPutBack)
{
    plant("07-nobody", {{file(), true}});
    EXPECT_FALSE(latestUndoEntry(install(), test::undoOptionsOf(slot({file()})).listed).has_value());
    // The same record under the slot that lists the item does its work.
    const UndoEntry entry = plant("03-Safari", {{file(), true}});
    EXPECT_TRUE(undo(install(), home(), entry, test::undoOptionsOf(slot({file()}))).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "planted");
}

// An undo cut off after its first item (here by an exception from its
// progress, where a kill would leave the same) is rolled back whole by the
// next operation: the entry it was taking back is the latest again, and
// undoing it puts back everything.
TEST_F(Undo, UndoCutOffMidwayIsRolledBackByTheNextOperation)
{
    saveThenChange();
    const std::vector<Tree> before = live();
    ASSERT_TRUE(restoreSlot(slot(items())).allSucceeded());
    const std::vector<Tree> restored = live();
    UndoOptions cutOff = listedHome();
    cutOff.progress = [](std::size_t number, std::size_t, const std::string&) {
        if (number == 2)
            throw std::runtime_error("cut off");
    };
    EXPECT_THROW(undo(install(), home(), latest(), cutOff), std::runtime_error);
    ASSERT_NE(live(), restored) << "the first item went back before the cut";
    EXPECT_EQ(latest().description, "Restore of Safari") << "a half undo is never offered";

    // Any operation, here a save of another item, with the store's list.
    SlotContext other = slot({file() + ".other"});
    other.listed = listedHome().listed;
    const Report next = saveSlot(other);
    EXPECT_TRUE(next.cleanup.empty()) << next.cleanup.front();
    EXPECT_EQ(live(), restored);
    EXPECT_EQ(listUndoEntries(install()).size(), 1u);
    EXPECT_TRUE(undo(install(), home(), latest(), listedHome()).allSucceeded());
    EXPECT_EQ(live(), before);
}

// With the data folder full, what an item holds cannot be kept for undo: the
// item is left as it is, never replaced or removed for good, until the user
// gives up undo for it.
class FullDataFolder : public Undo {
protected:
    void SetUp() override
    {
        Undo::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a small tmpfs for the data folder needs root";
        ASSERT_TRUE(mount_.tmpfs(install(), "4m")) << mount_.error();
    }
    // Fills the data folder's file system, leaving about `room` bytes.
    void fillUp(std::size_t room)
    {
        const std::string chunk(64 * 1024, 'x');
        test::writeFile(install() + "/room", std::string(room, 'r'));
        FILE* filler = std::fopen((install() + "/filler").c_str(), "w");
        ASSERT_NE(filler, nullptr);
        while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
        }
        for (char c = 0; std::fwrite(&c, 1, 1, filler) == 1 && std::fflush(filler) == 0;) {
        }
        std::fclose(filler);
        ASSERT_TRUE(removeTree(install() + "/room").ok());
    }
    void expectLeftAsItIs(const Report& report, const std::vector<std::string>& paths)
    {
        EXPECT_EQ(report.itemsNotKeptForUndo(), paths);
        for (const ItemReport& item : report.items)
            EXPECT_EQ(item.outcome, Outcome::Failed) << item.path;
        EXPECT_TRUE(test::temporaryNamesUnder(home()).empty());
    }
    test::Mount mount_;
};

TEST_F(FullDataFolder, RestoreAndDeleteLeaveEachItemUntilUndoIsGivenUp)
{
    const std::string big = home() + "/.config/big.bin";
    test::writeFile(big, std::string(1 << 20, 'b'));
    const std::vector<std::string> list = {file(), folder(), big};
    ASSERT_TRUE(saveSlot(slot(list)).allSucceeded());
    // Versions never saved, which only an undo entry could give back.
    test::writeFile(file(), "conf never saved");
    test::writeFile(folder() + "/a.txt", "a never saved");
    test::writeFile(big, std::string(1 << 20, 'n'));
    const std::vector<Tree> unsaved = [&] {
        std::vector<Tree> trees;
        for (const std::string& item : list)
            trees.push_back(test::describeItem(item));
        return trees;
    }();
    const auto liveNow = [&] {
        std::vector<Tree> trees;
        for (const std::string& item : list)
            trees.push_back(test::describeItem(item));
        return trees;
    };
    // No room at all, then room for the record but not for the big item.
    for (const std::size_t room : {std::size_t(0), std::size_t(256 * 1024)}) {
        SCOPED_TRACE("room " + std::to_string(room));
        fillUp(room);
        const std::vector<std::string> left = room == 0 ? list : std::vector<std::string>{big};
        const Report restore = restoreSlot(slot(list));
        EXPECT_EQ(restore.itemsNotKeptForUndo(), left);
        EXPECT_TRUE(test::describeItem(big) == unsaved[2]);
        const Report removal = deleteSlot(slot(list));
        EXPECT_EQ(removal.itemsNotKeptForUndo(), left);
        EXPECT_TRUE(test::describeItem(big) == unsaved[2]);
        // What went through can be undone, the delete then the restore, once there is room.
        ASSERT_TRUE(removeTree(install() + "/filler").ok());
        for (const char* description : {"Delete of Safari", "Restore of Safari"}) {
            for (const HistoryEntry& entry : listUndoEntries(install())) {
                const Result<UndoEntry> read = readUndoEntry(entry);
                if (read && read->description == description) {
                    EXPECT_TRUE(undo(install(), home(), *read, test::undoOptionsOf(slot(list))).allSucceeded());
                }
            }
        }
        EXPECT_TRUE(liveNow() == unsaved) << "a version never saved is lost";
        ASSERT_TRUE(removeTree(install() + "/SavedPrefs/.tolva-history").ok());
        EXPECT_TRUE(test::temporaryNamesUnder(home()).empty());
    }
    // Given up, undo no longer holds them back.
    fillUp(0);
    SlotContext withoutUndo = slot(list);
    withoutUndo.keepUndo = false;
    EXPECT_TRUE(deleteSlot(withoutUndo).allSucceeded());
    for (const std::string& item : list)
        EXPECT_FALSE(test::exists(item)) << item;
}

}  // namespace
}  // namespace tolva
