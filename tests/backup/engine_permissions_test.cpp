// Save, restore and delete run by an unprivileged user among files and
// folders it may not read or write: what fails says why, nothing is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/backup/engine.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/manifest.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::Engine;
using test::TempDir;

class EngineAsNobody : public Engine {
protected:
    void SetUp() override
    {
        if (!test::canRunAsNobody())
            GTEST_SKIP() << "needs root to drop to an unprivileged user";
        Engine::SetUp();
        ::chmod(dir_.path().c_str(), 0755);
        test::chownTree(dir_ / "home", test::kNobody, test::kNobody);
        test::chownTree(install(), test::kNobody, test::kNobody);
    }
};

TEST_F(EngineAsNobody, FailingCopyInTheMiddleOfASaveKeepsTheEarlierBackupExactly)
{
    const std::string secret = home() + "/.config/secret";
    test::writeFile(secret, "s");
    ASSERT_TRUE(test::runAsNobody([&] { return saveSlot(slot({file(), folder()})); }));
    const auto earlier = test::describeTree(install());
    test::writeFile(file(), "conf v2");
    ::chown(secret.c_str(), 0, 0);
    ::chmod(secret.c_str(), 0600);  // root's: nobody cannot read it

    const auto report = test::runAsNobody([&] { return saveSlot(slot({file(), secret, folder()})); });
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->allSucceeded());
    EXPECT_EQ(outcomeOf(*report, secret), Outcome::Failed);
    EXPECT_NE(report->items.at(1).reason.find("Permission denied"), std::string::npos) << report->items.at(1).reason;
    EXPECT_EQ(outcomeOf(*report, file()), Outcome::NotApplied);
    EXPECT_EQ(outcomeOf(*report, folder()), Outcome::NotApplied);
    EXPECT_EQ(test::describeTree(install()), earlier);
}

TEST_F(EngineAsNobody, UnreadableFileInsideAListedFolderFailsTheSave)
{
    ASSERT_TRUE(test::runAsNobody([&] { return saveSlot(slot({folder()})); }));
    const auto earlier = test::describeTree(install());
    ::chown((folder() + "/sub/b.txt").c_str(), 0, 0);
    ::chmod((folder() + "/sub/b.txt").c_str(), 0600);
    const auto report = test::runAsNobody([&] { return saveSlot(slot({folder()})); });
    ASSERT_TRUE(report);
    EXPECT_EQ(outcomeOf(*report, folder()), Outcome::Failed);
    EXPECT_EQ(test::describeTree(install()), earlier);
}

TEST_F(EngineAsNobody, RestoreIntoAnUnwritableFolderFailsAndLeavesTheLiveItem)
{
    ASSERT_TRUE(test::runAsNobody([&] { return saveSlot(slot({file()})); }));
    test::writeFile(file(), "conf v2");
    ::chown((home() + "/.config").c_str(), 0, 0);
    const auto report = test::runAsNobody([&] { return restoreSlot(slot({file()})); });
    ASSERT_TRUE(report);
    EXPECT_EQ(outcomeOf(*report, file()), Outcome::Failed);
    EXPECT_NE(report->items.at(0).reason.find("Permission denied"), std::string::npos) << report->items.at(0).reason;
    EXPECT_EQ(test::readFile(file()), "conf v2");
    expectNoTemporaryNames();
}

// The engine's own copies of a read-only folder (the earlier backup, the
// previous live version) are removed even though their owner may not write
// in them, so nothing is left behind under a temporary name.
TEST_F(EngineAsNobody, ReadOnlyFolderInsideAnItemIsSavedTwiceRestoredAndDeleted)
{
    ::chmod((folder() + "/sub").c_str(), 0555);
    for (int round = 0; round < 2; ++round) {
        const auto save = test::runAsNobody([&] { return saveSlot(slot({folder()})); });
        ASSERT_TRUE(save);
        EXPECT_TRUE(save->allSucceeded()) << save->items.back().reason;
    }
    const auto restore = test::runAsNobody([&] { return restoreSlot(slot({folder()})); });
    ASSERT_TRUE(restore);
    EXPECT_TRUE(restore->allSucceeded()) << restore->items.back().reason;
    EXPECT_EQ(test::readFile(folder() + "/sub/b.txt"), "b v1");
    expectNoTemporaryNames();
    const auto removal = test::runAsNobody([&] { return deleteSlot(slot({folder()})); });
    ASSERT_TRUE(removal);
    EXPECT_TRUE(removal->allSucceeded());
    EXPECT_FALSE(test::exists(folder()));
}

