// Comparing live items with a save on real trees: every kind of change is
// found, once, whether the save has its contents record or is an older one
// walked instead; nothing else shows as a change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "core/backup/compare/compare.h"
#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/record/contents.h"
#include "core/platform/platform.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"

namespace tolva {
namespace {

using test::Engine;

// A difference as the table writes it.
struct Expected {
    std::string path;  // below the home folder
    ChangeKind kind;
    // changes holds change bits or'd together, as SizeChanged | TimeChanged. filesWithin is the
    // count of files below a folder that was added, removed or changed type; it stays 0 for a
    // plain file.
    unsigned changes = 0;
    std::size_t filesWithin = 0;
    // The defaulted equality compares all four fields, so EXPECT_EQ on two vectors also checks
    // that the differences come in the same order.
    bool operator==(const Expected&) const = default;
};

// Lets gtest print a failing Expected. The kind is shown as its integer value.
std::ostream& operator<<(std::ostream& out, const Expected& e)
{
    return out << e.path << " kind " << int(e.kind) << " changes " << e.changes << " within " << e.filesWithin;
}

// Sets a path's access and modification times to the same value. AT_SYMLINK_NOFOLLOW sets a link's
// own times, not those of its target. The change loop uses it to put back the saved times, so a
// quick compare sees no change in time.
void setTime(const std::string& path, const timespec& time)
{
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The bool parameter chooses between two cases: keep the save's contents record (true), or delete
// it so that the compare has to walk the saved copies (false).
class Compare : public Engine, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        // The link is made before the save, so the save holds a link for the link cases to change.
        ASSERT_EQ(::symlink("a.txt", (folder() + "/link").c_str()), 0);
        ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
        // Without its record, an older save is walked instead.
        if (!recorded()) {
            ASSERT_EQ(::unlink((slotFolder() + "/" + kContentsName).c_str()), 0);
        }
    }

    static bool recorded() { return GetParam(); }

    // Runs compareWithSave on the file and folder items. It expects a save to be found and no
    // problems, and turns each difference into an Expected with the home prefix cut off. It also
    // checks three rules: a live side is present unless the item was removed, a saved side is
    // present unless it was added, and a backup copy is the slot folder followed by the live path.
    // The changed-file count is kept in changedFiles_.
    std::vector<Expected> differences(CompareDepth depth = CompareDepth::Quick)
    {
        const Comparison comparison = compareWithSave(slot({file(), folder()}), depth);
        EXPECT_TRUE(comparison.saved);
        // gtest only builds the streamed message when the expectation fails, so front() is reached
        // only when problems is not empty.
        EXPECT_TRUE(comparison.problems.empty())
            << comparison.problems.front().path << ": " << comparison.problems.front().reason;
        std::vector<Expected> found;
        for (const Difference& d : comparison.differences) {
            // rfind with position 0 returning 0 means the path starts with the home folder.
            EXPECT_EQ(d.path.rfind(home(), 0), 0u) << d.path;
            found.push_back({d.path.substr(home().size()), d.kind, d.changes, d.filesWithin});
            EXPECT_EQ(d.live.has_value(), d.kind != ChangeKind::Removed) << d.path;
            EXPECT_EQ(d.saved.has_value(), d.kind != ChangeKind::Added) << d.path;
            if (d.kind != ChangeKind::Added) {
                EXPECT_EQ(d.backupCopy, slotFolder() + d.path);
            }
        }
        changedFiles_ = comparison.changedFiles();
        return found;
    }

