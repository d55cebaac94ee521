// Folder making: the deepest existing level is found, the missing ones are
// made top down with 0777 less the umask, and a failure stops deeper levels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "core/fs/dirs.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::TempDir;

// Returns the permission bits of path, including setuid, setgid and sticky, through the 07777
// mask. It uses lstat, so a link at path is measured itself and not its target. If lstat fails, a
// test failure is recorded and the zeroed stat yields 0.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process umask for its lifetime and puts back the earlier mask in the destructor. A
// failed ASSERT that returns early still leaves the next test with the original mask.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

// The parameter is the umask in force while the missing levels are made.
class MakesMissingLevels : public ::testing::TestWithParam<mode_t> {};

TEST_P(MakesMissingLevels, EachLevelGets0777LessTheUmask)
{
    TempDir dir;
    UmaskScope mask(GetParam());
    const std::string a = dir / "a";
    // mkdir also applies the umask: 0700 & ~077 is still 0700, so for every listed mask a starts
    // at exactly 0700.
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    // Only b, b/c and b/c/d are missing, so these three are the only levels that get created.
    EXPECT_TRUE(createWritableDirectory(a + "/b/c/d"));
    for (const std::string level : {"/b", "/b/c", "/b/c/d"})
        EXPECT_EQ(modeOf(a + level), 0777 & ~GetParam()) << level;
    EXPECT_EQ(modeOf(a), 0700u) << "an existing level keeps its permissions";
}

// Mask 0 expects a full 0777 on each made level; mask 077 expects 0700.
INSTANTIATE_TEST_SUITE_P(Umasks, MakesMissingLevels,
                         ::testing::Values(mode_t{022}, mode_t{027}, mode_t{0}, mode_t{077}));

TEST(CreateWritableDirectory, LeavesExistingThingsAsTheyAre)
{
    TempDir dir;
    const std::string folder = dir / "folder";
    const std::string file = dir / "file";
    // mkdir's mode is cut by the umask (0751 under umask 027 becomes 0750), so the chmod that
    // follows pins the folder to 0751.
    ASSERT_EQ(::mkdir(folder.c_str(), 0751), 0);
    ::chmod(folder.c_str(), 0751);
    test::writeFile(file, "x");
    EXPECT_TRUE(createWritableDirectory(folder));
    EXPECT_EQ(modeOf(folder), 0751u);
    // A plain file at the exact path counts as already there: the call is expected to report true
    // and leave the content alone.
    EXPECT_TRUE(createWritableDirectory(file));
    EXPECT_EQ(test::readFile(file), "x");
}

TEST(CreateWritableDirectory, ExistingFolderWithoutWritePermissionIsLeftAlone)
{
    if (!test::canRunAsNobody())
        GTEST_SKIP() << "needs root to drop to an unprivileged user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir / "locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    // The work runs as the unprivileged user and only a Report comes back, so the boolean is
    // carried as Copied for true and Failed for false.
    const auto report = test::runAsNobody([&] {
        Report r;
        r.add("result", createWritableDirectory(folder) ? Outcome::Copied : Outcome::Failed);
        return r;
    });
    ASSERT_TRUE(report);
    // Success is expected even though nobody may not write in the 0555 folder, because it already
    // exists.
    EXPECT_EQ(report->items.at(0).outcome, Outcome::Copied);
    EXPECT_EQ(modeOf(folder), 0555u);
}

TEST(CreateWritableDirectory, PlainFileInTheWayFailsAndMakesNothing)
{
    TempDir dir;
    test::writeFile(dir / "f", "x");
    // No level under a plain file can be made, so false is expected and the file is unchanged.
    EXPECT_FALSE(createWritableDirectory(dir / "f/g/h"));
    EXPECT_EQ(test::readFile(dir / "f"), "x");
}

