// A save, restore, delete or undo killed with SIGKILL at a random instant:
// every live item is either as it was or fully restored, the slot backup is
// either the old or the new one, no earlier save in the history is lost or
// doubled, the version of an item that is not live is whole in an undo entry,
// and the next operation's recovery leaves no temporary name and no user file
// deleted. Copies are killed both with workers beside the walk and without.
// So too a restore killed after its report, while the background clean-up
// removes what it replaced and the history entries it expired.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "core/backup/copy/copy.h"
#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/journal/journal.h"
#include "core/backup/record/later_check.h"
#include "core/backup/undo_operation.h"
#include "core/backup/verify.h"
#include "core/format/slot_keys.h"
#include "core/fs/tempnames.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;
using Tree = std::map<std::string, std::string>;

constexpr int kKills = 6;

// Writes a settings-like tree: three folders of nested small files and two
// larger files, and in the first folder a file with two names, a sparse file
// and a pipe. `version` changes every byte so that old and new differ.
void writeVersion(const std::string& home, char version)
{
    std::mt19937 random(static_cast<unsigned>(version));
    for (int folder = 0; folder < 3; ++folder) {
        for (int i = 0; i < 100; ++i) {
            const std::string sub = home + "/.config/f" + std::to_string(folder) + "/s" + std::to_string(i % 7);
            test::makeDirs(sub);
            test::writeFile(sub + "/file" + std::to_string(i), std::string(1024 + random() % 7000, version));
        }
    }
    for (const char* big : {"/big1", "/big2"})
        test::writeFile(home + "/.config" + big, std::string(1 << 19, version));
    // What a plain copy would lose: two names of one file, a sparse file, a pipe.
    const std::string f0 = home + "/.config/f0";
    test::writeFile(f0 + "/linked", std::string(3000, version));
    ::link((f0 + "/linked").c_str(), (f0 + "/s1/linked-again").c_str());
    const int fd = ::open((f0 + "/sparse").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!::pwrite(fd, &version, 1, 1 << 20);
        (void)!::ftruncate(fd, 8 << 20);
        ::close(fd);
    }
    ::mkfifo((f0 + "/pipe").c_str(), 0600);
}

// The two names of f0's linked file are one file under the folder at root.
// In a backup, earlier saves in the history may share it too; a live item
// holds exactly those two names.
bool linkedNamesAreOneFile(const std::string& root, bool inBackup = false)
{
    struct stat one {
    }, other{};
    return ::lstat((root + "/linked").c_str(), &one) == 0 && ::lstat((root + "/s1/linked-again").c_str(), &other) == 0
           && one.st_ino == other.st_ino && (inBackup ? one.st_nlink >= 2 : one.st_nlink == 2);
}

// The sparse file in f0 under root keeps its hole.
bool sparseStaysSparse(const std::string& root)
{
    struct stat st {};
    return ::lstat((root + "/sparse").c_str(), &st) == 0 && st.st_blocks * 512 < st.st_size / 2;
}

// Whether a temporary name beside item holds one of the versions whole.
bool wholeAsideBeside(const std::string& item, const std::vector<Tree>& versions)
{
    const std::string folder = item.substr(0, item.rfind('/'));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kTemporaryPrefix, 0) != 0)
            continue;
        const Tree aside = test::describeItem(entry.path().string());
        if (std::find(versions.begin(), versions.end(), aside) != versions.end())
            return true;
    }
    return false;
}

// Undoes the newest undo entry, as the window's Undo does.
Report undoLatest(const SlotContext& slot)
{
    const UndoOptions options = test::undoOptionsOf(slot);
    const std::optional<UndoEntry> entry = latestUndoEntry(slot.installFolder, options.listed);
    return entry ? undo(slot.installFolder, slot.homeFolder, *entry, options) : Report{};
}

