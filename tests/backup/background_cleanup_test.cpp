// What a restore leaves to the background clean-up: the report comes while
// the previous version is still there, the clean-up removes it and the
// expired history entries, and every later operation waits for it first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/undo_operation.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"

namespace tolva {
namespace {

using test::Engine;

// A job that holds the clean-up thread until release() (or the end of the test).
// Its job answers with the line "cleaning up: held".
class Hold {
public:
    ~Hold() { release(); }

    void post()
    {
        backgroundCleanup().post([held = released_.get_future().share()] {
            held.wait();
            return std::vector<std::string>{"cleaning up: held"};
        });
        posted_ = true;
    }
    void release()
    {
        if (posted_)
            released_.set_value();
        posted_ = false;
        released_ = {};
    }

private:
    std::promise<void> released_;
    bool posted_ = false;
};

TEST(BackgroundCleanup, RunsJobsInOrderAndHandsTheirLinesToOneWait)
{
    BackgroundCleanup cleanup;
    std::vector<int> order;
    std::promise<void> released;
    cleanup.post([held = released.get_future().share()] {
        held.wait();
        return std::vector<std::string>{"first"};
    });
    for (int i = 1; i <= 3; ++i)
        cleanup.post([&order, i] {
            order.push_back(i);
            return i == 2 ? std::vector<std::string>{"second"} : std::vector<std::string>{};
        });
    EXPECT_TRUE(cleanup.busy());
    EXPECT_TRUE(cleanup.takeLines().empty()) << "nothing has ended yet";
    released.set_value();
    EXPECT_EQ(cleanup.wait(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(cleanup.busy());
    EXPECT_TRUE(cleanup.wait().empty()) << "lines are handed over once";

    // A burst after the thread ended starts it again; awaitIdle leaves the lines.
    cleanup.post([] { return std::vector<std::string>{"again"}; });
    cleanup.awaitIdle();
    EXPECT_EQ(cleanup.takeLines(), std::vector<std::string>{"again"});
}

TEST(BackgroundCleanup, TellsWhenTheLastJobHasEndedBeforeWaitReturns)
{
    BackgroundCleanup cleanup;
    std::atomic<int> told = 0;
    cleanup.setIdleNotice([&] { ++told; });
    cleanup.post([] { return std::vector<std::string>{}; });
    cleanup.post([] { return std::vector<std::string>{}; });
    cleanup.wait();
    EXPECT_GE(told.load(), 1);
    const int before = told.load();
    cleanup.setIdleNotice({});
    cleanup.post([] { return std::vector<std::string>{}; });
    cleanup.wait();
    EXPECT_EQ(told.load(), before);
}

class CleanUpLater : public Engine {
protected:
    // Nothing is left held or running for the next test, even after a failure.
    void TearDown() override
    {
        hold_.release();
        backgroundCleanup().wait();
    }

    // A restore whose clean-up is held until hold_.release(): the hold is
    // posted as the first item starts, after the restore's own wait.
    SlotContext heldRestore(std::vector<std::string> items, bool keepUndo)
    {
        SlotContext context = slot(std::move(items));
        context.cleanUpLater = true;
        context.keepUndo = keepUndo;
        context.progress = [this](std::size_t number, std::size_t, const std::string&) {
            if (number == 1)
                hold_.post();
        };
        return context;
    }

    std::vector<std::string> temporaryNamesBeside(const std::string& item) const
    {
        return test::temporaryNamesUnderNow(item.substr(0, item.rfind('/')));
    }

    Hold hold_;
};

TEST_F(CleanUpLater, ReportComesWhileThePreviousVersionIsStillThereAndTheCleanupRemovesIt)
{
    ASSERT_TRUE(saveSlot(slot({folder(), file()})).allSucceeded());
    const auto saved = test::describeItem(folder());
    test::writeFile(folder() + "/sub/b.txt", "b v2");
    test::writeFile(folder() + "/new.txt", "new");
    test::writeFile(file(), "conf v2");

    for (const bool keepUndo : {false, true}) {
        SCOPED_TRACE(keepUndo ? "kept for undo" : "removed");
        test::writeFile(folder() + "/sub/b.txt", "b v2");
        const Report report = restoreSlot(heldRestore({folder(), file()}, keepUndo));
        EXPECT_TRUE(report.allSucceeded());
        EXPECT_EQ(test::describeItem(folder()), saved);
        EXPECT_EQ(test::readFile(file()), "conf v1");
        // The folder's previous version waits under its temporary name; a
        // file replacing a file leaves none; what goes to the undo entry is
        // there at once.
        EXPECT_EQ(temporaryNamesBeside(folder()).size(), keepUndo ? 0u : 1u);
        EXPECT_EQ(listUndoEntries(install()).size(), keepUndo ? 1u : 0u);

        hold_.release();
        EXPECT_EQ(backgroundCleanup().wait(), std::vector<std::string>{"cleaning up: held"});
        expectNoTemporaryNames();  // the journal's name is one too
        EXPECT_EQ(test::describeItem(folder()), saved);
    }
}

// The expired entry leaves the history at once (renamed, recorded) and is
// removed by the clean-up.
TEST_F(CleanUpLater, ExpiredHistoryEntriesLeaveTheListAtOnceAndTheDiskAfterwards)
{
    ASSERT_TRUE(setHistoryLength(install(), 1));
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    test::writeFile(folder() + "/a.txt", "a v2");
    ASSERT_TRUE(restoreSlot(slot({folder()})).allSucceeded());
    const std::vector<HistoryEntry> first = listUndoEntries(install());
    ASSERT_EQ(first.size(), 1u);
    test::writeFile(folder() + "/a.txt", "a v3");

    const Report report = restoreSlot(heldRestore({folder()}, true));
    EXPECT_TRUE(report.allSucceeded());
    const std::vector<HistoryEntry> entries = listUndoEntries(install());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].path, first[0].path);
    EXPECT_EQ(test::readFile(entries[0].path + folder() + "/a.txt"), "a v3");
    EXPECT_FALSE(test::exists(first[0].path));
    EXPECT_EQ(test::temporaryNamesUnderNow(install() + "/SavedPrefs/.tolva-history").size(), 1u)
        << "the expired entry waits under a temporary name";

    hold_.release();
    EXPECT_EQ(backgroundCleanup().wait().size(), 1u);
    expectNoTemporaryNames();
}

// An undo leaves the entry it took back to the clean-up: gone from the list
// at once, under a temporary name until the clean-up removes it; what it put
// back is live and what it replaced is in its own entry before the report.
TEST_F(CleanUpLater, TheUndoneEntryLeavesTheListAtOnceAndTheDiskAfterwards)
{
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    test::writeFile(folder() + "/a.txt", "a v2");
    const auto before = test::describeItem(folder());
    ASSERT_TRUE(restoreSlot(slot({folder()})).allSucceeded());
    const std::vector<HistoryEntry> restored = listUndoEntries(install());
    ASSERT_EQ(restored.size(), 1u);
    const std::optional<UndoEntry> entry = latestUndoEntry(install(), test::undoOptionsOf(slot({folder()})).listed);
    ASSERT_TRUE(entry);

    UndoOptions options = test::undoOptionsOf(slot({folder()}));
    options.cleanUpLater = true;
    options.progress = [this](std::size_t number, std::size_t, const std::string&) {
        if (number == 1)
            hold_.post();
    };
    EXPECT_TRUE(undo(install(), home(), *entry, options).allSucceeded());
    EXPECT_EQ(test::describeItem(folder()), before);
    const std::vector<HistoryEntry> entries = listUndoEntries(install());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].path, restored[0].path);
    EXPECT_EQ(test::readFile(entries[0].path + folder() + "/a.txt"), "a v1");
    EXPECT_FALSE(test::exists(restored[0].path));
    EXPECT_EQ(test::temporaryNamesUnderNow(install() + "/SavedPrefs/.tolva-history").size(), 1u)
        << "the undone entry waits under a temporary name";

