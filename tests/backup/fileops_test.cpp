// The copy and the removal on real trees: what is kept (holes, names of one
// file, pipes and devices among it), what is never followed, what is left
// out, and that depth, loops and odd names do no harm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/backup/copy/copy.h"
#include "core/fs/fileops.h"
#include "core/platform/platform.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

// Access and modification times are set to the same value; AT_SYMLINK_NOFOLLOW makes it set a
// link's own times, not its target's. A failing ASSERT here returns only from this helper.
void setTimes(const std::string& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A bound socket stays in the folder after its descriptor is closed.
void makeSocket(const std::string& path)
{
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled and the path must be shorter than sun_path, so the copied bytes
    // are always followed by a terminating zero.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding makes the socket file in the folder; closing the descriptor afterwards leaves that
    // file in place.
    EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(sock);
}

// Compares two files piece by piece, so a large one is never held whole.
bool sameBytes(const std::string& a, const std::string& b)
{
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    // If either file fails to open, same starts false and the loop never reads.
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        const ssize_t nb = ::read(fb, bb.data(), bb.size());
        // Both reads must return the same count and the same bytes. Example: two 1.5 MiB files
        // read 1 MiB, then 0.5 MiB, then 0 each; the last pass compares nothing, stays true, and
        // breaks. If one file is shorter, the counts differ and same turns false.
        same = na == nb && na >= 0 && std::equal(ba.begin(), ba.begin() + na, bb.begin());
        // A count of zero ends at the end of the file; a negative count has already made same
        // false.
        if (na <= 0)
            break;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

// A link counts as existing even when dangling, and is never reported as a folder, even when it
// points to one.
TEST(FileExists, LinksCountAndAreNeverFolders)
{
    TempDir dir;
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "tofolder").c_str()), 0);
    bool isDirectory = true;
    EXPECT_TRUE(pathExists(dir / "dangling", isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(pathExists(dir / "tofolder", isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(pathExists(dir.path(), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(pathExists(dir / "none"));
    // Making a folder that exists fails with EEXIST, and the message must name the path.
    const Result<void> made = makeDirectory(dir.path());
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().code, EEXIST);
    EXPECT_NE(made.error().message.find(dir.path()), std::string::npos) << made.error().message;
    EXPECT_TRUE(makeDirectory(dir / "new").has_value());
    EXPECT_TRUE(pathExists(dir / "new", isDirectory) && isDirectory);
}

TEST(Copy, FileKeepsBytesModeTimesAndAttributes)
{
    TempDir dir;
    const std::string source = dir / "source";
    // Each byte comes from its own index, i * 7 + 3, so a chunk written at the wrong offset
    // changes the bytes read back.
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    test::writeFile(source, bytes);
    ::chmod(source.c_str(), 04751);
    // Setting a user attribute may fail on the temporary folder's file system; then the attribute
    // check is left out instead of failing.
    const bool haveXattr = ::setxattr(source.c_str(), "user.tolva", "v1", 2, 0) == 0;
    setTimes(source, 1000000000, 123456789);

    const CopyResult result = copyPath(source, dir / "copy");
    // The first error is only read when the assertion fails, so an empty error list is never
    // touched.
    ASSERT_TRUE(result.ok()) << result.errors.front().reason;
    EXPECT_EQ(test::readFile(dir / "copy"), bytes);
    const struct stat st = test::lstatOf(dir / "copy");
    // 04751 includes the set-user-ID bit, which must survive the copy as well as the permission
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 04751u);
    EXPECT_EQ(platform::fileStatOf(st).modified.tv_sec, 1000000000);
    EXPECT_EQ(platform::fileStatOf(st).modified.tv_nsec, 123456789);
    if (haveXattr) {
        char value[8] = {};
        EXPECT_EQ(::getxattr((dir / "copy").c_str(), "user.tolva", value, sizeof value), 2);
        EXPECT_STREQ(value, "v1");
    }
}

TEST(Copy, FolderWithEverythingKeepsModesAndTimes)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source + "/a/b/empty");
    test::writeFile(source + "/top.txt", "top");
    test::writeFile(source + "/a/b/deep.txt", "deep");
    test::writeFile(source + "/a/empty.file", "");
    ::chmod((source + "/a/b").c_str(), 0555);
    setTimes(source + "/a", 1200000000, 5);
    // The tree's description is taken before copying and compared to the copy's afterwards,
    // including a/b at 0555, so that read-only folder must not have kept deep.txt out.
    const auto before = test::describeTree(source);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
    EXPECT_EQ(test::describeTree(dir / "copy"), before);
    // The time of a is checked on its own: entries made inside it after its time was set would
    // change it, so matching means the copy set it last.
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "copy/a")).modified.tv_sec, 1200000000);
}

