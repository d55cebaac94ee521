// The unified diff of a changed file, run through the system's diff on real
// files: text, binary, too large, hostile names, and a diff that fails or
// hangs (a stand-in script put first on PATH).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/backup/compare/text_diff.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// Each test gets its own temporary folder holding the two files it compares. The fixture keeps the
// PATH it started with so that a test may point diff lookup elsewhere.
class TextDiff : public ::testing::Test {
protected:
    std::string saved() const { return dir_ / "saved.conf"; }
    std::string live() const { return dir_ / "live.conf"; }

    // PATH set for one test, then put back.
    void usePath(const std::string& path) { ASSERT_EQ(::setenv("PATH", path.c_str(), 1), 0); }
    // This runs even after a failed ASSERT has ended the test early, so later tests still find the
    // real diff on PATH.
    void TearDown() override { ::setenv("PATH", path_.c_str(), 1); }

    // A stand-in for diff: a shell script in its own folder.
    std::string fakeDiff(const std::string& body) const
    {
        // Both calls in one test write the same fake/diff, so the later script body replaces the
        // earlier one.
        const std::string folder = dir_ / "fake";
        test::makeDirs(folder);
        test::writeFile(folder + "/diff", "#!/bin/sh\n" + body + "\n");
        // EXPECT rather than ASSERT because ASSERT_* only works in functions returning void.
        // Without the execute bits, the PATH lookup would not run the script.
        EXPECT_EQ(::chmod((folder + "/diff").c_str(), 0755), 0);
        return folder;
    }

    test::TempDir dir_;
    // This is read when the fixture is built, before any usePath, so TearDown puts back the outer
    // environment's PATH.
    std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
};

TEST_F(TextDiff, ChangedTextGivesTheUnifiedDiffWithBothLabels)
{
    test::writeFile(saved(), "one\ntwo\nthree\n");
    test::writeFile(live(), "one\n2\nthree\n");
    // The last two arguments appear unchanged as the --- and +++ header names, independent of the
    // real paths.
    const Result<std::string> diff = unifiedDiff(saved(), live(), "saved/home/u/app.conf", "live/home/u/app.conf");
    ASSERT_TRUE(diff) << diff.error().message;
    EXPECT_EQ(*diff, "--- saved/home/u/app.conf\n+++ live/home/u/app.conf\n@@ -1,3 +1,3 @@\n one\n-two\n+2\n three\n");

    test::writeFile(live(), "one\ntwo\nthree\n");
    const Result<std::string> same = unifiedDiff(saved(), live(), "s", "l");
    // Identical contents come back as an error with a reason, not as an empty diff.
    ASSERT_FALSE(same);
    EXPECT_EQ(same.error().message, "the contents are the same");
}

