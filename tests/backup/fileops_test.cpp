// The copy and the removal on real trees: what is kept, what is never
// followed, what is skipped, and that depth, loops and odd names do no harm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "backup/fileops.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

struct stat statOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

void setTimes(const std::string& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(FileExists, LinksCountAndAreNeverFolders)
{
    TempDir dir;
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "tofolder").c_str()), 0);
    bool isDirectory = true;
    EXPECT_TRUE(fileExistsAtPath(dir / "dangling", isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fileExistsAtPath(dir / "tofolder", isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fileExistsAtPath(dir.path(), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(fileExistsAtPath(dir / "none"));
    int error = 0;
    EXPECT_FALSE(createDirectoryAtPath(dir.path(), &error));
    EXPECT_EQ(error, EEXIST);
}

TEST(Copy, FileKeepsBytesModeTimesAndAttributes)
{
    TempDir dir;
    const std::string source = dir / "source";
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    test::writeFile(source, bytes);
    ::chmod(source.c_str(), 04751);
    const bool haveXattr = ::setxattr(source.c_str(), "user.tolva", "v1", 2, 0) == 0;
    setTimes(source, 1000000000, 123456789);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().reason;
    EXPECT_EQ(test::readFile(dir / "copy"), bytes);
    const struct stat st = statOf(dir / "copy");
    EXPECT_EQ(st.st_mode & 07777, 04751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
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
    const auto before = test::describeTree(source);

    const CopyResult result = copyPath(source, dir / "copy");
    ASSERT_TRUE(result.ok()) << result.errors.front().path << ": " << result.errors.front().reason;
    EXPECT_EQ(test::describeTree(dir / "copy"), before);
    EXPECT_EQ(statOf(dir / "copy/a").st_mtim.tv_sec, 1200000000);
}

TEST(Copy, LinksAreCopiedAsLinksNeverFollowed)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    test::makeDirs(dir / "outside");
    test::writeFile(dir / "outside/secret", "s");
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
    EXPECT_EQ(test::describeItem(dir / "rootcopy").at("."), "link -> /");
}

TEST(Copy, SpecialFilesAreSkippedAndReportedNotFailed)
{
    TempDir dir;
    const std::string source = dir / "tree";
    test::makeDirs(source);
    test::writeFile(source + "/plain", "p");
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = source + "/sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const CopyResult result = copyPath(source, dir / "copy");
    ::close(sock);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(test::readFile(dir / "copy/plain"), "p");
    EXPECT_FALSE(test::exists(dir / "copy/pipe"));
    EXPECT_FALSE(test::exists(dir / "copy/sock"));
}

TEST(CopyAndRemove, NamesThatAreNotUtf8AreHandledLikeAnyOther)
{
    TempDir dir;
    const std::string odd = "caf\xe9-\xff\xfe";
    test::makeDirs(dir / ("tree/" + odd));
    test::writeFile(dir / ("tree/" + odd + "/" + odd), "bytes");
    ASSERT_TRUE(copyPath(dir / "tree", dir / "copy").ok());
    EXPECT_EQ(test::readFile(dir / ("copy/" + odd + "/" + odd)), "bytes");
    ASSERT_TRUE(removeFileAtPath(dir / ("copy/" + odd)).ok());
    EXPECT_TRUE(test::describeTree(dir / "copy").empty());
}

TEST(Copy, IntoItselfEndsWithAnErrorInsteadOfRunningForever)
{
    TempDir dir;
    test::makeDirs(dir / "tree/sub");
    test::writeFile(dir / "tree/sub/file", "f");
    const CopyResult result = copyPath(dir / "tree", dir / "tree/sub/copy");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(test::readFile(dir / "tree/sub/copy/sub/file"), "f");
}


TEST(CopyAndRemove, TenThousandLevelsDeepWithoutRunningOutOfStackOrDescriptors)
{
    TempDir dir;
    constexpr int kDepth = 10000;
    test::makeDirs(dir / "source");
    ASSERT_TRUE(test::buildDeepTree(dir / "source", kDepth));
    const int fdsBefore = test::openFdCount();

    const CopyResult copy = copyPath(dir / "source", dir / "copy");
    ASSERT_TRUE(copy.ok()) << copy.errors.front().reason;
    EXPECT_EQ(test::measureDeepTree(dir / "copy"), std::make_pair(kDepth, true));

    const RemoveResult removed = removeFileAtPath(dir / "copy");
    EXPECT_TRUE(removed.ok()) << removed.errors.front().reason;
    EXPECT_FALSE(test::exists(dir / "copy"));
    ASSERT_TRUE(removeFileAtPath(dir / "source").ok());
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

    EXPECT_TRUE(removeFileAtPath(dir / "tree").ok());
    EXPECT_FALSE(test::exists(dir / "tree"));
    EXPECT_EQ(test::readFile(dir / "outside/keep"), "k");
    // A listed link goes itself; its target stays.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(removeFileAtPath(dir / "link").ok());
    EXPECT_EQ(test::readFile(dir / "outside/keep"), "k");
}

TEST(Remove, NothingThereIsHarmless)
{
    TempDir dir;
    EXPECT_TRUE(removeFileAtPath(dir / "none").ok());
    EXPECT_TRUE(removeFileAtPath(dir / "no/such/parent").ok());
}

class AsNobody : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::canRunAsNobody())
            GTEST_SKIP() << "needs root to drop to an unprivileged user";
        ::chmod(dir_.path().c_str(), 0755);
    }
    TempDir dir_;
};

