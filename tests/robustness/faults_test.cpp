// Faults made real with mounts, since the suite runs as root and permission
// bits do not stop root: an install folder on a tiny filesystem that fills
// up, a read-only install folder, a read-only live folder at restore.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <random>

#include "core/app/data_folder.h"
#include "core/backup/engine.h"
#include "core/store/instance_lock.h"
#include "core/store/store.h"
#include "backup/support/helpers.h"
#include "support/mounts.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"

namespace tolva {
namespace {

using Tree = std::map<std::string, std::string>;

constexpr const char* kKey = "03-/Applications/Safari.app";

std::string noise(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Fills the filesystem holding folder until a write fails for want of space.
bool fillUp(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// The three store files' bytes, and what else lies in the folder.
Tree storeFilesIn(const std::string& folder)
{
    Tree files = test::describeTree(folder);
    files.erase("filler");
    return files;
}

std::string reasonOf(const Report& report, const std::string& path)
{
    for (const ItemReport& item : report.items)
        if (item.path == path)
            return item.reason;
    return "(no report for " + path + ")";
}

Outcome outcomeOf(const Report& report, const std::string& path)
{
    for (const ItemReport& item : report.items)
        if (item.path == path)
            return item.outcome;
    ADD_FAILURE() << "no report for " << path;
    return Outcome::Failed;
}

// A home with a small settings file and folder, and an install folder, in a
// temporary folder. Mounts come and go before the folder is removed.
class Faults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount a filesystem for the fault";
        test::makeDirs(install());
        test::makeDirs(home() + "/.config/app");
        test::writeFile(file(), "conf v1");
        test::writeFile(home() + "/.config/app/a.txt", "a v1");
    }

    std::string install() const { return dir_ / "install"; }
    std::string home() const { return dir_ / "home/u"; }
    std::string file() const { return home() + "/.config/app.conf"; }
    std::string folder() const { return home() + "/.config/app"; }
    SlotContext slot(std::vector<std::string> items) const
    {
        return SlotContext{install(), kKey, std::move(items), home()};
    }

    test::TempDir dir_;
    test::Mount mount_;  // declared after dir_: undone before it is removed
};

#define MOUNT_OR_SKIP(call)                                                              \
    do {                                                                                 \
        if (!(call))                                                                     \
            GTEST_SKIP() << "this machine does not allow the mount: " << mount_.error(); \
    } while (0)

TEST_F(Faults, SaveThatDoesNotFitKeepsTheEarlierBackupAndSaysNoSpace)
{
    MOUNT_OR_SKIP(mount_.tmpfs(install(), "1m"));
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const Tree earlier = test::describeTree(install());

    const std::string big = home() + "/.config/big.db";
    test::writeFile(big, noise(3 << 20));
    test::writeFile(file(), "conf v2");
    const Tree live = test::describeTree(home());
    const Report report = saveSlot(slot({file(), folder(), big}));

    EXPECT_EQ(outcomeOf(report, big), Outcome::Failed);
    EXPECT_NE(reasonOf(report, big).find("No space left on device"), std::string::npos) << reasonOf(report, big);
    EXPECT_EQ(outcomeOf(report, file()), Outcome::NotApplied);
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::NotApplied);
    EXPECT_EQ(test::describeTree(install()), earlier);
    EXPECT_EQ(test::describeTree(home()), live);

    // The kept backup still restores.
    EXPECT_TRUE(restoreSlot(slot({file()})).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf v1");
}

// With no room left, the journal cannot be written: the operation fails
// and leaves no empty journal behind; once there is room, it goes through.
TEST_F(Faults, JournalThatDoesNotFitLeavesNothingBehind)
{
    MOUNT_OR_SKIP(mount_.tmpfs(install(), "256k"));
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    ASSERT_TRUE(fillUp(install()));
    const std::string journal = install() + "/SavedPrefs/.tolva-tmp-journal";

    for (const auto& operation : {saveSlot, restoreSlot}) {
        const Report report = operation(slot({file()}));
        EXPECT_FALSE(report.allSucceeded());
        EXPECT_FALSE(test::exists(journal));
    }

    ASSERT_EQ(::unlink((install() + "/filler").c_str()), 0);
    EXPECT_TRUE(saveSlot(slot({file()})).allSucceeded());
    EXPECT_FALSE(test::exists(journal));
}

TEST_F(Faults, StoreWriteThatDoesNotFitLeavesTheThreeFilesWhole)
{
    MOUNT_OR_SKIP(mount_.tmpfs(install(), "256k"));
    StoreData store;
    loadStore(store, install());
    store.slotKeys[2] = kKey;
    store.preferenceLists[kKey] = {file(), folder()};
    ASSERT_TRUE(writeStore(store).empty());
    const Tree before = storeFilesIn(install());
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(fillUp(install()));
    store.preferenceLists[kKey] = StringList(400, home() + "/" + std::string(200, 'p'));
    store.slotNames[2] = "Renamed";
    const std::vector<Error> failures = writeStore(store);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().code, ENOSPC);
    EXPECT_NE(failures.front().message.find("No space left on device"), std::string::npos) << failures.front().message;
    EXPECT_EQ(storeFilesIn(install()), before);