TEST(CreateWritableDirectory, FailedMiddleLevelKeepsLevelsAboveAndTriesNoDeeper)
{
    TempDir dir;
    // A name one byte longer than NAME_MAX makes creation of the middle level fail.
    const std::string tooLong(NAME_MAX + 1, 'x');
    EXPECT_FALSE(createWritableDirectory(dir / ("m1/" + tooLong + "/m3")));
    EXPECT_TRUE(test::exists(dir / "m1"));
    // m1, above the failing level, is made and kept, and nothing under it is attempted, so its
    // tree is empty.
    EXPECT_TRUE(test::describeTree(dir / "m1").empty());
}

TEST(CreateWritableDirectory, RelativePathIsMadeInTheCurrentFolder)
{
    TempDir dir;
    char old[PATH_MAX];
    // The working folder is saved so it can be restored before any check that might fail.
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // No level of a relative path exists, so the deepest existing member is the empty string,
    // which stands for the current folder.
    EXPECT_EQ(existingPath(std::string("x/y")), std::optional<std::string>(""));
    const bool made = createWritableDirectory("x/y");
    // The chdir back comes before checking made, so a failed expectation cannot leave the process
    // in the temporary folder.
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(test::exists(dir / "x/y"));
}

TEST(ExistingPath, FindsTheDeepestExistingMember)
{
    TempDir dir;
    test::writeFile(dir / "file", "");
    // No path gives no answer; "/" and "" are their own deepest existing members.
    EXPECT_EQ(existingPath(std::nullopt), std::nullopt);
    EXPECT_EQ(existingPath(std::string("/")), std::optional<std::string>("/"));
    EXPECT_EQ(existingPath(std::string("")), std::optional<std::string>(""));
    EXPECT_EQ(existingPath(dir / "file"), std::optional<std::string>(dir / "file"));
    // The walk climbs past the three missing levels to the temporary folder.
    EXPECT_EQ(existingPath(dir / "no/such/thing"), std::optional<std::string>(dir.path()));
    // A dangling link stands there as much as a file does.
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_EQ(existingPath(dir / "dangling"), std::optional<std::string>(dir / "dangling"));
}

// expected lists the level names below base, top down, that must be created to reach path.
struct ToAddCase {
    std::optional<std::string> path;
    std::optional<std::string> base;
    std::vector<std::string> expected;
};

TEST(DirectoriesToAdd, Cases)
{
    // For example, "/x/SavedPrefs/03-Safari/Users/u/Library" from "/x/SavedPrefs" yields the four
    // names under the base in order. Equal paths, "/" from "/", or a missing path or base yield
    // nothing. A relative path from "" yields each of its components.
    const std::vector<ToAddCase> cases = {
        {"/x/SavedPrefs/03-Safari/Users/u/Library", "/x/SavedPrefs", {"03-Safari", "Users", "u", "Library"}},
        {"/x/y", "/x/y", {}},
        {std::nullopt, "/x", {}},
        {"/x", std::nullopt, {}},
        {"x/y", "", {"x", "y"}},
        {"/", "/", {}},
        // A base outside the chain must end the walk, not loop.
        {"/a/b", "/c", {}},
        {"x/y", "z", {}},
    };
    for (const ToAddCase& c : cases)
        EXPECT_EQ(directoriesToAdd(c.path, c.base), c.expected)
            << c.path.value_or("<none>") << " from " << c.base.value_or("<none>");
}

// ensureDirectory is expected to make at most the last level. A file in the way or a missing
// parent gives false.
TEST(DirectoryOK, FolderThereOrMadeElseFalse)
{
    TempDir dir;
    EXPECT_TRUE(ensureDirectory(dir.path()));
    EXPECT_TRUE(ensureDirectory(dir / "new"));
    EXPECT_TRUE(test::exists(dir / "new"));
    test::writeFile(dir / "file", "");
    EXPECT_FALSE(ensureDirectory(dir / "file"));
    EXPECT_FALSE(ensureDirectory(dir / "missing/parent"));
}

}  // namespace
}  // namespace tolva