class Crash : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeVersion(dir_ / "templateA/u", 'A');
        writeVersion(dir_ / "templateB/u", 'B');
        test::makeDirs(dir_ / "install");
        test::makeDirs(dir_ / "home/u/.config");
        // A user's own file that merely looks like one of ours.
        test::writeFile(dir_ / "home/u/.config/.tolva-tmp-new-0000000000000000-f0", "the user's");
        seed_ = std::random_device()();
        random_.seed(seed_);
    }

    std::string home() const { return dir_ / "home/u"; }
    std::vector<std::string> items() const
    {
        std::vector<std::string> list;
        for (const char* name : {"/f0", "/f1", "/f2", "/big1", "/big2"})
            list.push_back(home() + "/.config" + name);
        return list;
    }
    SlotContext slot() const { return SlotContext{dir_ / "install", "05-/opt/App.app", items(), home()}; }
    std::string slotFolder() const { return dir_ / "install/SavedPrefs/05-App"; }

    // Makes the live items those of the given template.
    void setLive(const std::string& version)
    {
        for (const std::string& item : items()) {
            ASSERT_TRUE(removeTree(item).ok());
            const std::string source = dir_ / ("template" + version + "/u/.config/" + item.substr(item.rfind('/') + 1));
            ASSERT_TRUE(copyPath(source, item).ok());
        }
    }
    std::vector<Tree> liveItems() const
    {
        std::vector<Tree> trees;
        for (const std::string& item : items())
            trees.push_back(test::describeItem(item));
        return trees;
    }

    struct Versions {
        std::vector<Tree> saved;  // what a restore brings back
        std::vector<Tree> live;   // what it replaces
    };
    // Saves the items as version A, then makes them version B.
    Versions saveAThenMakeB()
    {
        setLive("A");
        EXPECT_TRUE(saveSlot(slot()).allSucceeded());
        Versions versions{liveItems(), {}};
        setLive("B");
        versions.live = liveItems();
        return versions;
    }

    // The slot's operation as this try runs it: moving aside or exchanging, on
    // the threads chosen (runChild's children).
    SlotContext workingSlot(SlotContext context) const
    {
        context.work.moveAsideSwap = moveAside_;
        context.work.copyThreads = copyThreads_;
        context.work.hashWhileCopying = hashWhileCopying_;
        return context;
    }

    // Runs the operation in a child; kills it after `delay` unless it ends first.
    // Returns how long an uninterrupted run took.
    std::chrono::microseconds runChild(Report (*operation)(const SlotContext&),
                                       std::optional<std::chrono::microseconds> delay)
    {
        std::fflush(nullptr);
        backgroundCleanup().awaitIdle();  // its thread does not cross the fork
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            // The log lines are not wanted here. Closed, fd 2 would go to the
            // next file opened (the journal) and the log lines with it.
            ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), 2);
            operation(workingSlot(slot()));
            // As the program does: a save's check after its report included.
            backgroundCleanup().wait();
            ::_exit(0);
        }
        if (delay) {
            ::usleep(static_cast<useconds_t>(delay->count()));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }

    // Restores (or runs operation) in a child that leaves its clean-up to the
    // background and says through a pipe when the operation has returned;
    // killed `delay` after that unless it ends first. Returns how long the
    // child ran after its report.
    std::chrono::microseconds runRestoreKilledAfterReport(const SlotContext& context,
                                                          std::optional<std::chrono::microseconds> delay,
                                                          Report (*operation)(const SlotContext&) = &restoreSlot)
    {
        std::fflush(nullptr);
        backgroundCleanup().awaitIdle();
        int report[2];
        if (::pipe(report) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), 2);
            operation(workingSlot(context));
            (void)!::write(report[1], "r", 1);
            backgroundCleanup().wait();
            ::_exit(0);
        }
        ::close(report[1]);
        char said = 0;
        const bool reported = ::read(report[0], &said, 1) == 1;
        ::close(report[0]);
        EXPECT_TRUE(reported) << "the child ended before its report";
        const auto start = std::chrono::steady_clock::now();
        if (delay && reported) {
            ::usleep(static_cast<useconds_t>(delay->count()));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    // A previous version whose removal takes a while: small files in nested folders.
    void addManyFiles(const std::string& item, int count) const
    {
        for (int i = 0; i < count; ++i) {
            const std::string sub = item + "/many/m" + std::to_string(i % 40);
            if (i < 40)
                test::makeDirs(sub);
            test::writeFile(sub + "/f" + std::to_string(i), "x");
        }
    }
    // kKills restores, each after prepare(), killed right after the report,
    // then in steps across the clean-up (which took `cleanup` uninterrupted);
    // check() follows each, after the next operation's recovery.
    void killAfterReportInSteps(const SlotContext& context, const std::function<void()>& prepare,
                                std::chrono::microseconds cleanup, const std::function<void()>& check)
    {
        for (int kill = 0; kill < kKills; ++kill) {
            moveAside_ = kill % 2 == 1;
            SCOPED_TRACE(moveAside_ ? "moving aside" : "exchanging");
            prepare();
            const auto delay = cleanup * kill / kKills;
            SCOPED_TRACE("killed " + std::to_string(delay.count()) + " us after the report, of "
                         + std::to_string(cleanup.count()));
            runRestoreKilledAfterReport(context, delay);
            check();
        }
    }
    // Nothing but the items and the user's file beside them: no earlier
    // version kept aside or left over under a name of its own.
    void expectNothingElseBesideTheItems() const
    {
        const std::vector<std::string> listedItems = items();
        for (const auto& entry : std::filesystem::directory_iterator(home() + "/.config")) {
            const std::string path = entry.path().string();
            const bool listed = std::find(listedItems.begin(), listedItems.end(), path) != listedItems.end();
            EXPECT_TRUE(listed || path == home() + "/.config/.tolva-tmp-new-0000000000000000-f0") << path;
        }
    }

    // Whether some undo entry holds the item exactly as version.
    bool keptInAnEntry(const std::string& item, const Tree& version) const
    {
        for (const HistoryEntry& entry : listUndoEntries(dir_ / "install"))
            if (test::describeItem(entry.path + item) == version)
                return true;
        return false;
    }
    void clearHistory() const { ASSERT_TRUE(removeTree(dir_ / "install/SavedPrefs/.tolva-history").ok()); }

    std::chrono::microseconds randomDelay(std::chrono::microseconds within)
    {
        return std::chrono::microseconds(std::uniform_int_distribution<long>(0, within.count())(random_));
    }

    void expectCleanAfterRecovery()
    {
        // The slot's items stay listed, as the store gives them to every operation.
        SlotContext recovering{dir_ / "install", "05-/opt/App.app", {}, home()};
        recovering.listed.add(slotBackupFolderName(recovering.slotKey), items());
        const Report recovery = deleteSlot(recovering);
        std::string said;
        for (const std::string& line : recovery.cleanup)
            said += line + "\n";
        for (const ItemReport& item : recovery.items)
            said += item.path + ": " + item.reason + "\n";
        EXPECT_TRUE(recovery.allSucceeded()) << said;
        const std::vector<std::string> left = test::temporaryNamesUnder(dir_ / "install");
        EXPECT_TRUE(left.empty()) << left.front();
        for (const std::string& name : test::temporaryNamesUnder(home()))
            EXPECT_EQ(name, home() + "/.config/.tolva-tmp-new-0000000000000000-f0") << "left behind";
        EXPECT_EQ(test::readFile(home() + "/.config/.tolva-tmp-new-0000000000000000-f0"), "the user's");
    }

    TempDir dir_;
    bool moveAside_ = false;        // swap as where names cannot be exchanged
    std::size_t copyThreads_ = 0;   // as WorkOptions takes it: 0 as the machine allows
    bool hashWhileCopying_ = true;  // false: every copy is hashed after the report
    unsigned seed_ = 0;
    std::mt19937 random_;
};

