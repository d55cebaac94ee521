// Unsafe input is refused and reported, never acted on; the other items of
// the list still proceed. And recovery after an interrupted operation rolls
// back using only the names the engine recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/journal.h"
#include "core/fs/tempnames.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

class Refusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeDirs(install() + "/SavedPrefs/03-Safari");
        test::writeFile(install() + "/SavedPrefs/03-Safari/keep", "backup");
        test::makeDirs(home() + "/.config");
        test::writeFile(good(), "good");
        ASSERT_EQ(::symlink(dir_.path().c_str(), (dir_ / "alias").c_str()), 0);
    }
    std::string install() const { return dir_ / "install"; }
    std::string home() const { return dir_ / "home/u"; }
    std::string good() const { return home() + "/.config/good"; }
    SlotContext slot(std::vector<std::string> items, std::string key = "03-/Applications/Safari.app") const
    {
        return SlotContext{install(), std::move(key), std::move(items), home()};
    }
    TempDir dir_;
};

TEST_F(Refusals, UnsafeItemsAreRefusedByEveryOperationAndTheOthersProceed)
{
    const std::vector<std::pair<std::string, std::string>> unsafe = {
        {"relative/path", "not an absolute path"},
        {"", "not an absolute path"},
        {"/", "is the root folder"},
        {"//", "is the root folder"},
        {home() + "/./.config/good", "holds a \".\" or \"..\" component"},
        {home() + "/../u/.config/good", "holds a \".\" or \"..\" component"},
        {home(), "is the home folder or holds it"},
        {home() + "/", "is the home folder or holds it"},
        {dir_ / "home", "is the home folder or holds it"},
        {dir_ / "alias/home/u", "is the home folder or holds it"},  // another spelling, through a link
        {install() + "/SavedPrefs", "lies inside the backup folder"},
        {install() + "/SavedPrefs/03-Safari/keep", "lies inside the backup folder"},
        {dir_ / "alias/install/SavedPrefs/03-Safari", "lies inside the backup folder"},
        {install(), "holds the backup folder"},
        {dir_ / "alias/install", "holds the backup folder"},
        {"/.tolva-saved-items", "has the name a backup keeps its record of saved items under"},
        {"//.tolva-saved-items/x", "has the name a backup keeps its record of saved items under"},
    };
    const std::string slotFolder = install() + "/SavedPrefs/03-Safari";
    // Earlier saves would sit in the history beside the slot folder: none is kept here.
    ASSERT_TRUE(setHistoryLength(install(), 1));
    for (auto operation : {&saveSlot, &restoreSlot, &deleteSlot}) {
        for (const auto& [item, reason] : unsafe) {
            test::writeFile(slotFolder + "/keep", "backup");
            const Report report = operation(slot({item, good()}));
            ASSERT_EQ(report.items.size(), 2u) << item;
            EXPECT_EQ(report.items[0].outcome, Outcome::Refused) << item;
            EXPECT_EQ(report.items[0].reason, reason) << item;
            EXPECT_NE(report.items[1].outcome, Outcome::Refused) << item;
            EXPECT_TRUE(test::exists(home())) << item;
            EXPECT_TRUE(test::exists(dir_ / "alias")) << item;
            if (operation == &saveSlot) {
                // The new backup holds the safe item and nothing of the refused one.
                EXPECT_EQ(test::readFile(slotFolder + good()), "good") << item;
                EXPECT_FALSE(test::exists(slotFolder + "/keep")) << item;
                EXPECT_EQ(test::describeTree(install() + "/SavedPrefs").size(),
                          test::describeTree(slotFolder).size() + 1)
                    << item;
            } else {
                EXPECT_EQ(test::readFile(slotFolder + "/keep"), "backup") << item;
            }
            if (operation == &deleteSlot)
                test::writeFile(good(), "good");  // the safe item went; put it back
        }
    }
}

TEST_F(Refusals, UnsafeSlotKeysRefuseTheWholeOperation)
{
    // Keys whose backup folder name would leave the backup folder, name no
    // folder of its own, or clash with the engine's temporary names.
    const std::vector<std::string> keys = {"", "ab", "..", "../", "a/b", "//x", ".to/lva-tmp-new-x"};
    test::makeDirs(install() + "/SavedPrefs/x");
    const auto before = test::describeTree(dir_.path());
    for (const std::string& key : keys) {
        for (auto operation : {&saveSlot, &restoreSlot}) {
            const Report report = operation(slot({good()}, key));
            ASSERT_EQ(report.items.size(), 1u) << key;
            EXPECT_EQ(report.items[0].outcome, Outcome::Refused) << key;
            EXPECT_EQ(test::describeTree(dir_.path()), before) << key;
        }
        EXPECT_EQ(saveSlot(slot({}, key)).items.at(0).outcome, Outcome::Refused) << key;
        EXPECT_EQ(test::describeTree(dir_.path()), before) << key;
    }
}