TEST_F(TextDiff, WhatIsNotSmallTextGetsAReasonInstead)
{
    const std::string text = "text\n";
    const std::string mebibyte(kLargestDiffedFile, 'x');
    struct Case {
        const char* name;
        std::string savedBytes, liveBytes;
        const char* why;  // empty: a diff
    };
    // Each file is checked on its own, and a NUL in either one refuses the pair. A NUL at byte
    // 9000 still gets a diff, so only the start of a file is searched for NUL. Latin-1 bytes are
    // diffed, so bytes that are not UTF-8 alone do not make a file binary. The size limit is
    // inclusive: exactly kLargestDiffedFile bytes is diffed, and one byte more is refused.
    const Case cases[] = {
        {"a NUL in the live file", text, std::string("bin\0ary", 7), "binary file"},
        {"a NUL in the saved file", std::string("\0\1\2", 3), text, "binary file"},
        {"control bytes, not UTF-8", "\x01\x02\xff\xfe", text, "binary file"},
        {"Latin-1 text", "caf\xe9\n", "cafe\n", ""},
        {"a NUL beyond the first block", std::string(9000, 'a') + '\0', text, ""},
        {"one byte over 1 MiB", mebibyte + 'y', text, "larger than 1 MiB"},
        {"exactly 1 MiB", mebibyte, text, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(saved(), c.savedBytes);
        test::writeFile(live(), c.liveBytes);
        const Result<std::string> diff = unifiedDiff(saved(), live(), "saved", "live");
        // An empty why string marks a case that must produce a diff.
        if (*c.why) {
            ASSERT_FALSE(diff);
            EXPECT_EQ(diff.error().message, c.why);
        } else {
            ASSERT_TRUE(diff) << diff.error().message;
            // Only the header prefix is checked, because the hunks differ from case to case.
            EXPECT_EQ(diff->rfind("--- saved\n+++ live\n", 0), 0u);
        }
    }
}

TEST_F(TextDiff, NeitherALinkNorAPipeIsRead)
{
    test::writeFile(saved(), "saved\n");
    test::writeFile(dir_ / "target", "target\n");
    // A link is refused even though its target is a readable regular file, and the error names the
    // link's path.
    ASSERT_EQ(::symlink((dir_ / "target").c_str(), live().c_str()), 0);
    Result<std::string> diff = unifiedDiff(saved(), live(), "saved", "live");
    ASSERT_FALSE(diff);
    EXPECT_NE(diff.error().message.find(live()), std::string::npos) << diff.error().message;

    ASSERT_EQ(::unlink(live().c_str()), 0);
    // A FIFO with no writer would block any read, so it has to be refused by its type before
    // anything is opened.
    ASSERT_EQ(::mkfifo(live().c_str(), 0600), 0);
    diff = unifiedDiff(saved(), live(), "saved", "live");
    ASSERT_FALSE(diff);
    EXPECT_EQ(diff.error().message, "not a regular file");
}

TEST_F(TextDiff, AHostileNameIsNeverAnOptionAndShowsEscapedInTheHeader)
{
    const std::string folder = dir_ / "-r --normal";
    test::makeDirs(folder);
    const std::string savedName = folder + "/-q\nname with spaces";
    const std::string liveName = folder + "/--help";
    test::writeFile(savedName, "a\n");
    test::writeFile(liveName, "b\n");
    const Result<std::string> diff = unifiedDiff(savedName, liveName, "saved" + savedName, "live" + liveName);
    ASSERT_TRUE(diff) << diff.error().message;
    // The newline in the saved name is printed as backslash-n, keeping the header on one line. The
    // names that begin with dashes produce an ordinary one-line diff, so diff took them as files
    // and not as options.
    EXPECT_EQ(*diff, "--- saved" + folder + "/-q\\nname with spaces\n+++ live" + liveName + "\n@@ -1 +1 @@\n-a\n+b\n");
}

TEST_F(TextDiff, AMissingFailingOrHangingDiffIsSaidSo)
{
    test::writeFile(saved(), "a\n");
    test::writeFile(live(), "b\n");
    test::makeDirs(dir_ / "empty");
    // With PATH naming only an empty folder, looking up diff finds nothing.
    usePath(dir_ / "empty");
    Result<std::string> diff = unifiedDiff(saved(), live(), "saved", "live");
    ASSERT_FALSE(diff);
    EXPECT_EQ(diff.error().message, "diff is not installed");

    usePath(fakeDiff("echo 'diff: something went wrong' >&2; echo partial; exit 2"));
    diff = unifiedDiff(saved(), live(), "saved", "live");
    ASSERT_FALSE(diff);
    // Only stderr goes into the message, and the "partial" stdout is dropped because exit status 2
    // means failure.
    EXPECT_EQ(diff.error().message, "diff failed: diff: something went wrong");

    usePath(fakeDiff("exec /bin/sleep 30"));
    // The fifth argument sets the time limit, so the call ends long before the script's 30-second
    // sleep would.
    diff = unifiedDiff(saved(), live(), "saved", "live", 300);
    ASSERT_FALSE(diff);
    EXPECT_EQ(diff.error().message, "diff took too long");
}

}  // namespace
}  // namespace tolva