TEST(Copy, LinksAreCopiedAsLinksNeverFollowed)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    test::makeDirs(dir / "outside");
    test::writeFile(dir / "outside/secret", "s");
    // Six links: to the root, to a folder outside, a pair pointing at each other, one to its own
    // folder and a dangling one; following any of them would copy outside the tree or loop.
    ASSERT_EQ(::symlink("/", (source + "/root").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (source + "/out").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", (source + "/loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", (source + "/loop-b").c_str()), 0);
    ASSERT_EQ(::symlink(".", (source + "/self").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (source + "/dangling").c_str()), 0);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().reason;
    EXPECT_EQ(test::describeTree(dir / "copy"), test::describeTree(source));
    EXPECT_EQ(result.entriesCopied, 7u);  // six links and the folder: nothing followed

    // A listed item that is itself a link is copied as that link.
    ASSERT_TRUE(copyPath(source + "/root", dir / "rootcopy").ok());
    // The "." key of describeItem describes the listed item itself.
    EXPECT_EQ(test::describeItem(dir / "rootcopy").at("."), "link -> /");
}

TEST(Copy, PipesAndSocketsAreMadeAnewWithModeAndTimes)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    test::writeFile(source + "/plain", "p");
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0600), 0);
    ::chmod((source + "/pipe").c_str(), 02666);  // more than the umask lets through
    setTimes(source + "/pipe", 1100000000, 42);
    makeSocket(source + "/sock");
    ::chmod((source + "/sock").c_str(), 0700);
    setTimes(source + "/sock", 1300000000, 7);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
    // Pipes and sockets are made anew, so nothing may land among the skipped items.
    EXPECT_TRUE(result.skipped.empty());
    // Four entries: the folder, plain, pipe and sock.
    EXPECT_EQ(result.entriesCopied, 4u);
    EXPECT_EQ(test::describeTree(dir / "copy"), test::describeTree(source));
    // The set-group-ID bit set on the pipe must be kept even though the umask would strip it at
    // creation.
    EXPECT_EQ(test::describeItem(dir / "copy/pipe").at("."), "fifo 2666");
    EXPECT_EQ(test::describeItem(dir / "copy/sock").at("."), "socket 0700");
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "copy/pipe")).modified.tv_sec, 1100000000);
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "copy/pipe")).modified.tv_nsec, 42);
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "copy/sock")).modified.tv_sec, 1300000000);

    // A pipe listed on its own is made anew too, and never opened: nothing
    // writes to it, so opening it would hang.
    ASSERT_TRUE(copyPath(source + "/pipe", dir / "lone-pipe").ok());
    EXPECT_EQ(test::describeItem(dir / "lone-pipe").at("."), "fifo 2666");
}

TEST(Copy, DevicesAreMadeAnewByRoot)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    // Making a device node needs privilege, so without it the test is skipped rather than failed.
    if (::mknod((source + "/null").c_str(), S_IFCHR | 0620, makedev(1, 3)) != 0)
        GTEST_SKIP() << "needs root (with CAP_MKNOD) to make a device node";
    ::chmod((source + "/null").c_str(), 0620);
    setTimes(source + "/null", 1200000000, 0);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().reason;
    EXPECT_TRUE(result.skipped.empty());
    // The device is made anew with its mode and its major and minor numbers, in that order after
    // the mode.
    EXPECT_EQ(test::describeItem(dir / "copy/null").at("."), "chardev 0620 1,3");
    EXPECT_EQ(platform::fileStatOf(test::lstatOf(dir / "copy/null")).modified.tv_sec, 1200000000);
}

TEST(Copy, SparseFilesKeepTheirHoles)
{
    constexpr off_t kMiB = 1 << 20;
    struct Case {
        const char* name;
        off_t size;
        std::vector<std::pair<off_t, off_t>> data;  // offset, length
    };
    // Each case lists its size and the segments written into it; everything else is a hole,
    // including the trailing one left by ftruncate.
    const std::vector<Case> cases = {
        {"middle-then-trailing-hole", 64 * kMiB, {{32 * kMiB, 4096}}},
        {"data-at-both-ends", 64 * kMiB, {{0, 4096}, {64 * kMiB - 4096, 4096}}},
        {"segments-of-odd-length", 48 * kMiB, {{5000, 70000}, {20 * kMiB + 1, 300000}, {40 * kMiB - 3, 3}}},
        {"nothing-but-a-hole", 64 * kMiB, {}},
    };
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    for (const Case& c : cases) {
        const int fd = ::open((source + "/" + c.name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, length] : c.data) {
            std::string bytes(static_cast<std::size_t>(length), '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(offset + static_cast<off_t>(i) * 13 + 1);
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), length);
        }
        // Growing the file to its size after the writes leaves the tail a hole instead of written
        // zeros.
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
    }
    // If the first case takes a full 64 MiB of 512-byte blocks, holes are not kept here, so
    // nothing could be checked.
    if (test::lstatOf(source + "/" + cases[0].name).st_blocks * 512 >= cases[0].size)
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const struct stat from = test::lstatOf(source + "/" + c.name);
        const struct stat to = test::lstatOf(dir / "copy/" + c.name);
        EXPECT_EQ(to.st_size, c.size);
        EXPECT_EQ(to.st_mode & 07777, 0640u);
        // 128 blocks of 512 bytes give 64 KiB of slack for allocation that rounds up; a copy with
        // its holes written out would be megabytes larger.
        EXPECT_LE(to.st_blocks, from.st_blocks + 128) << "holes were filled in";
        EXPECT_TRUE(sameBytes(source + "/" + c.name, dir / "copy/" + c.name));
    }
}