    // Once there is room again, the next write goes through whole.
    ASSERT_EQ(::unlink((install() + "/filler").c_str()), 0);
    EXPECT_TRUE(writeStore(store).empty());
    StoreData again;
    loadStore(again, install());
    EXPECT_EQ(again.preferenceLists, store.preferenceLists);
    EXPECT_EQ(again.slotNames, store.slotNames);
}

TEST_F(Faults, FullDiskWarnsOnceInTheWindowAndKeepsTheFiles)
{
    test::WindowFixture f;
    MOUNT_OR_SKIP(mount_.tmpfs(f.dir.path(), "256k"));
    StringList keys(12, "Unassigned");
    keys[0] = kKey;
    f.seed(keys, StringList(12, "Unassigned"), {{kKey, {file()}}});
    f.start();
    ASSERT_TRUE(f.dialogs.alerts.empty());
    const Tree before = storeFilesIn(f.dir.path());

    ASSERT_TRUE(fillUp(f.dir.path()));
    f.store->makeCurrent(1);
    QStringList many;
    for (int i = 0; i < 2000; ++i)
        many << QString::fromStdString(home() + "/" + std::string(200, 'p') + std::to_string(i));
    f.dialogs.choices.push_back(many);
    f.dialogs.choices.push_back(QStringList{QString::fromStdString(folder())});
    f.addButton()->click();
    f.addButton()->click();
    f.store->write();  // as at quit

    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].title, QStringLiteral("Tolva cannot save its settings"));
    EXPECT_TRUE(f.dialogs.alerts[0].message.contains(QStringLiteral("No space left on device")))
        << f.dialogs.alerts[0].message.toStdString();
    EXPECT_EQ(storeFilesIn(f.dir.path()), before);
}

TEST_F(Faults, ReadOnlyInstallFolderIsWarnedOnceAndNothingIsLost)
{
    test::WindowFixture f;
    StringList keys(12, "Unassigned");
    keys[0] = kKey;
    f.seed(keys, StringList(12, "Unassigned"), {{kKey, {file()}}});
    // A name file this start cannot take: it would be kept aside and replaced.
    test::writeFile(f.dir / "TolvaneBtnNames.plist", "not a property list");
    test::makeDirs(f.dir / "SavedPrefs/03-Safari");
    const Tree before = test::describeTree(f.dir.path());
    MOUNT_OR_SKIP(mount_.readOnly(f.dir.path()));

    EXPECT_EQ(InstanceLock(f.dir.path()).state(), InstanceLock::State::Unavailable);
    f.start();
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].title, QStringLiteral("Tolva cannot save its settings"));
    EXPECT_TRUE(f.dialogs.alerts[0].message.contains(QString::fromStdString(f.dir.path())));
    EXPECT_TRUE(f.dialogs.alerts[0].message.endsWith(QStringLiteral("Move Tolva.app to a folder you can write to.")));

    // Changes made now cannot be kept; they say so once, at start, not again.
    f.rename(2, QStringLiteral("Typed"));
    f.store->makeCurrent(1);
    f.dialogs.choices.push_back(QStringList{QString::fromStdString(folder())});
    f.addButton()->click();
    f.store->write();  // as at quit
    EXPECT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(test::describeTree(f.dir.path()), before);

    // A save there fails item by item with the system's reason; nothing live moves.
    const Tree live = test::describeTree(home());
    const Report report = saveSlot(SlotContext{f.dir.path(), kKey, {file(), folder()}, home()});
    ASSERT_EQ(report.items.size(), 2u);
    for (const ItemReport& item : report.items) {
        EXPECT_EQ(item.outcome, Outcome::Failed) << item.path;
        EXPECT_NE(item.reason.find("Read-only file system"), std::string::npos) << item.reason;
    }
    EXPECT_EQ(test::describeTree(home()), live);
    EXPECT_EQ(test::describeTree(f.dir.path()), before);
}

// A data folder that is not beside Tolva.app (--data-dir, or an installed
// Tolva's own) is not mended by moving Tolva.app: the warning says what is.
TEST_F(Faults, ReadOnlyDataFolderOfAnInstalledTolvaPointsToDataDir)
{
    test::WindowFixture f;
    MOUNT_OR_SKIP(mount_.readOnly(f.dir.path()));
    overrideDataFolder(f.dir.path());
    f.start();
    overrideDataFolder("");
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_TRUE(f.dialogs.alerts[0].message.endsWith(
        QStringLiteral("Start Tolva with --data-dir and a folder you can write to.")))
        << f.dialogs.alerts[0].message.toStdString();
}

TEST_F(Faults, RestoreIntoAReadOnlyFolderLeavesTheLiveItemsUntouched)
{
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    test::writeFile(file(), "conf v2");
    test::writeFile(folder() + "/a.txt", "a v2");
    const Tree live = test::describeTree(home());
    MOUNT_OR_SKIP(mount_.readOnly(home() + "/.config"));

    const Report report = restoreSlot(slot({file(), folder()}));
    ASSERT_EQ(report.items.size(), 2u);
    for (const ItemReport& item : report.items) {
        EXPECT_EQ(item.outcome, Outcome::Failed) << item.path;
        EXPECT_NE(item.reason.find("Read-only file system"), std::string::npos) << item.reason;
    }
    EXPECT_EQ(test::describeTree(home()), live);
    EXPECT_TRUE(test::temporaryNamesUnder(install()).empty());

    // Writable again, the same restore goes through.
    mount_.unmount();
    EXPECT_TRUE(restoreSlot(slot({file(), folder()})).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v1");
}

}  // namespace
}  // namespace tolva