    hold_.release();
    EXPECT_EQ(backgroundCleanup().wait(), std::vector<std::string>{"cleaning up: held"});
    expectNoTemporaryNames();
}

// A save, a restore, a delete and an undo each wait for the clean-up before
// they begin, and report what it said.
TEST_F(CleanUpLater, EveryOperationWaitsForTheCleanupFirstAndReportsWhatItSaid)
{
    ASSERT_TRUE(saveSlot(slot({folder(), file()})).allSucceeded());
    using Operation = std::function<Report(const SlotContext&)>;
    const std::pair<const char*, Operation> operations[] = {
        {"save", &saveSlot},
        {"restore", &restoreSlot},
        {"undo",
         [](const SlotContext& slot) {
             const UndoOptions options = test::undoOptionsOf(slot);
             const std::optional<UndoEntry> entry = latestUndoEntry(slot.installFolder, options.listed);
             return entry ? undo(slot.installFolder, slot.homeFolder, *entry, options) : Report{};
         }},
        {"delete", &deleteSlot},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        test::writeFile(folder() + "/sub/b.txt", "b changed");
        // The undo needs an entry to undo.
        const bool keepUndo = std::string(name) == "undo";
        const Report restore = restoreSlot(heldRestore({folder(), file()}, keepUndo));
        ASSERT_TRUE(restore.allSucceeded());
        for (const std::string& line : restore.cleanup)
            EXPECT_NE(line, "cleaning up: held") << "held after the restore's own wait";
        if (!keepUndo) {
            ASSERT_FALSE(temporaryNamesBeside(folder()).empty());
        }

        bool cleanedUpFirst = false;
        SlotContext next = slot({folder(), file()});
        next.progress = [&](std::size_t number, std::size_t, const std::string&) {
            if (number == 1)
                cleanedUpFirst = temporaryNamesBeside(folder()).empty() && !backgroundCleanup().busy();
        };
        std::future<Report> report = std::async(std::launch::async, operation, next);
        // Long enough for an operation that does not wait to go ahead; one
        // that waits passes however short this is.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold_.release();
        const Report after = report.get();
        EXPECT_TRUE(cleanedUpFirst);
        EXPECT_NE(std::find(after.cleanup.begin(), after.cleanup.end(), "cleaning up: held"), after.cleanup.end());
    }
}

}  // namespace
}  // namespace tolva
