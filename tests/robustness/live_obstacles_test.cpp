// What a swap could not take back, on real mounts and file flags (root only):
// another file system mounted inside a listed folder, and immutable or
// append-only files in it. A restore refuses such an item untouched, a delete
// never reaches into a mount, and nothing left over holds up later work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "core/backup/engine.h"
#include "core/backup/journal/journal.h"
#include "backup/support/helpers.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

const ItemReport* reportOf(const Report& report, const std::string& path)
{
    for (const ItemReport& item : report.items)
        if (item.path == path)
            return &item;
    ADD_FAILURE() << "no report for " << path;
    return nullptr;
}

// Sets or clears an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL), as chattr does.
bool setFlag(const std::string& path, int flag, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

class LiveObstacles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount file systems and set file flags";
        test::makeDirs(install());
        test::makeDirs(folder() + "/sub");
        test::writeFile(folder() + "/a.conf", "a v1");
        test::writeFile(folder() + "/sub/b.conf", "b v1");
        test::writeFile(other(), "other v1");
    }
    void TearDown() override
    {
        for (const std::string& path : flagged_)
            setFlag(path, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    }

    std::string install() const { return dir_ / "install"; }
    std::string home() const { return dir_ / "home/u"; }
    std::string folder() const { return home() + "/.config/app"; }
    std::string other() const { return home() + "/.config/other.conf"; }
    SlotContext slot(std::vector<std::string> items, std::string key = "03-/Applications/Safari.app") const
    {
        return SlotContext{install(), std::move(key), std::move(items), home()};
    }
    // Another slot's save and restore: nothing from this slot's trouble shows.
    void expectOtherSlotsUnaffected()
    {
        const SlotContext mail = slot({other()}, "04-/Applications/Mail.app");
        const Report save = saveSlot(mail);
        EXPECT_TRUE(save.allSucceeded() && save.cleanup.empty());
        const Report restore = restoreSlot(mail);
        EXPECT_TRUE(restore.allSucceeded() && restore.cleanup.empty());
    }
    bool flag(const std::string& path, int which)
    {
        if (!setFlag(path, which, true))
            return false;
        flagged_.push_back(path);
        return true;
    }

    test::TempDir dir_;
    test::Mount mount_;  // declared after dir_: undone before it is removed
    std::vector<std::string> flagged_;
};

#define MOUNT_OR_SKIP(call)                                                              \
    do {                                                                                 \
        if (!(call))                                                                     \
            GTEST_SKIP() << "this machine does not allow the mount: " << mount_.error(); \
    } while (0)

struct MountCase {
    const char* name;
    bool bind;             // a bind mount of the same file system, else a tmpfs
    bool onTheItemItself;  // mounted at the listed folder, else inside it
};
void PrintTo(const MountCase& each, std::ostream* out)
{
    *out << each.name;
}

class MountInside : public LiveObstacles, public ::testing::WithParamInterface<MountCase> {
protected:
    // Mounts per the case; the mount then holds "m1". Returns where.
    std::string mountPerCase()
    {
        const std::string at = GetParam().onTheItemItself ? folder() : folder() + "/sub/mnt";
        test::makeDirs(at);
        if (GetParam().bind) {
            test::makeDirs(dir_ / "elsewhere");
            if (!mount_.bind(dir_ / "elsewhere", at))
                return {};
        } else if (!mount_.tmpfs(at, "1m")) {
            return {};
        }
        test::writeFile(at + "/m1", "m1");
        return at;
    }
};

TEST_P(MountInside, RestoreRefusesTheItemAndLeavesItAndTheMountUntouched)
{
    const std::string at = mountPerCase();
    MOUNT_OR_SKIP(!at.empty());
    ASSERT_TRUE(saveSlot(slot({folder(), other()})).allSucceeded());
    test::writeFile(at + "/m2", "written after the save");
    test::writeFile(folder() + "/a.conf", "a v2");
    test::writeFile(other(), "other v2");
    const auto before = test::describeItem(folder());

    const Report report = restoreSlot(slot({folder(), other()}));
    const ItemReport* item = reportOf(report, folder());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->outcome, Outcome::Refused);
    EXPECT_NE(item->reason.find("mounted at " + at), std::string::npos) << item->reason;
    EXPECT_EQ(test::describeItem(folder()), before);
    EXPECT_EQ(test::readFile(at + "/m2"), "written after the save");
    EXPECT_EQ(test::readFile(other()), "other v1");  // the other item is restored
    EXPECT_TRUE(test::temporaryNamesUnder(home()).empty());
    expectOtherSlotsUnaffected();
}