TEST_F(Crash, KilledSaveLeavesTheOldOrTheNewBackup)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    setLive("A");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(saveSlot(slot()).allSucceeded());
    const Tree oldBackup = test::describeBackup(slotFolder());
    setLive("B");
    const auto duration = runChild(&saveSlot, std::nullopt);
    const Tree newBackup = test::describeBackup(slotFolder());
    ASSERT_NE(oldBackup, newBackup);
    const std::vector<Tree> live = liveItems();

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        moveAside_ = kill % 2 == 1;
        copyThreads_ = kill % 4 < 2 ? 4 : 1;  // workers beside the walk, or none
        SCOPED_TRACE(moveAside_ ? "moving aside" : "exchanging");
        setLive("A");
        ASSERT_TRUE(saveSlot(slot()).allSucceeded());
        setLive("B");
        const auto delay = randomDelay(duration);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&saveSlot, delay);
        const Tree backup = test::describeBackup(slotFolder());
        EXPECT_TRUE(backup == oldBackup || backup == newBackup);
        EXPECT_TRUE(linkedNamesAreOneFile(slotFolder() + items()[0], true));
        EXPECT_TRUE(sparseStaysSparse(slotFolder() + items()[0]));
        EXPECT_EQ(liveItems(), live) << "a save must not touch the live items";
        expectCleanAfterRecovery();
        const Tree recovered = test::describeBackup(slotFolder());
        EXPECT_TRUE(recovered == oldBackup || recovered == newBackup);
    }
    testing::internal::GetCapturedStderr();
}

