// The calls that differ between systems, on real files: what each one
// answers here must be what the engine relies on everywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fs/copy_data.h"
#include "core/platform/platform.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

// Ours from a stat result and ours read by name tell the same, the times
// to the nanosecond, and a link is never followed.
TEST(Platform, FileStatTellsWhatTheSystemKeeps)
{
    TempDir dir;
    test::writeFile(dir / "file", "four");
    // The link's target is the relative name "file", and the loop below reads "link" as well, so
    // any field that a followed link would change (inode, mode, size) fails the comparison against
    // the link's own entry.
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    // The access time gets {1100000000 s, 7 ns} and the modification time {1200000000 s, 123456789
    // ns}. The two differ in every part, so a swapped pair or a dropped nanosecond field shows in
    // the checks after the loop.
    const timespec times[2] = {{1100000000, 7}, {1200000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "file").c_str(), times, 0), 0);
    // Every statAt call below resolves its name against this one open folder descriptor, not
    // against a full path.
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const char* name : {"file", "link"}) {
        // Each name's reference values come from test::lstatOf on the same path. Both ways of
        // building a FileStat are held to them.
        const struct stat system = test::lstatOf(dir / name);
        platform::FileStat byName;
        ASSERT_EQ(platform::statAt(fd, name, byName), 0) << name << ": " << std::strerror(errno);
        // The converted struct and the by-name answer go through the same checks, so a field that
        // one path fills and the other leaves empty fails here.
        for (const platform::FileStat& st : {platform::fileStatOf(system), byName}) {
            EXPECT_EQ(st.device, system.st_dev) << name;
            EXPECT_EQ(st.inode, system.st_ino) << name;
            EXPECT_EQ(st.mode, system.st_mode) << name;
            EXPECT_EQ(st.links, system.st_nlink) << name;
            EXPECT_EQ(st.size, system.st_size) << name;
            EXPECT_EQ(st.uid, system.st_uid) << name;
            EXPECT_EQ(st.blocks, system.st_blocks) << name;
        }
        const platform::FileStat fromSystem = platform::fileStatOf(system);
        // The change time is compared between the two FileStat values as whole nanoseconds, so
        // seconds and nanoseconds must both agree.
        EXPECT_EQ(platform::nanosecondsOf(byName.changed), platform::nanosecondsOf(fromSystem.changed)) << name;
        // Made just now, where the file system keeps that.
        if (byName.made) {
            // made is optional; when present it must lie within 60 s of the change time. That is
            // 60'000'000'000 ns, which is past the int range, so the bound is built as int64.
            EXPECT_LE(std::abs(platform::nanosecondsOf(*byName.made) - platform::nanosecondsOf(byName.changed)),
                      std::int64_t(60) * 1'000'000'000)
                << name;
        }
    }
    // A fresh read of "file" checks that the times set above come back unchanged. Modified as one
    // count is 1200000000 × 10^9 + 123456789 = 1'200'000'000'123'456'789 ns, which fits in int64.
    platform::FileStat st;
    ASSERT_EQ(platform::statAt(fd, "file", st), 0);
    EXPECT_EQ(st.accessed.tv_sec, 1100000000);
    EXPECT_EQ(st.accessed.tv_nsec, 7);
    EXPECT_EQ(platform::nanosecondsOf(st.modified), 1'200'000'000'123'456'789);
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "file")).modified.tv_nsec, 123456789);
    // statAt reports failure the way a system call does, as -1 with errno set.
    EXPECT_EQ(platform::statAt(fd, "never-there", st), -1);
    EXPECT_EQ(errno, ENOENT);
    ::close(fd);
}