class Recovery : public ::testing::Test {
protected:
    std::string live() const { return dir_ / "prefs"; }
    std::string beside(const std::string& kind) const { return dir_ / temporaryName(kind, "prefs"); }
    std::string backupFolder() const { return dir_ / "install/SavedPrefs"; }
    void record(const JournalRecord& r)
    {
        test::makeDirs(backupFolder());
        Journal journal(backupFolder());
        const Result<void> added = journal.add(r);
        ASSERT_TRUE(added.has_value()) << added.error().message;
    }
    // What an operation of the slot listing live() and "other" recovers.
    std::vector<Problem> recover() const
    {
        ListedItems listed;
        listed.add("03-Safari", {live(), dir_ / "other"});
        return recoverInterruptedOperation(dir_ / "install", listed, dir_ / "home");
    }
    TempDir dir_;
};

TEST_F(Recovery, AsideCopyWhoseLiveItemIsMissingIsPutBack)
{
    const JournalRecord r{live(), beside("new"), beside("old")};
    record(r);
    test::makeDirs(r.oldCopy + "/inner");
    test::writeFile(r.oldCopy + "/inner/user-data", "precious");
    test::makeDirs(r.newCopy);
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(test::readFile(live() + "/inner/user-data"), "precious");
    EXPECT_FALSE(test::exists(r.oldCopy));
    EXPECT_FALSE(test::exists(r.newCopy));
    EXPECT_TRUE(test::temporaryNamesUnder(dir_.path()).empty());
}

TEST_F(Recovery, AsideCopyIsDroppedOnlyOnceTheLiveItemIsInPlace)
{
    const JournalRecord r{live(), beside("new"), beside("old")};
    record(r);
    test::writeFile(live(), "restored");
    test::writeFile(r.oldCopy, "previous");
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(test::readFile(live()), "restored");
    EXPECT_FALSE(test::exists(r.oldCopy));
}

// Killed between moving the live item aside and moving the copy in; the
// application then made the live item again before the next operation.
TEST_F(Recovery, AsideCopyIsKeptWhenTheLiveItemWasMadeAgainMeanwhile)
{
    const JournalRecord r{live(), beside("new"), beside("old")};
    record(r);
    test::writeFile(r.oldCopy, "the user's settings");
    test::writeFile(r.newCopy, "the backup copy");
    test::writeFile(live(), "defaults made since");
    const auto problems = recover();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].reason.find(live() + ".tolva-kept"), std::string::npos) << problems[0].reason;
    EXPECT_EQ(test::readFile(live() + ".tolva-kept"), "the user's settings");
    EXPECT_EQ(test::readFile(live()), "defaults made since");
    EXPECT_FALSE(test::exists(r.oldCopy));
    EXPECT_FALSE(test::exists(r.newCopy));
    // Settled: the next operation has nothing left to say.
    EXPECT_TRUE(recover().empty());
    EXPECT_TRUE(test::temporaryNamesUnder(dir_.path()).empty());
}

// A record torn by a kill mid-write, in a journal kept because something
// could not be settled, must not put later records out of step.
TEST_F(Recovery, TornRecordDoesNotShiftTheRecordsAfterIt)
{
    record({"not-ours", dir_ / "a", dir_ / "b"});  // never settles, so the journal stays
    {
        std::ofstream torn(backupFolder() + "/.tolva-tmp-journal", std::ios::app | std::ios::binary);
        torn << std::string("/half/a/rec\0/half", 16);
    }
    const JournalRecord r{live(), beside("new"), beside("old")};
    record(r);
    test::writeFile(r.oldCopy, "put aside");
    EXPECT_EQ(recover().size(), 1u);  // the record that is not ours
    EXPECT_EQ(test::readFile(live()), "put aside");
}

TEST_F(Recovery, LookAlikeNamesTheEngineDidNotRecordAreNeverTouched)
{
    const JournalRecord r{live(), beside("new"), beside("old")};
    record(r);
    const std::string lookAlike = dir_ / ".tolva-tmp-new-0123456789abcdef-prefs";
    test::writeFile(lookAlike, "the user's own");
    test::writeFile(backupFolder() + "/.tolva-tmp-old-user", "also the user's");
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(test::readFile(lookAlike), "the user's own");
    EXPECT_EQ(test::readFile(backupFolder() + "/.tolva-tmp-old-user"), "also the user's");
    EXPECT_FALSE(test::exists(backupFolder() + "/.tolva-tmp-journal"));
}