// Killed while the earlier backup moves into the history or the oldest entry
// expires: after recovery the saves, newest first, are those before the
// save, or the new one then those before it (the oldest expired or not yet).
TEST_F(Crash, KilledSaveWithHistoryLosesNoEarlierSave)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(setHistoryLength(dir_ / "install", 3));
    int number = 0;
    // Each save is told apart by a marker file in f1.
    const auto prepare = [&] {
        setLive(number % 2 ? "B" : "A");
        test::writeFile(items()[1] + "/marker", std::to_string(++number));
    };
    const auto savesNow = [&] {
        std::vector<Tree> trees;
        for (const HistoryEntry& entry : listSaves(dir_ / "install", "05-App"))
            trees.push_back(test::describeBackup(entry.path));
        return trees;
    };
    for (int i = 0; i < 3; ++i) {
        prepare();
        ASSERT_TRUE(saveSlot(slot()).allSucceeded());
    }
    prepare();
    const auto duration = runChild(&saveSlot, std::nullopt);

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        moveAside_ = kill % 2 == 1;
        copyThreads_ = kill % 4 < 2 ? 4 : 1;  // workers beside the walk, or none
        SCOPED_TRACE(moveAside_ ? "moving aside" : "exchanging");
        const std::vector<Tree> before = savesNow();
        ASSERT_EQ(before.size(), 3u);
        prepare();
        const Tree live = test::describeItem(items()[1]);
        // Every other pair of kills lands in the last quarter, where the
        // earlier backup moves into the history and the oldest entry goes.
        const auto delay = kill % 4 < 2 ? randomDelay(duration) : duration - randomDelay(duration / 4);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&saveSlot, delay);
        expectCleanAfterRecovery();
        std::vector<Tree> after = savesNow();
        const bool saved = !after.empty() && after.front() != before.front();
        if (saved) {
            EXPECT_EQ(test::describeItem(slotFolder() + items()[1]), live);
            after.erase(after.begin());
            // Kept in full, expired or not: the oldest may remain until the next save.
            ASSERT_GE(after.size(), 2u);
            after.resize(std::min<std::size_t>(after.size(), before.size()));
            if (after.size() == 2)
                EXPECT_EQ(after, std::vector<Tree>(before.begin(), before.begin() + 2));
            else
                EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after, before);
        }
        // Whatever was left over goes at the next save.
        prepare();
        ASSERT_TRUE(saveSlot(slot()).allSucceeded());
        EXPECT_TRUE(test::temporaryNamesUnder(dir_ / "install").empty());
    }
    testing::internal::GetCapturedStderr();
}