TEST_P(MountInside, DeleteRemovesWhatIsOnTheItemsOwnFileSystemAndNamesTheMountLeft)
{
    const std::string at = mountPerCase();
    MOUNT_OR_SKIP(!at.empty());
    const Report report = deleteSlot(slot({folder()}));
    const ItemReport* item = reportOf(report, folder());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->outcome, Outcome::Failed);
    EXPECT_NE(item->reason.find(at + ": another file system is mounted here"), std::string::npos) << item->reason;
    EXPECT_EQ(test::readFile(at + "/m1"), "m1");
    EXPECT_FALSE(test::exists(folder() + "/a.conf"));
    if (!GetParam().onTheItemItself) {
        EXPECT_FALSE(test::exists(folder() + "/sub/b.conf"));
    }
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountInside,
                         ::testing::Values(MountCase{"BindMountInside", true, false},
                                           MountCase{"TmpfsInside", false, false},
                                           MountCase{"BindMountOnTheItem", true, true}),
                         [](const auto& each) { return std::string(each.param.name); });

struct FlagCase {
    const char* name;
    int flag;
    const char* words;
};
void PrintTo(const FlagCase& each, std::ostream* out)
{
    *out << each.name;
}

class FlaggedFile : public LiveObstacles, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlaggedFile, RestoreRefusesTheItemUntouchedAndOtherSlotsGoOn)
{
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    const std::string locked = folder() + "/sub/b.conf";
    test::writeFile(folder() + "/a.conf", "a v2");
    if (!flag(locked, GetParam().flag))
        GTEST_SKIP() << "this file system does not take the flag: " << std::strerror(errno);
    const auto before = test::describeItem(folder());

    const Report report = restoreSlot(slot({folder()}));
    const ItemReport* item = reportOf(report, folder());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->outcome, Outcome::Refused);
    EXPECT_NE(item->reason.find(locked + " is marked " + GetParam().words), std::string::npos) << item->reason;
    EXPECT_EQ(test::describeItem(folder()), before);
    EXPECT_TRUE(test::temporaryNamesUnder(dir_.path()).empty());
    expectOtherSlotsUnaffected();

    // Delete removes all else and says which file stayed and why.
    const Report removal = deleteSlot(slot({folder()}));
    ASSERT_TRUE(reportOf(removal, folder()));
    EXPECT_NE(reportOf(removal, folder())->reason.find(GetParam().words), std::string::npos)
        << reportOf(removal, folder())->reason;
    EXPECT_FALSE(test::exists(folder() + "/a.conf"));
    EXPECT_TRUE(test::exists(locked));
}

INSTANTIATE_TEST_SUITE_P(Flags, FlaggedFile,
                         ::testing::Values(FlagCase{"Immutable", FS_IMMUTABLE_FL, "immutable"},
                                           FlagCase{"AppendOnly", FS_APPEND_FL, "append-only"}),
                         [](const auto& each) { return std::string(each.param.name); });

// A restore killed after its swap left the previous version under its
// temporary name, and a file in it has since been made immutable: recovery
// cannot remove it. It is reported once under a name of its own; no later
// operation of any slot meets it again.
TEST_F(LiveObstacles, LeftoverThatCannotBeRemovedIsReportedOnceAndHoldsUpNothing)
{
    const std::string leftover = home() + "/.config/.tolva-tmp-new-00000000000000ff-app";
    test::makeDirs(leftover);
    test::writeFile(leftover + "/stuck", "s");
    if (!flag(leftover + "/stuck", FS_IMMUTABLE_FL))
        GTEST_SKIP() << "this file system does not take the flag: " << std::strerror(errno);
    test::makeDirs(install() + "/SavedPrefs");
    Journal journal(install() + "/SavedPrefs");
    ASSERT_TRUE(journal.add({folder(), leftover, home() + "/.config/.tolva-tmp-old-00000000000000ff-app"}).has_value());

    const Report first = saveSlot(slot({folder()}));
    EXPECT_TRUE(first.items.size() == 1 && first.items[0].outcome == Outcome::Copied);
    ASSERT_EQ(first.cleanup.size(), 1u);
    EXPECT_NE(first.cleanup[0].find(folder() + ".tolva-leftover"), std::string::npos) << first.cleanup[0];
    flagged_.push_back(folder() + ".tolva-leftover/stuck");
    expectOtherSlotsUnaffected();
    const Report again = restoreSlot(slot({folder()}));
    EXPECT_TRUE(again.allSucceeded() && again.cleanup.empty());
}

}  // namespace
}  // namespace tolva