TEST_F(Recovery, JournalEntriesThatDoNotNameOurTemporariesAreIgnored)
{
    test::writeFile(dir_ / "innocent", "keep");
    record({live(), dir_ / "innocent", dir_ / "innocent"});
    EXPECT_FALSE(recover().empty());
    EXPECT_EQ(test::readFile(dir_ / "innocent"), "keep");
}

// A record that keeps the previous version: whichever temporary name holds
// it once the live item is in place, it goes into the history, not away.
TEST_F(Recovery, PreviousVersionGoesWhereTheRecordKeepsIt)
{
    struct Case {
        const char* what;
        bool inNewName;  // after an exchange; else moved aside under the old name
    };
    for (const Case c : {Case{"exchanged", true}, Case{"moved aside", false}}) {
        SCOPED_TRACE(c.what);
        const std::string keepIn = backupFolder() + "/.tolva-history/03-Safari/20261212-120000-000-restore" + live();
        JournalRecord r{live(), beside("new"), beside("old"), keepIn};
        const std::string previous = c.inNewName ? r.newCopy : r.oldCopy;
        test::writeFile(previous, "the user's settings");
        r.keepIdentity = identityOf(previous);
        record(r);
        test::writeFile(live(), "restored");
        EXPECT_TRUE(recover().empty());
        EXPECT_EQ(test::readFile(keepIn), "the user's settings");
        EXPECT_EQ(test::readFile(live()), "restored");
        EXPECT_TRUE(test::temporaryNamesUnder(dir_.path()).empty());
        ASSERT_EQ(::unlink(keepIn.c_str()), 0);
    }
}

// The new copy never swapped in is not the previous version: it is removed,
// and nothing lands in the history.
TEST_F(Recovery, UnswappedCopyIsNotKept)
{
    const std::string keepIn = backupFolder() + "/.tolva-history/03-Safari/20261212-120000-000-restore" + live();
    test::writeFile(live(), "the user's settings");
    const JournalRecord r{live(), beside("new"), beside("old"), keepIn, identityOf(live())};
    record(r);
    test::writeFile(r.newCopy, "the backup copy");
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(test::readFile(live()), "the user's settings");
    EXPECT_FALSE(test::exists(keepIn));
    EXPECT_FALSE(test::exists(r.newCopy));
}

// Whatever a journal says, a copy is kept only inside this backup folder's
// history and never over something there.
TEST_F(Recovery, KeepingOutsideTheHistoryOrOverAnEntryIsRefused)
{
    struct Case {
        std::string keepIn;
        const char* reason;
        bool copyStaysAside;  // the record is ignored as a whole
    };
    const std::string taken = backupFolder() + "/.tolva-history/03-Safari/taken";
    for (const Case& c : {Case{dir_ / "elsewhere", "journal record ignored", true},
                          Case{dir_ / "elsewhere/.tolva-history/03-Safari/x", "journal record ignored", true},
                          Case{backupFolder() + "/.tolva-history/x", "journal record ignored", true},
                          Case{taken, "could not be kept", false}}) {
        SCOPED_TRACE(c.keepIn);
        test::makeDirs(backupFolder() + "/.tolva-history/03-Safari");
        test::writeFile(taken, "an entry");
        JournalRecord r{live(), beside("new"), beside("old"), c.keepIn};
        test::writeFile(r.oldCopy, "previous");
        r.keepIdentity = identityOf(r.oldCopy);
        record(r);
        test::writeFile(live(), "restored");
        const auto problems = recover();
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
        EXPECT_FALSE(test::exists(dir_ / "elsewhere"));
        EXPECT_EQ(test::readFile(taken), "an entry");
        EXPECT_EQ(test::exists(r.oldCopy), c.copyStaysAside);
        (void)::unlink(r.oldCopy.c_str());
    }
}

// A journal left by a version whose records had three fields still recovers.
TEST_F(Recovery, JournalOfThreeFieldRecordsIsStillRead)
{
    test::makeDirs(backupFolder());
    const JournalRecord r{live(), beside("new"), beside("old")};
    {
        std::ofstream old(backupFolder() + "/.tolva-tmp-journal", std::ios::binary);
        for (const std::string& field : {r.live, r.newCopy, r.oldCopy})
            old << field << '\0';
    }
    test::writeFile(r.oldCopy, "put aside");
    // A new record appended to it is read in step with the old one.
    const JournalRecord other{dir_ / "other", dir_ / temporaryName("new", "other"),
                              dir_ / temporaryName("old", "other")};
    record(other);
    test::writeFile(other.oldCopy, "other put aside");
    EXPECT_TRUE(recover().empty());
    EXPECT_EQ(test::readFile(live()), "put aside");
    EXPECT_EQ(test::readFile(dir_ / "other"), "other put aside");
}

}  // namespace
}  // namespace tolva