// The previous version of a restored folder holds a folder of root's that
// nobody may empty. The item is restored; what is left of the previous version
// is one line under it, under a name of its own, and no later operation of
// any slot meets it again.
TEST_F(EngineAsNobody, PreviousVersionThatCannotBeRemovedIsOneLineUnderItsItemAndHoldsUpNothing)
{
    ASSERT_TRUE(test::runAsNobody([&] { return saveSlot(slot({folder(), file()})); }));
    const std::string locked = folder() + "/locked";
    test::makeDirs(locked);
    test::writeFile(locked + "/root's", "r");  // root's folder and file: nobody cannot remove them

    // Kept for undo, the previous version would move whole into the history:
    // this is the road where it is removed.
    SlotContext withoutUndo = slot({folder(), file()});
    withoutUndo.keepUndo = false;
    const auto restore = test::runAsNobody([&] { return restoreSlot(withoutUndo); });
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->items.size(), 2u) << "clean-up problems are no items";
    EXPECT_EQ(restore->itemsDone(), 2u);
    EXPECT_TRUE(restore->cleanup.empty());
    ASSERT_EQ(outcomeOf(*restore, folder()), Outcome::Restored);
    ASSERT_EQ(restore->items[0].cleanup.size(), 1u);
    EXPECT_NE(restore->items[0].cleanup[0].find(folder() + ".tolva-leftover"), std::string::npos)
        << restore->items[0].cleanup[0];
    EXPECT_FALSE(test::exists(locked));
    EXPECT_EQ(test::readFile(folder() + ".tolva-leftover/locked/root's"), "r");
    expectNoTemporaryNames();

    const auto other = test::runAsNobody([&] {
        return saveSlot(SlotContext{install(), "04-/Applications/Mail.app", {file()}, home()});
    });
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->allSucceeded());
    const auto again = test::runAsNobody([&] { return restoreSlot(slot({folder()})); });
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->allSucceeded());
}

// The same previous version, removed by the background clean-up after the
// report: the problem is not in the report but reaches whoever waits for the
// clean-up, or else the next operation's report, once.
TEST_F(EngineAsNobody, PreviousVersionThatTheCleanupCannotRemoveIsToldToTheWaitOrTheNextReport)
{
    ASSERT_TRUE(test::runAsNobody([&] { return saveSlot(slot({folder(), file()})); }));
    const std::string locked = folder() + "/locked";
    SlotContext later = slot({folder(), file()});
    later.keepUndo = false;
    later.cleanUpLater = true;
    const std::string leftover = folder() + ".tolva-leftover";
    const std::string told = "removing the previous version: " + leftover + ": not removed entirely (";
    // What the restore reported, then what came after it.
    const std::function<Report()> ways[] = {
        [&] {
            Report both = restoreSlot(later);
            both.cleanup.push_back("-- waited --");
            for (const std::string& line : backgroundCleanup().wait())
                both.cleanup.push_back(line);
            return both;
        },
        [&] {
            Report both = restoreSlot(later);
            both.cleanup.push_back("-- the next save --");
            const Report next = saveSlot(SlotContext{install(), "04-/Applications/Mail.app", {file()}, home()});
            both.cleanup.insert(both.cleanup.end(), next.cleanup.begin(), next.cleanup.end());
            return both;
        },
    };
    for (const auto& way : ways) {
        test::makeDirs(locked);
        test::writeFile(locked + "/root's", "r");  // root's: nobody cannot remove them
        const auto report = test::runAsNobody(way);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->itemsDone(), 2u);
        for (const ItemReport& item : report->items)
            EXPECT_TRUE(item.cleanup.empty()) << item.cleanup.front();
        ASSERT_EQ(report->cleanup.size(), 2u);
        EXPECT_EQ(report->cleanup[1].rfind(told, 0), 0u) << report->cleanup[1];
        EXPECT_EQ(test::readFile(leftover + "/locked/root's"), "r");
        EXPECT_FALSE(test::exists(locked));
        expectNoTemporaryNames();
        ASSERT_TRUE(removeTree(leftover).ok());
    }
}

TEST_F(EngineAsNobody, UnwritableInstallFolderFailsEverySaveItem)
{
    ::chown(install().c_str(), 0, 0);
    const auto report = test::runAsNobody([&] { return saveSlot(slot({file(), folder()})); });
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 2u);
    for (const ItemReport& item : report->items) {
        EXPECT_EQ(item.outcome, Outcome::Failed);
        EXPECT_NE(item.reason.find("Permission denied"), std::string::npos) << item.reason;
    }
}

}  // namespace
}  // namespace tolva