TEST_F(AsNobody, CopyGoesOnPastAnUnreadableFileAndSaysWhy)
{
    const std::string source = dir_ / "tree";
    test::makeDirs(source + "/a");
    test::writeFile(source + "/a/readable1", "1");
    test::writeFile(source + "/a/secret", "s");
    test::writeFile(source + "/z", "z");
    test::makeDirs(dir_ / "dest");
    test::chownTree(dir_ / "dest", test::kNobody, test::kNobody);
    ::chmod((source + "/a/secret").c_str(), 0600);  // root's, unreadable to nobody

    const auto report = test::runAsNobody([&] {
        const CopyResult result = copyPath(source, dir_ / "dest/copy");
        Report r;
        for (const Problem& p : result.errors)
            r.add(p.path, Outcome::Failed, p.reason);
        return r;
    });
    ASSERT_TRUE(report);
    ASSERT_EQ(report->items.size(), 1u);
    EXPECT_EQ(report->items[0].path, source + "/a/secret");
    EXPECT_EQ(report->items[0].reason, "Permission denied");
    EXPECT_EQ(test::readFile(dir_ / "dest/copy/a/readable1"), "1");
    EXPECT_EQ(test::readFile(dir_ / "dest/copy/z"), "z");
}

TEST_F(AsNobody, RemovalGoesOnPastWhatItMayNotRemove)
{
    const std::string tree = dir_ / "tree";
    test::makeDirs(tree + "/locked");
    test::makeDirs(tree + "/free/deeper");
    test::writeFile(tree + "/locked/stays", "s");
    test::writeFile(tree + "/free/deeper/goes", "g");
    test::writeFile(tree + "/goes", "g");
    test::chownTree(tree, test::kNobody, test::kNobody);
    test::chownTree(tree + "/locked", 0, 0);  // root's folder: its contents cannot go

    const auto report = test::runAsNobody([&] {
        Report r;
        for (const Problem& p : removeFileAtPath(tree).errors)
            r.add(p.path, Outcome::Failed, p.reason);
        return r;
    });
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->items.empty());
    EXPECT_EQ(report->items[0].path, tree + "/locked/stays");
    EXPECT_EQ(report->items[0].reason, "Permission denied");
    EXPECT_EQ(test::readFile(tree + "/locked/stays"), "s");
    EXPECT_FALSE(test::exists(tree + "/free"));
    EXPECT_FALSE(test::exists(tree + "/goes"));
}

}  // namespace
}  // namespace tolva