// A clone is a new file of its own holding the source's bytes; where the
// file system cannot make one, nothing is left under the name, so that the
// caller can make the file itself there.
TEST(Platform, CloneFileAtMakesANewFileOrLeavesNothing)
{
    TempDir dir;
    test::writeFile(dir / "source", "the bytes");
    test::writeFile(dir / "taken", "kept");
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int source = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(source, 0);

    // An existing name is an error and not a target to overwrite: the call fails with EEXIST and
    // "taken" keeps its bytes.
    EXPECT_EQ(platform::cloneFileAt(source, folder, "taken", 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::readFile(dir / "taken"), "kept");

    const int clone = platform::cloneFileAt(source, folder, "clone", 0640);
    // errno is saved at once, because the EXPECT macros and later calls may change it before it is
    // read.
    const int error = errno;
    if (clone < 0) {
        // Only a not-supported error is an allowed failure, and even then the name must be absent,
        // so the caller can create the file there itself.
        EXPECT_TRUE(isNotSupported(error)) << std::strerror(error);
        EXPECT_NE(::access((dir / "clone").c_str(), F_OK), 0) << "a failed clone left its name";
    } else {
        EXPECT_EQ(test::readFile(dir / "clone"), "the bytes");
        // No permission bit outside 0640 may be set. A clone carrying a world-read bit would leave
        // 0004 and fail, while a umask may only clear bits.
        EXPECT_EQ(test::lstatOf(dir / "clone").st_mode & 07777 & ~0640u, 0u);  // mode at most
        // A hard link would pass the byte check above, but it shares the source's inode.
        EXPECT_NE(test::lstatOf(dir / "clone").st_ino, test::lstatOf(dir / "source").st_ino);
        ::close(clone);
    }
    ::close(source);
    ::close(folder);
}

TEST(Platform, UmaskIsReadWithoutChangingIt)
{
    // A umask can be read only by setting it, so 027 is set here and the old mask kept in before.
    // The second umask call returns the mask it replaces, which proves currentUmask left 027 in
    // place.
    const mode_t before = ::umask(027);
    EXPECT_EQ(platform::currentUmask(), 027u);
    EXPECT_EQ(::umask(before), 027u);  // still what was set
}

TEST(Platform, LocalSocketPairIsConnectedCloseOnExecAndNonBlocking)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(platform::localSocketPair(ends), 0) << std::strerror(errno);
    for (int end : ends) {
        EXPECT_TRUE(::fcntl(end, F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(::fcntl(end, F_GETFL) & O_NONBLOCK);
    }
    char byte = 0;
    // On a non-blocking end an empty read returns -1 at once; a blocking end would hang the test
    // here.
    EXPECT_EQ(::read(ends[0], &byte, 1), -1);  // nothing sent yet: no wait
    EXPECT_EQ(errno, EAGAIN);
    // A byte written at one end arrives at the other, which shows the two ends are connected to
    // each other.
    ASSERT_EQ(::write(ends[1], "q", 1), 1);
    EXPECT_EQ(::read(ends[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'q');
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(Platform, ExchangeNamesSwapsAFileAndAFolderInOneStep)
{
    TempDir dir;
    test::writeFile(dir / "file", "content");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The result and errno are kept before the second call overwrites errno.
    const int result = platform::exchangeNames(fd, "file", "folder");
    const int error = errno;
    // This check runs before the possible skip, so a missing name must give ENOENT even where
    // exchange itself is unsupported.
    EXPECT_EQ(platform::exchangeNames(fd, "file", "never-there"), -1);
    EXPECT_EQ(errno, ENOENT);
    ::close(fd);
    // Only these four errno values mean the file system lacks the feature; any other failure
    // reaches ASSERT_EQ and fails the test.
    if (result != 0 && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP))
        GTEST_SKIP() << "this file system cannot exchange two names";
    ASSERT_EQ(result, 0) << std::strerror(error);
    EXPECT_TRUE(S_ISDIR(test::lstatOf(dir / "file").st_mode));
    EXPECT_EQ(test::readFile(dir / "folder"), "content");
}

TEST(Platform, EntryFactsTellFolderDeviceAndAbsence)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("folder", (dir / "link").c_str()), 0);
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // This is passed as the device of the folder holding each entry; every entry below lies on
    // that same device.
    const dev_t device = test::lstatOf(dir.path()).st_dev;

    struct Case {
        const char* name;
        bool isDirectory;
    };
    // "" is the open folder itself; a link is never followed.
    for (const Case& c : {Case{"", true}, Case{"file", false}, Case{"folder", true}, Case{"link", false}}) {
        const Result<platform::EntryFacts> facts = platform::entryFactsAt(fd, c.name, device);
        ASSERT_TRUE(facts.has_value()) << c.name << ": " << facts.error().message;
        EXPECT_EQ(facts->isDirectory, c.isDirectory) << c.name;
        EXPECT_EQ(facts->device, device) << c.name;
        EXPECT_FALSE(facts->mountRoot) << c.name;
        EXPECT_FALSE(facts->immutable || facts->appendOnly) << c.name;
    }
    // Another device for the folder holding it means a mount point.
    const Result<platform::EntryFacts> other = platform::entryFactsAt(fd, "folder", device + 1);
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->mountRoot);

    const Result<platform::EntryFacts> missing = platform::entryFactsAt(fd, "never-there", device);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    // The error message must name the entry, so a report can tell which path failed.
    EXPECT_NE(missing.error().message.find("never-there"), std::string::npos) << missing.error().message;
    ::close(fd);
}

}  // namespace
}  // namespace tolva