// Killed while a save that found nothing changed renews the latest save's
// records and keeps the save it was in the history as records alone: after
// recovery there is one save or two, each holding version A, every one
// intact, and no temporary name.
TEST_F(Crash, KilledUnchangedSaveKeepsEverySaveWhole)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    const auto savedOnce = [&] {
        setLive("A");
        ::usleep(250 * 1000);  // changed well before their copies: unchanged at the next save
        ASSERT_TRUE(removeTree(dir_ / "install/SavedPrefs").ok());
        ASSERT_TRUE(saveSlot(slot()).allSucceeded());
    };
    savedOnce();
    const Tree saved = test::describeBackup(slotFolder());
    const auto duration = runChild(&saveSlot, std::nullopt);
    const std::vector<HistoryEntry> uninterrupted = listSaves(dir_ / "install", "05-App");
    ASSERT_EQ(uninterrupted.size(), 2u);
    ASSERT_EQ(uninterrupted.at(1).files, slotFolder()) << "the save took the full way";

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        savedOnce();
        const std::int64_t firstTime = listSaves(dir_ / "install", "05-App").at(0).time;
        const auto delay = randomDelay(duration);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&saveSlot, delay);
        expectCleanAfterRecovery();
        const std::vector<HistoryEntry> saves = listSaves(dir_ / "install", "05-App");
        ASSERT_TRUE(saves.size() == 1u || saves.size() == 2u);
        if (saves.size() == 2u) {
            EXPECT_EQ(saves.at(1).time, firstTime);
        }
        for (const HistoryEntry& entry : saves)
            EXPECT_EQ(test::describeBackup(entry.files), saved) << entry.path;
        EXPECT_TRUE(verifyBackups(dir_ / "install").allIntact());
    }
    testing::internal::GetCapturedStderr();
}

// Killed after the report, while the copies the save did not hash on the way
// are read for its record: the save is the new one, whole, its record either
// finished or still being checked; being checked, nothing calls it intact and
// a restore refuses it, until the next operation's recovery finishes it.
TEST_F(Crash, KilledWhileASaveIsCheckedAfterItsReportIsNeverCalledIntactUntilChecked)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    hashWhileCopying_ = false;
    setLive("B");
    const auto check = runRestoreKilledAfterReport(slot(), std::nullopt, &saveSlot);
    const Tree newBackup = test::describeBackup(slotFolder());
    ASSERT_FALSE(recordBeingChecked(slotFolder()));
    ASSERT_TRUE(verifyBackups(dir_ / "install").allIntact());

    int leftBeingChecked = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        copyThreads_ = kill % 2 == 0 ? 4 : 1;
        ASSERT_TRUE(removeTree(dir_ / "install/SavedPrefs").ok());
        const auto delay = check * kill / kKills;
        SCOPED_TRACE("killed " + std::to_string(delay.count()) + " us after the report, of "
                     + std::to_string(check.count()));
        runRestoreKilledAfterReport(slot(), delay, &saveSlot);
        EXPECT_EQ(test::describeBackup(slotFolder()), newBackup);
        if (recordBeingChecked(slotFolder())) {
            ++leftBeingChecked;
            const VerifyReport verified = verifyBackups(dir_ / "install");
            EXPECT_FALSE(verified.allIntact());
            ASSERT_EQ(verified.slotChecks.size(), 1u);
            ASSERT_EQ(verified.slotChecks[0].saves.size(), 1u);
            const SaveCheck& save = verified.slotChecks[0].saves[0];
            EXPECT_FALSE(save.beingChecked.empty());
            EXPECT_TRUE(save.damaged.empty() && save.unreadable.empty() && save.missing.empty());
            EXPECT_TRUE(damageOf(slotFolder(), items()[0]).has_value())
                << "a restore would take a copy not yet checked";
        }
        expectCleanAfterRecovery();
        EXPECT_FALSE(recordBeingChecked(slotFolder()));
        EXPECT_EQ(test::describeBackup(slotFolder()), newBackup);
        EXPECT_TRUE(verifyBackups(dir_ / "install").allIntact());
    }
    EXPECT_GT(leftBeingChecked, 0) << "no kill fell during the check";
    testing::internal::GetCapturedStderr();
}

