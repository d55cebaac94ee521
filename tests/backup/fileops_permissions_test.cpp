// The copy and the removal run by an unprivileged user: what it may not
// read, make or remove is left with the reason, and the rest goes through.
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

// A copy's problems as report lines, so they can cross back from the child
// process the copy ran in.
Report reportOf(const CopyResult& result)
{
    Report report;
    // Errors become Failed lines and skips become SkippedSpecial lines, so a test can tell a read
    // that failed from an item left out by its outcome alone; errors are always added first.
    for (const Problem& p : result.errors)
        report.add(p.path, Outcome::Failed, p.reason);
    for (const Problem& p : result.skipped)
        report.add(p.path, Outcome::SkippedSpecial, p.reason);
    return report;
}

// Each test runs the copy or removal in a child process as the unprivileged user, and the report
// is the only thing that comes back from that child.
class AsNobody : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When dropping is possible, the temporary folder is then opened to 0755 so the
        // unprivileged user can reach the trees made under it.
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
    // The destination is handed to the unprivileged user so the copy can make its folder there;
    // only the source stays root's.
    test::chownTree(dir_ / "dest", test::kNobody, test::kNobody);
    ::chmod((source + "/a/secret").c_str(), 0600);  // root's, unreadable to nobody

    // The child's report comes back as something that can be empty, so the next line first checks
    // that one arrived at all.
    const auto report = test::runAsNobody([&] { return reportOf(copyPath(source, dir_ / "dest/copy")); });
    ASSERT_TRUE(report);
    // Exactly one item: the secret file's failure; a/readable1 beside it and z after it are both
    // checked as copied, so the copy went on past the failure.
    ASSERT_EQ(report->items.size(), 1u);
    EXPECT_EQ(report->items[0].path, source + "/a/secret");
    EXPECT_EQ(report->items[0].reason, "Permission denied");
    EXPECT_EQ(test::readFile(dir_ / "dest/copy/a/readable1"), "1");
    EXPECT_EQ(test::readFile(dir_ / "dest/copy/z"), "z");
}

TEST_F(AsNobody, ADeviceIsLeftOutWithTheReasonTheRestIsCopied)
{
    const std::string source = dir_ / "tree";
    test::makeDirs(source);
    // Making the node needs privilege, so failure here skips the test rather than failing it.
    if (::mknod((source + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "needs root (with CAP_MKNOD) to make the device node to copy";
    ASSERT_EQ(::mkfifo((source + "/pipe").c_str(), 0644), 0);
    test::writeFile(source + "/plain", "p");
    ::chmod(source.c_str(), 0755);
    test::makeDirs(dir_ / "dest");
    test::chownTree(dir_ / "dest", test::kNobody, test::kNobody);

    const auto report = test::runAsNobody([&] { return reportOf(copyPath(source, dir_ / "dest/copy")); });
    ASSERT_TRUE(report);
    // Only the device is reported: the pipe and the plain file can be made by an unprivileged user
    // and must not show up as skipped.
    ASSERT_EQ(report->items.size(), 1u);
    EXPECT_EQ(report->items[0].path, source + "/null");
    EXPECT_EQ(report->items[0].outcome, Outcome::SkippedSpecial);
    EXPECT_EQ(report->items[0].reason, "a device can only be recreated by root; not copied");
    EXPECT_FALSE(test::exists(dir_ / "dest/copy/null"));
    // The pipe is made anew with its mode, 0644, kept.
    EXPECT_EQ(test::describeItem(dir_ / "dest/copy/pipe").at("."), "fifo 0644");
    EXPECT_EQ(test::readFile(dir_ / "dest/copy/plain"), "p");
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
    // The folder and its file become root's, so the unprivileged user cannot unlink the file
    // inside it.
    test::chownTree(tree + "/locked", 0, 0);  // root's folder: its contents cannot go

    const auto report = test::runAsNobody([&] {
        Report r;
        // Only errors are collected here; a removal has no skipped list to report.
        for (const Problem& p : removeTree(tree).errors)
            r.add(p.path, Outcome::Failed, p.reason);
        return r;
    });
    ASSERT_TRUE(report);
    // More failures may follow, such as the folders that could not be emptied, so only the first
    // line is checked.
    ASSERT_FALSE(report->items.empty());
    EXPECT_EQ(report->items[0].path, tree + "/locked/stays");
    EXPECT_EQ(report->items[0].reason, "Permission denied");
    EXPECT_EQ(test::readFile(tree + "/locked/stays"), "s");
    // The whole free branch went, deeper level and its file included, even though a sibling branch
    // failed.
    EXPECT_FALSE(test::exists(tree + "/free"));
    EXPECT_FALSE(test::exists(tree + "/goes"));
}

}  // namespace
}  // namespace tolva