TEST(Copy, NamesOfOneFileInsideTheItemStayNamesOfOneFile)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source + "/sub");
    test::makeDirs(dir / "outside");
    test::writeFile(source + "/a", "shared");
    ::chmod((source + "/a").c_str(), 0604);
    ASSERT_EQ(::link((source + "/a").c_str(), (source + "/b").c_str()), 0);
    ASSERT_EQ(::link((source + "/a").c_str(), (source + "/sub/c").c_str()), 0);
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::link((source + "/pipe").c_str(), (source + "/sub/pipe2").c_str()), 0);
    ASSERT_EQ(::symlink("a", (source + "/ln").c_str()), 0);
    // With flags 0, linkat makes a second name for the link itself, not for the file it points to.
    ASSERT_EQ(::linkat(AT_FDCWD, (source + "/ln").c_str(), AT_FDCWD, (source + "/sub/ln2").c_str(), 0), 0);
    // Its other name is outside what is copied.
    test::writeFile(source + "/lone", "lone");
    ASSERT_EQ(::link((source + "/lone").c_str(), (dir / "outside/other").c_str()), 0);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
    // Ten entries: the folder, sub, a, b, sub/c, pipe, sub/pipe2, ln, sub/ln2 and lone; names of
    // one file still each count.
    EXPECT_EQ(result.entriesCopied, 10u);
    EXPECT_EQ(test::describeTree(dir / "copy"), test::describeTree(source));

    const std::vector<std::vector<std::string>> groups = {{"a", "b", "sub/c"},
                                                          {"pipe", "sub/pipe2"},
                                                          {"ln", "sub/ln2"},
                                                          {"lone"}};
    for (const auto& names : groups) {
        SCOPED_TRACE(names.front());
        const struct stat first = test::lstatOf(dir / "copy/" + names.front());
        // The copy's file is new, not another name for the source's file.
        EXPECT_NE(first.st_ino, test::lstatOf(source + "/" + names.front()).st_ino);
        // The copy's link count equals the group's size, so lone has one name in the copy although
        // its source has a second outside the tree.
        EXPECT_EQ(first.st_nlink, names.size());
        for (const std::string& name : names)
            EXPECT_EQ(test::lstatOf(dir / "copy/" + name).st_ino, first.st_ino) << name;
    }
}