TEST_F(Crash, KilledRestoreLeavesEachItemAsItWasOrFullyRestored)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    const Versions versions = saveAThenMakeB();
    const std::vector<Tree>& restored = versions.saved;
    const std::vector<Tree>& before = versions.live;
    const auto duration = runChild(&restoreSlot, std::nullopt);
    ASSERT_EQ(liveItems(), restored);

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        moveAside_ = kill % 2 == 1;
        copyThreads_ = kill % 4 < 2 ? 4 : 1;  // workers beside the walk, or none
        SCOPED_TRACE(moveAside_ ? "moving aside" : "exchanging");
        setLive("B");
        clearHistory();
        const auto delay = randomDelay(duration);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&restoreSlot, delay);
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<Tree> now = liveItems();
            for (std::size_t i = 0; i < now.size(); ++i) {
                // Where names cannot be exchanged, a folder is away from its
                // name between the two renames of the swap: whole, under a
                // temporary name beside it, until recovery moves it back.
                if (pass == 0 && moveAside_ && now[i].empty()) {
                    EXPECT_TRUE(wholeAsideBeside(items()[i], {before[i], restored[i]})) << items()[i];
                    continue;
                }
                EXPECT_TRUE(now[i] == before[i] || now[i] == restored[i]) << items()[i] << " pass " << pass;
                // Once recovered, what a restored item held is in its undo entry.
                if (pass == 1 && now[i] == restored[i]) {
                    EXPECT_TRUE(keptInAnEntry(items()[i], before[i])) << items()[i];
                }
            }
            if (!now[0].empty()) {
                EXPECT_TRUE(linkedNamesAreOneFile(items()[0]));
                EXPECT_TRUE(sparseStaysSparse(items()[0]));
            }
            if (pass == 0)
                expectCleanAfterRecovery();
        }
    }
    testing::internal::GetCapturedStderr();
}

// Killed after the report, while the previous versions are removed in the
// background: each item is already the restored one, and recovery removes
// what the clean-up did not.
TEST_F(Crash, KilledDuringTheRemovalAfterTheReportLeavesTheRestoredItemsAndNoLeftover)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    const std::vector<Tree> restored = saveAThenMakeB().saved;
    SlotContext context = slot();
    context.keepUndo = false;
    context.cleanUpLater = true;
    const auto prepare = [&] {
        setLive("B");
        addManyFiles(items()[2], 3000);
    };
    prepare();
    const auto cleanup = runRestoreKilledAfterReport(context, std::nullopt);
    ASSERT_EQ(liveItems(), restored);
    expectCleanAfterRecovery();

    killAfterReportInSteps(context, prepare, cleanup, [&] {
        EXPECT_EQ(liveItems(), restored) << "every swap is done before the report";
        expectCleanAfterRecovery();
        EXPECT_EQ(liveItems(), restored);
        expectNothingElseBesideTheItems();
    });
    testing::internal::GetCapturedStderr();
}

