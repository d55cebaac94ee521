// A save on a file system whose files can share blocks (XFS with reflink,
// root only): the copies share their sources' blocks, the save is reported
// before any of them is read, its record is finished after the report from
// the copies (called intact only then), and it still tells a copy damaged
// later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <string>

#include "core/backup/engine.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/later_check.h"
#include "core/backup/verify.h"
#include "core/platform/platform.h"
#include "backup/support/helpers.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// Whether the file's first extent is shared with another file.
bool sharesBlocks(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The request and room for one extent after it, as the call wants them.
    alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1;
    ::close(fd);
    return mapped && (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
}

TEST(ReflinkSave, CopiesShareBlocksAndTheRecordStillTellsADamagedCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a file system image";
    if (std::system("command -v mkfs.xfs >/dev/null 2>&1 || test -x /usr/sbin/mkfs.xfs || test -x /sbin/mkfs.xfs") != 0)
        GTEST_SKIP() << "mkfs.xfs is not installed (Debian package xfsprogs)";
    test::TempDir dir;
    const std::string image = dir / "xfs.img";
    const std::string root = dir / "xfs";
    test::makeDirs(root);
    // XFS wants 300 MB at least; the image is sparse, so it takes little.
    const std::string make = "truncate -s 320M '" + image
                             + "' && PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.xfs -q -f -m reflink=1 '" + image
                             + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "making the XFS image";
    test::Mount mount;
    if (!mount.loopImage(image, root))
        GTEST_SKIP() << "this machine does not allow the loop mount: " << mount.error();

    const std::string home = root + "/home";
    const std::string item = home + "/.config/app";
    for (int i = 0; i < 120; ++i) {
        test::makeDirs(item + "/s" + std::to_string(i % 6));
        test::writeFile(item + "/s" + std::to_string(i % 6) + "/f" + std::to_string(i),
                        std::string(5000 + 37 * i, static_cast<char>('a' + i % 26)));
    }
    test::writeFile(item + "/fresh", "written just before the save");
    const std::string install = root + "/install";
    test::makeDirs(install);
    SlotContext slot{install, "01-/opt/App.app", {item}, home};
    // The check after the report waits behind this until the save is looked at.
    std::promise<void> release;
    slot.progress = [held = release.get_future().share()](std::size_t, std::size_t, const std::string&) {
        backgroundCleanup().post([held] {
            held.wait();
            return std::vector<std::string>();
        });
    };
    const Report saved = saveSlot(slot);
    ASSERT_TRUE(saved.allSucceeded());
    const std::string copy = slotBackupFolderPath(slot) + item;
    ASSERT_TRUE(sharesBlocks(copy + "/s1/f7")) << "the copy was not made by reflink";
    EXPECT_TRUE(recordBeingChecked(slotBackupFolderPath(slot)));
    const VerifyReport beingChecked = verifyBackups(install);
    EXPECT_FALSE(beingChecked.allIntact());
    ASSERT_EQ(beingChecked.slotChecks.size(), 1u);
    EXPECT_EQ(beingChecked.slotChecks[0].saves.at(0).beingChecked.size(), 121u);
    release.set_value();
    EXPECT_EQ(backgroundCleanup().wait(), std::vector<std::string>());
    EXPECT_FALSE(recordBeingChecked(slotBackupFolderPath(slot)));
    EXPECT_TRUE(verifyBackups(install).allIntact());

    // Damaged in place, with its size and time kept: only the hash tells.
    const struct stat before = test::lstatOf(copy + "/s1/f7");
    test::writeFile(copy + "/s1/f7", std::string(static_cast<std::size_t>(before.st_size), '!'));
    const timespec times[2] = {platform::fileStatOf(before).accessed, platform::fileStatOf(before).modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, (copy + "/s1/f7").c_str(), times, 0), 0);
    const std::optional<std::string> damage = damageOf(slotBackupFolderPath(slot), item);
    ASSERT_TRUE(damage.has_value());
    EXPECT_NE(damage->find("content differs"), std::string::npos) << *damage;
    EXPECT_EQ(test::readFile(item + "/s1/f7"), std::string(5000 + 37 * 7, 'h')) << "the source is untouched";
}

}  // namespace
}  // namespace tolva