    std::size_t changedFiles_ = 0;
};

struct Change {
    const char* name;
    std::function<void(const std::string& folder, const std::string& file)> make;
    std::vector<Expected> expected;
    std::size_t changedFiles;
};

TEST_P(Compare, EachKindOfChangeIsFoundOnce)
{
    const auto write = [](const std::string& path, const char* text) { test::writeFile(path, text); };
    const std::string app = "/.config/app";
    // Each case changes one thing and gives the differences and changed-file count it expects. For
    // example, turning the folder sub, which held one file, into a file gives filesWithin 1 and a
    // changed-file count of 2. Retargeting a link or changing a folder's mode counts no file.
    const Change changes[] = {
        {"nothing", [](auto&, auto&) {}, {}, 0},
        {"a file rewritten",
         [&](auto& f, auto&) { write(f + "/a.txt", "a v2 longer"); },
         {{app + "/a.txt", ChangeKind::Changed, SizeChanged | TimeChanged}},
         1},
        {"a file's permissions",
         [](auto&, auto& file) { ::chmod(file.c_str(), 0600); },
         {{"/.config/app.conf", ChangeKind::Changed, ModeChanged}},
         1},
        {"a folder's permissions",
         [](auto& f, auto&) { ::chmod((f + "/sub").c_str(), 0700); },
         {{app + "/sub", ChangeKind::Changed, ModeChanged}},
         0},
        {"a link changed into a file",
         [&](auto& f, auto&) {
             ::unlink((f + "/link").c_str());
             // A regular file now sits at the link's name, so the entry's type changes.
             write(f + "/link", "now a file");
         },
         {{app + "/link", ChangeKind::Changed, TypeChanged}},
         1},
        {"a link pointing elsewhere",
         [](auto& f, auto&) {
             ::unlink((f + "/link").c_str());
             ::symlink("sub/b.txt", (f + "/link").c_str());
         },
         {{app + "/link", ChangeKind::Changed, LinkTargetChanged}},
         0},
        {"a file added", [&](auto& f, auto&) { write(f + "/c.txt", "c"); }, {{app + "/c.txt", ChangeKind::Added}}, 1},
        {"a folder of two files added",
         [&](auto& f, auto&) {
             // The deeper subfolder checks that filesWithin counts files at every depth: x and
             // deeper/y give 2.
             test::makeDirs(f + "/new/deeper");
             write(f + "/new/x", "x");
             write(f + "/new/deeper/y", "y");
         },
         {{app + "/new", ChangeKind::Added, 0, 2}},
         2},
        {"a folder removed",
         [](auto& f, auto&) { std::filesystem::remove_all(f + "/sub"); },
         {{app + "/sub", ChangeKind::Removed, 0, 1}},
         1},
        {"a folder changed into a file",
         [&](auto& f, auto&) {
             std::filesystem::remove_all(f + "/sub");
             write(f + "/sub", "a file now");
         },
         {{app + "/sub", ChangeKind::Changed, TypeChanged, 1}},
         2},
        {"a file changed into a folder",
         [&](auto& f, auto&) {
             ::unlink((f + "/a.txt").c_str());
             // A folder at the file's name, holding one file, gives filesWithin 1.
             test::makeDirs(f + "/a.txt");
             write(f + "/a.txt/inner", "i");
         },
         {{app + "/a.txt", ChangeKind::Changed, TypeChanged, 1}},
         2},
        {"the file item removed",
         [](auto&, auto& file) { ::unlink(file.c_str()); },
         {{"/.config/app.conf", ChangeKind::Removed}},
         1},
        {"the folder item removed",
         [](auto& f, auto&) { std::filesystem::remove_all(f); },
         {{app, ChangeKind::Removed, 0, 2}},
         2},
    };
    // Every case starts from the saved state. A copy of home is taken first (links copied as
    // links) and moved back afterwards.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::string scratch = dir_ / "scratch";
        std::filesystem::remove_all(scratch);
        std::filesystem::copy(home(), scratch,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        // The change is made to the live tree. The scratch copy keeps the state from before.
        change.make(folder(), file());
        EXPECT_EQ(differences(), change.expected);
        EXPECT_EQ(changedFiles_, change.changedFiles);
        // Back as saved, times included, for the next case.
        std::filesystem::remove_all(home());
        // std::filesystem::copy does not keep times, so after the rename the three files get their
        // times and modes back from their saved copies.
        ASSERT_EQ(::rename(scratch.c_str(), home().c_str()), 0);
        for (const char* path : {"/.config/app.conf", "/.config/app/a.txt", "/.config/app/sub/b.txt"}) {
            struct stat st {};
            // A saved copy lives at the slot folder followed by the full live path.
            ASSERT_EQ(::lstat((slotFolder() + home() + path).c_str(), &st), 0);
            setTime(home() + path, platform::fileStatOf(st).modified);
            ::chmod((home() + path).c_str(), st.st_mode & 07777);
        }
    }
}

// "a v2" has the same size as the saved "a v1", and the original times are put back afterwards. A
// Quick compare therefore finds nothing, and only a Sure compare, which looks at content, reports
// ContentChanged.
TEST_P(Compare, ASameSizedRewriteWithTheSameTimeIsFoundOnlyWhenAskedToBeSure)
{
    struct stat st {};
    const std::string a = folder() + "/a.txt";
    ASSERT_EQ(::lstat(a.c_str(), &st), 0);
    test::writeFile(a, "a v2");
    // Both the access time and the modification time come from the stat taken before the rewrite.
    const timespec times[2] = {platform::fileStatOf(st).accessed, platform::fileStatOf(st).modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_EQ(differences(CompareDepth::Quick), std::vector<Expected>());
    EXPECT_EQ(differences(CompareDepth::Sure),
              (std::vector<Expected>{{"/.config/app/a.txt", ChangeKind::Changed, ContentChanged}}));
}

// Bool() runs the suite with false and true, which are named Walked and Recorded.
INSTANTIATE_TEST_SUITE_P(RecordedAndOlderSaves, Compare, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& run) { return run.param ? "Recorded" : "Walked"; });

TEST_F(Engine, CompareTellsWhatTheListHoldsThatTheSaveDoesNot)
{
    const std::string later = home() + "/.config/later.conf";
    const std::string gone = home() + "/.config/gone.conf";
    // gone does not exist at the save, so the save records it as missing.
    const Report save = saveSlot(slot({file(), gone}));  // gone is missing at the save
    ASSERT_EQ(outcomeOf(save, file()), Outcome::Copied);
    test::writeFile(later, "new");

    const Comparison comparison = compareWithSave(slot({file(), gone, later}), CompareDepth::Quick);
    ASSERT_TRUE(comparison.saved);
    EXPECT_GT(comparison.saveTime, 0);
    // gone is missing at the save and now, so it gives no difference. later is listed but not
    // saved, so it shows as Added.
    ASSERT_EQ(comparison.differences.size(), 1u);  // missing then and now is no change
    EXPECT_EQ(comparison.differences[0].path, later);
    EXPECT_EQ(comparison.differences[0].kind, ChangeKind::Added);
}

TEST_F(Engine, CompareWithoutASaveOrWithAnEarlierOne)
{
    // When there is no save, saved is false and both lists stay empty.
    const Comparison never = compareWithSave(slot({file()}), CompareDepth::Quick);
    EXPECT_FALSE(never.saved);
    EXPECT_TRUE(never.differences.empty());
    EXPECT_TRUE(never.problems.empty());

    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    test::writeFile(file(), "conf v2, longer");
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    // The second save matches the live file, so even a Sure compare finds nothing.
    EXPECT_TRUE(compareWithSave(slot({file()}), CompareDepth::Sure).differences.empty());

    const std::vector<HistoryEntry> saves = listSaves(install(), "03-Safari");
    ASSERT_EQ(saves.size(), 2u);
    SlotContext earlier = slot({file()});
    // fromSave picks the save to compare with. The test expects saves[1] to be the first save,
    // which holds "conf v1", so the size and the time differ from the live v2.
    earlier.fromSave = saves[1].path;
    const Comparison withEarlier = compareWithSave(earlier, CompareDepth::Quick);
    ASSERT_EQ(withEarlier.differences.size(), 1u);
    EXPECT_EQ(withEarlier.differences[0].changes, SizeChanged | TimeChanged);
    EXPECT_EQ(withEarlier.differences[0].backupCopy, saves[1].path + file());

    // A backup that is no folder is said, not taken as no save.
    SlotContext other = slot({file()}, "04-/Applications/Mail.app");
    // A regular file sits where the Mail slot's backup folder would be.
    test::writeFile(install() + "/SavedPrefs/04-Mail", "a file");
    const Comparison notAFolder = compareWithSave(other, CompareDepth::Quick);
    EXPECT_FALSE(notAFolder.saved);
    EXPECT_EQ(notAFolder.problems.size(), 1u);

    // A path that is not one of the slot's saves is refused with one problem rather than used.
    earlier.fromSave = folder();  // not one of the slot's saves
    const Comparison refused = compareWithSave(earlier, CompareDepth::Quick);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.problems.size(), 1u);
}

TEST_F(Engine, CompareFallsBackToTheCopiesWhenTheRecordIsDamagedAndNeverWalksTheHomeFolder)
{
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    test::writeFile(slotFolder() + "/" + kContentsName, "not a record");
    test::writeFile(file(), "conf v2, longer");

    // With the record damaged, the compare uses the copies. It reports the record's folder as the
    // first problem and the listed home folder as the second, and it does not walk the home
    // folder.
    const Comparison comparison = compareWithSave(slot({file(), folder(), home()}), CompareDepth::Quick);
    ASSERT_EQ(comparison.differences.size(), 1u);
    EXPECT_EQ(comparison.differences[0].path, file());
    ASSERT_EQ(comparison.problems.size(), 2u);
    EXPECT_EQ(comparison.problems[0].path, slotFolder());
    EXPECT_EQ(comparison.problems[1].path, home());
}

TEST_F(Engine, ACompareAskedToStopEndsEarly)
{
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    // stop is already set before the call, so the compare ends at once with cancelled set.
    const std::atomic_bool stop{true};
    EXPECT_TRUE(compareWithSave(slot({folder()}), CompareDepth::Quick, &stop).cancelled);
}

}  // namespace
}  // namespace tolva