// The same with the previous versions kept for undo, while the oldest undo
// entry, beyond the history's length, is removed in the background: after
// recovery the one entry left is the new one, whole.
TEST_F(Crash, KilledWhileAnExpiredEntryIsRemovedAfterTheReportKeepsTheNewEntryWhole)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(setHistoryLength(dir_ / "install", 1));
    const Versions versions = saveAThenMakeB();
    SlotContext context = slot();
    context.cleanUpLater = true;
    // An undo entry to expire, large enough to take a while, then B live again.
    const auto prepare = [&] {
        clearHistory();
        setLive("B");
        addManyFiles(items()[2], 3000);
        ASSERT_TRUE(restoreSlot(slot()).allSucceeded());
        ASSERT_EQ(listUndoEntries(dir_ / "install").size(), 1u);
        setLive("B");
    };
    prepare();
    const auto cleanup = runRestoreKilledAfterReport(context, std::nullopt);
    ASSERT_EQ(liveItems(), versions.saved);

    killAfterReportInSteps(context, prepare, cleanup, [&] {
        EXPECT_EQ(liveItems(), versions.saved);
        expectCleanAfterRecovery();
        EXPECT_EQ(listUndoEntries(dir_ / "install").size(), 1u);
        for (std::size_t i = 0; i < items().size(); ++i)
            EXPECT_TRUE(keptInAnEntry(items()[i], versions.live[i])) << items()[i] << ": the replaced version is lost";
        expectNothingElseBesideTheItems();
    });
    testing::internal::GetCapturedStderr();
}

TEST_F(Crash, KilledDeleteLeavesEachItemLiveOrWholeInItsUndoEntry)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    setLive("B");
    const std::vector<Tree> before = liveItems();
    const auto duration = runChild(&deleteSlot, std::nullopt);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(liveItems()[i].empty() && keptInAnEntry(items()[i], before[i]));

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        setLive("B");
        clearHistory();
        const auto delay = randomDelay(duration);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&deleteSlot, delay);
        expectCleanAfterRecovery();
        const std::vector<Tree> now = liveItems();
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i].empty()) {
                EXPECT_TRUE(keptInAnEntry(items()[i], before[i])) << items()[i] << " is lost";
            } else {
                EXPECT_EQ(now[i], before[i]) << items()[i];
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(Crash, KilledUndoLeavesEachItemInOneVersionAndTheOtherWholeInAnEntry)
{
    SCOPED_TRACE("seed " + std::to_string(seed_));
    testing::internal::CaptureStderr();
    const Versions versions = saveAThenMakeB();
    const std::vector<Tree>& restored = versions.saved;
    const std::vector<Tree>& before = versions.live;
    // Restored, with the entry holding what was there before.
    const auto restore = [&] {
        clearHistory();
        setLive("B");
        ASSERT_TRUE(restoreSlot(slot()).allSucceeded());
    };
    restore();
    const auto duration = runChild(&undoLatest, std::nullopt);
    ASSERT_EQ(liveItems(), before);

    for (int kill = 0; kill < 2 * kKills; ++kill) {
        moveAside_ = kill % 2 == 1;
        copyThreads_ = kill % 4 < 2 ? 4 : 1;  // workers beside the walk, or none
        SCOPED_TRACE(moveAside_ ? "moving aside" : "exchanging");
        restore();
        const auto delay = randomDelay(duration);
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(duration.count()));
        runChild(&undoLatest, delay);
        expectCleanAfterRecovery();
        const std::vector<Tree> now = liveItems();
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] == before[i]) {
                EXPECT_TRUE(keptInAnEntry(items()[i], restored[i])) << items()[i] << ": the undone version is lost";
            } else if (now[i] == restored[i]) {
                EXPECT_TRUE(keptInAnEntry(items()[i], before[i])) << items()[i] << ": the earlier version is lost";
            } else {
                ADD_FAILURE() << items()[i] << " is neither version";
            }
        }
        EXPECT_TRUE(linkedNamesAreOneFile(items()[0]));
        // Cut off, the undo is rolled back whole and the restore is the one
        // to undo again; gone through, it is the one to undo.
        const std::optional<UndoEntry> latest = latestUndoEntry(dir_ / "install", test::undoOptionsOf(slot()).listed);
        ASSERT_TRUE(latest.has_value());
        if (latest->description == "Restore of App") {
            EXPECT_EQ(liveItems(), restored) << "a half undo was left";
            EXPECT_TRUE(undoLatest(slot()).allSucceeded());
            EXPECT_EQ(liveItems(), before);
        } else {
            EXPECT_EQ(latest->description, "Undo Restore of App");
            EXPECT_EQ(liveItems(), before);
        }
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tolva