TEST(Copy, NamesTooDeepToLinkGetCopiesOfTheirOwn)
{
    TempDir dir;
    constexpr int kDepth = 2100;  // "d/" each: the path from the copy's root passes PATH_MAX
    test::makeDirs(dir / "source");
    ASSERT_TRUE(test::buildDeepTree(dir / "source", kDepth));
    // The walk down goes one openat at a time from the folder above, since the whole path is too
    // long for a single open.
    int fd = ::open((dir / "source").c_str(), O_RDONLY | O_DIRECTORY);
    for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    // The second name sits beside bottom at the deepest level, where its path from the copy's root
    // passes PATH_MAX.
    const bool linked = ::linkat(fd, "bottom", fd, "again", 0) == 0;
    ::close(fd);
    ASSERT_TRUE(linked);

    const CopyResult result = copyPath(dir / "source", dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().reason;
    fd = ::open((dir / "copy").c_str(), O_RDONLY | O_DIRECTORY);
    int depth = 0;
    // The same one-level-at-a-time walk counts the copy's depth and ends holding the deepest
    // folder open.
    for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    ASSERT_EQ(depth, kDepth);
    struct stat bottom {
    }, again{};
    EXPECT_EQ(::fstatat(fd, "bottom", &bottom, 0), 0);
    EXPECT_EQ(::fstatat(fd, "again", &again, 0), 0);
    char bytes[8] = {};
    const int file = ::openat(fd, "again", O_RDONLY);
    EXPECT_EQ(::read(file, bytes, sizeof bytes), 3);
    ::close(file);
    ::close(fd);
    EXPECT_STREQ(bytes, "end");
    // Two plain files have one name each, a sum of 2; had the names stayed linked, each would
    // count 2 and the sum would be 4.
    EXPECT_EQ(bottom.st_nlink + again.st_nlink, 2u) << "two plain files";
    // Too deep for the temporary folder's own clean-up.
    EXPECT_TRUE(removeTree(dir / "copy").ok());
    // The source is as deep as the copy, so it needs the same removal.
    EXPECT_TRUE(removeTree(dir / "source").ok());
}

TEST(CopyAndRemove, NamesThatAreNotUtf8AreHandledLikeAnyOther)
{
    TempDir dir;
    // The name's bytes are not valid UTF-8; they must pass through copying and removal unchanged.
    const std::string odd = "caf\xe9-\xff\xfe";
    test::makeDirs(dir / ("tree/" + odd));
    test::writeFile(dir / ("tree/" + odd + "/" + odd), "bytes");
    ASSERT_TRUE(copyPath(dir / "tree", dir / "copy").ok());
    EXPECT_EQ(test::readFile(dir / ("copy/" + odd + "/" + odd)), "bytes");
    ASSERT_TRUE(removeTree(dir / ("copy/" + odd)).ok());
    EXPECT_TRUE(test::describeTree(dir / "copy").empty());
}

TEST(Copy, IntoItselfEndsWithAnErrorInsteadOfRunningForever)
{
    TempDir dir;
    test::makeDirs(dir / "tree/sub");
    test::writeFile(dir / "tree/sub/file", "f");
    // The destination lies inside the source, so the copy would keep finding its own new folders.
    const CopyResult result = copyPath(dir / "tree", dir / "tree/sub/copy");
    EXPECT_FALSE(result.ok());
    // The copy still made progress before stopping: the file inside sub was copied into the
    // destination.
    EXPECT_EQ(test::readFile(dir / "tree/sub/copy/sub/file"), "f");
}

TEST(CopyAndRemove, TenThousandLevelsDeepWithoutRunningOutOfStackOrDescriptors)
{
    TempDir dir;
    constexpr int kDepth = 10000;
    test::makeDirs(dir / "source");
    ASSERT_TRUE(test::buildDeepTree(dir / "source", kDepth));
    // The count of open descriptors is taken before the copy and must be the same after both
    // removals.
    const int fdsBefore = test::openFdCount();

    const CopyResult copy = copyPath(dir / "source", dir / "copy");
    ASSERT_TRUE(copy.ok()) << copy.errors.front().reason;
    // The copy must reach the full depth, and the flag returned with it must be true.
    EXPECT_EQ(test::measureDeepTree(dir / "copy"), std::make_pair(kDepth, true));

    const RemoveResult removed = removeTree(dir / "copy");
    EXPECT_TRUE(removed.ok()) << removed.errors.front().reason;
    EXPECT_FALSE(test::exists(dir / "copy"));
    ASSERT_TRUE(removeTree(dir / "source").ok());
    EXPECT_EQ(test::openFdCount(), fdsBefore) << "descriptors leaked";
}

TEST(Remove, LinksInsideAreRemovedNotFollowed)
{
    TempDir dir;
    test::makeDirs(dir / "tree/sub");
    test::makeDirs(dir / "outside");
    test::writeFile(dir / "outside/keep", "k");
    test::writeFile(dir / "tree/sub/file", "f");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "tree/out").c_str()), 0);
    ASSERT_EQ(::symlink("/", (dir / "tree/sub/root").c_str()), 0);
    ::chmod((dir / "tree/sub").c_str(), 0500);  // root may still remove; owner-only modes are no obstacle

    // Removing the tree removes the links inside it and not what they point to, so the file
    // outside stays; as root, sub's 0500 does not stop it.
    EXPECT_TRUE(removeTree(dir / "tree").ok());
    EXPECT_FALSE(test::exists(dir / "tree"));
    EXPECT_EQ(test::readFile(dir / "outside/keep"), "k");
    // A listed link goes itself; its target stays.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(removeTree(dir / "link").ok());
    EXPECT_EQ(test::readFile(dir / "outside/keep"), "k");
}

TEST(Remove, NothingThereIsHarmless)
{
    TempDir dir;
    // A missing item, or one under a missing parent, counts as already removed and is no error.
    EXPECT_TRUE(removeTree(dir / "none").ok());
    EXPECT_TRUE(removeTree(dir / "no/such/parent").ok());
}

}  // namespace
}  // namespace tolva
