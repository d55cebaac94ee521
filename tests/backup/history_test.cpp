// Earlier saves kept in the slot's history: what each holds, restoring one,
// expiry beyond the history's length, and unchanged files shared between
// saves instead of copied again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>

#include "core/backup/compare/compare.h"
#include "core/backup/copy/copy.h"
#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/journal.h"
#include "core/backup/record/contents.h"
#include "core/backup/verify.h"
#include "core/base/paths.h"
#include "core/platform/platform.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::Engine;

// A file is taken as unchanged only when it last changed well before its
// previous copy was made: the fixture's files are given that moment.
void letChangesSettle()
{
    ::usleep(250 * 1000);
}

ino_t inodeOf(const std::string& path)
{
    return test::lstatOf(path).st_ino;
}

// The file's first extent is shared with another file (a reflink).
bool sharesExtents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = ~0ULL;
    map->fm_extent_count = 1;
    const bool shared = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0
                        && (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
    ::close(fd);
    return shared;
}

// The latest save and its history entries, newest first, as trees.
class History : public Engine {
protected:
    std::vector<HistoryEntry> saves() const { return listSaves(install(), "03-Safari"); }
    std::string historyFolder() const { return slotHistoryPath(install(), "03-Safari"); }

    // Saves `count` times, file() holding "conf <n>" at save n (from 1).
    void saveNumbered(int first, int count)
    {
        for (int n = first; n < first + count; ++n) {
            test::writeFile(file(), "conf " + std::to_string(n));
            ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded()) << n;
        }
    }
};

TEST_F(History, EachSaveMovesThePreviousOneIntoTheHistoryWhole)
{
    std::vector<std::map<std::string, std::string>> saved;
    std::vector<std::int64_t> madeAt;
    for (const char* version : {"v1", "v2", "v3"}) {
        test::writeFile(file(), std::string("conf ") + version);
        test::writeFile(folder() + "/sub/" + version, version);  // a file more each time
        ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
        saved.insert(saved.begin(), test::describeBackup(slotFolder()));
        madeAt.insert(madeAt.begin(), saves().at(0).time);
        ::usleep(20000);
    }
    const std::vector<HistoryEntry> all = saves();
    ASSERT_EQ(all.size(), 3u);
    // An earlier save is named after when it was made, not when it was replaced.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].time, madeAt[i]) << all[i].path;
    EXPECT_TRUE(all[0].latest);
    EXPECT_EQ(all[0].path, slotFolder());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(test::describeBackup(all[i].path), saved[i]) << all[i].path;
        if (i > 0) {
            EXPECT_EQ(parentPath(all[i].path), historyFolder());
        }
    }
    EXPECT_EQ(test::readFile(all[2].path + file()), "conf v1");
    EXPECT_FALSE(test::exists(all[2].path + folder() + "/sub/v2"));
    expectNoTemporaryNames();
}

TEST_F(History, RestoreFromAnEarlierSaveBringsBackThatSave)
{
    const auto firstFolder = test::describeItem(folder());
    saveNumbered(1, 1);
    test::writeFile(folder() + "/a.txt", "a v2");
    test::writeFile(folder() + "/added", "later");
    saveNumbered(2, 2);
    const std::vector<HistoryEntry> all = saves();
    ASSERT_EQ(all.size(), 3u);

    SlotContext context = slot({file(), folder()});
    context.fromSave = all[2].path;
    EXPECT_TRUE(restoreSlot(context).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf 1");
    EXPECT_EQ(test::describeItem(folder()), firstFolder);
    context.fromSave = all[1].path;
    EXPECT_TRUE(restoreSlot(context).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf 2");
    EXPECT_EQ(test::readFile(folder() + "/added"), "later");
    // The history itself is read, never changed, by a restore.
    EXPECT_EQ(saves().size(), 3u);
    EXPECT_EQ(test::readFile(all[2].path + file()), "conf 1");
    expectNoTemporaryNames();
}

TEST_F(History, ExpiryKeepsExactlyTheNewestSavesAndUndoEntries)
{
    for (const int length : {1, 2, 3, 5}) {
        SCOPED_TRACE("length " + std::to_string(length));
        ASSERT_TRUE(removeTree(install() + "/SavedPrefs").ok());
        ASSERT_TRUE(setHistoryLength(install(), length));
        saveNumbered(1, 6);
        std::vector<HistoryEntry> all = saves();
        ASSERT_EQ(all.size(), static_cast<std::size_t>(std::min(length, 6)));
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(test::readFile(all[i].path + file()), "conf " + std::to_string(6 - i));

        // Undo entries of the slot count apart from saves; a name that is no
        // entry's is the user's and stays.
        const std::int64_t now = std::int64_t(std::time(nullptr)) * 1000;
        for (int i = 0; i < 4; ++i)
            test::makeDirs(historyFolder() + "/" + entryName(i % 2 ? EntryKind::Delete : EntryKind::Restore, now + i));
        test::writeFile(historyFolder() + "/notes", "mine");
        Journal journal(install() + "/SavedPrefs");
        EXPECT_TRUE(expireHistory(install(), "03-Safari", length, journal).empty());
        EXPECT_TRUE(journal.finish().empty());
        const std::vector<HistoryEntry> undo = listUndoEntries(install(), "03-Safari");
        ASSERT_EQ(undo.size(), static_cast<std::size_t>(std::min(length, 4)));
        EXPECT_EQ(undo[0].time, now + 3);
        EXPECT_EQ(saves().size(), all.size());
        EXPECT_EQ(test::readFile(historyFolder() + "/notes"), "mine");
        expectNoTemporaryNames();
    }
}

// A pipe in place of the settings file is never opened to wait on: the
// length read is the default, and a new one is refused in words naming it.
TEST(HistoryLengthSetting, APipeInPlaceOfTheSettingsFileIsNeverWaitedOn)
{
    test::TempDir dir;
    ASSERT_TRUE(setHistoryLength(dir.path(), 4));
    const std::string settings = dir.path() + "/TolvaSettings.ini";
    ASSERT_EQ(::unlink(settings.c_str()), 0);
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);

    int length = 0;
    EXPECT_TRUE(test::returnsWithoutWaitingOn(settings, [&] { length = historyLength(dir.path()); }));
    EXPECT_EQ(length, kDefaultHistoryLength);
    std::optional<Error> refused;
    EXPECT_TRUE(test::returnsWithoutWaitingOn(settings, [&] {
        if (const Result<void> kept = setHistoryLength(dir.path(), 3); !kept)
            refused = kept.error();
    }));
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->message.find(settings), std::string::npos) << refused->message;
    EXPECT_TRUE(S_ISFIFO(test::lstatOf(settings).st_mode));
}

TEST_F(History, AnUnchangedFileIsSharedWithTheEarlierSaveAndAChangedOneIsNot)
{
    const std::string kept = folder() + "/sub/b.txt";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    const std::vector<Case> changes = {
        {"rewritten", [](const std::string& path) { test::writeFile(path, "new content"); }},
        {"same bytes, written again", [](const std::string& path) { test::writeFile(path, test::readFile(path)); }},
        {"permissions", [](const std::string& path) { ::chmod(path.c_str(), 0600); }},
        {"attribute", [](const std::string& path) { ::setxattr(path.c_str(), "user.tag", "x", 1, 0); }},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string changed = folder() + "/changed";
        test::writeFile(changed, "old content");
        ::chmod(changed.c_str(), 0644);
        letChangesSettle();
        ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
        c.change(changed);
        ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
        const std::string earlier = saves().at(1).path;
        const std::string now = slotFolder();
        EXPECT_TRUE(inodeOf(now + kept) == inodeOf(earlier + kept) || sharesExtents(now + kept));
        EXPECT_NE(inodeOf(now + changed), inodeOf(earlier + changed));
        EXPECT_EQ(test::describeItem(now + folder()), test::describeItem(folder()));
        EXPECT_EQ(test::readFile(earlier + changed), "old content");
        ASSERT_TRUE(removeTree(changed).ok());
    }
    // A history of one keeps no earlier save, and sharing leaves nothing behind.
    ASSERT_TRUE(setHistoryLength(install(), 1));
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    EXPECT_EQ(saves().size(), 1u);
    EXPECT_EQ(test::lstatOf(slotFolder() + kept).st_nlink, 1u);
    expectNoTemporaryNames();
}

// A save that finds nothing changed copies and links nothing: the latest
// save becomes the new one as it stands, and the save it was stays in the
// history as its records, its files the next save's. Every road still reads
// that earlier save exactly: its list entry, Verify, restore and compare, and
// again once a later save has changed the latest.
TEST_F(History, AnUnchangedSaveCopiesNothingAndTheSaveBeforeStillReadsAsItWas)
{
    ASSERT_EQ(::symlink("a.txt", (folder() + "/link").c_str()), 0);
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({file(), folder(), home() + "/missing"})).allSucceeded());
    const auto latestBefore = test::describeItem(slotFolder() + home());
    const ino_t copyBefore = inodeOf(slotFolder() + folder() + "/a.txt");
    const std::int64_t firstTime = saves().at(0).time;

    const Report unchanged = saveSlot(slot({file(), folder(), home() + "/missing"}));
    EXPECT_EQ(outcomeOf(unchanged, file()), Outcome::Copied);
    EXPECT_EQ(outcomeOf(unchanged, home() + "/missing"), Outcome::Missing);
    ASSERT_EQ(saves().size(), 2u);
    const HistoryEntry earlier = saves().at(1);
    EXPECT_GT(saves().at(0).time, firstTime);
    EXPECT_EQ(earlier.time, firstTime);
    EXPECT_EQ(earlier.files, slotFolder());
    EXPECT_FALSE(pathExists(earlier.path + file()));  // no copy of its own
    EXPECT_EQ(inodeOf(slotFolder() + folder() + "/a.txt"), copyBefore);
    EXPECT_EQ(test::describeItem(slotFolder() + home()), latestBefore);
    const Result<SaveSummary> summary = summarizeSave(earlier);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->itemsSaved, 2u);
    EXPECT_EQ(summary->missingItems, std::vector<std::string>{home() + "/missing"});
    EXPECT_TRUE(verifyBackups(install()).allIntact());

    // A later change: the latest goes to the history whole, and the earlier
    // save now reads its files there.
    test::writeFile(file(), "conf v2");
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    ASSERT_EQ(saves().size(), 3u);
    EXPECT_EQ(saves().at(2).files, saves().at(1).path);
    EXPECT_TRUE(verifyBackups(install()).allIntact());
    SlotContext fromEarlier = slot({file(), folder()});
    fromEarlier.fromSave = saves().at(2).path;
    const Comparison compared = compareWithSave(fromEarlier, CompareDepth::Quick);
    ASSERT_EQ(compared.differences.size(), 1u);
    EXPECT_EQ(compared.differences.front().path, file());
    EXPECT_EQ(compared.differences.front().backupCopy, saves().at(1).path + file());
    ASSERT_TRUE(restoreSlot(fromEarlier).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v1");

    // A copy the two earlier saves share, damaged, is found in both, and
    // neither is restored from.
    const std::string shared = saves().at(1).path + file();
    ::chmod(shared.c_str(), 0644);
    test::writeFile(shared, "conf v9");
    const VerifyReport checked = verifyBackups(install());
    ASSERT_EQ(checked.slotChecks.size(), 1u);
    EXPECT_TRUE(checked.slotChecks.front().saves.at(0).intact());
    EXPECT_FALSE(checked.slotChecks.front().saves.at(1).intact());
    EXPECT_FALSE(checked.slotChecks.front().saves.at(2).intact());
    test::writeFile(file(), "conf live");
    EXPECT_EQ(outcomeOf(restoreSlot(fromEarlier), file()), Outcome::Refused);
    EXPECT_EQ(test::readFile(file()), "conf live");
    expectNoTemporaryNames();
}

// A save that found nothing changed, killed between putting the earlier
// save's entry in place and renewing the latest's record, leaves an entry as
// new as the latest: it is that save, not listed twice, and the next such
// save takes it up rather than adding another.
TEST_F(History, AnEntryLeftByAKilledUnchangedSaveIsTakenUpByTheNext)
{
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const HistoryEntry first = saves().at(0);
    const std::string left = historyFolder() + "/" + entryName(EntryKind::Save, first.time);
    test::makeDirs(left);
    for (const std::string& record : {kContentsName, kManifestName})
        test::writeFile(left + "/" + record, test::readFile(slotFolder() + "/" + record));
    test::writeFile(left + "/" + kSameAsNextName, "");
    ASSERT_EQ(saves().size(), 1u);

    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    ASSERT_EQ(saves().size(), 2u);
    EXPECT_EQ(saves().at(1).path, left);
    EXPECT_EQ(saves().at(1).time, first.time);
    EXPECT_EQ(saves().at(1).files, slotFolder());
    EXPECT_TRUE(verifyBackups(install()).allIntact());
    expectNoTemporaryNames();
}

// The look that lets a save copy nothing takes any change for one.
TEST_F(History, AnyChangeSinceTheLatestSaveTakesTheFullWay)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> changes = {
        {"a file rewritten, its size and time put back",
         [this] {
             const std::string path = folder() + "/a.txt";
             const struct stat before = test::lstatOf(path);
             test::writeFile(path, "a v9");
             const timespec times[2] = {platform::fileStatOf(before).accessed, platform::fileStatOf(before).modified};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"permissions", [this] { ::chmod((folder() + "/a.txt").c_str(), 0600); }},
        {"an attribute", [this] { ::setxattr((folder() + "/a.txt").c_str(), "user.tag", "x", 1, 0); }},
        {"a file added", [this] { test::writeFile(folder() + "/sub/new.txt", "new"); }},
        {"a file removed", [this] { ::unlink((folder() + "/sub/b.txt").c_str()); }},
        {"a link pointing elsewhere",
         [this] {
             ::unlink((folder() + "/link").c_str());
             ::symlink("sub/b.txt", (folder() + "/link").c_str());
         }},
        {"a missing item come back", [this] { test::writeFile(home() + "/missing", "here"); }},
        {"the latest save's copy damaged", [this] { test::writeFile(slotFolder() + folder() + "/sub/b.txt", "b v9"); }},
        {"a copy given another name",
         [this] {
             ::link((slotFolder() + file()).c_str(), (dir_ / "elsewhere").c_str());
             ::unlink((dir_ / "elsewhere").c_str());
         }},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(removeTree(install()).ok());
        ASSERT_TRUE(removeTree(home()).ok());
        SetUp();
        ASSERT_EQ(::symlink("a.txt", (folder() + "/link").c_str()), 0);
        letChangesSettle();
        const SlotContext context = slot({file(), folder(), home() + "/missing"});
        ASSERT_TRUE(saveSlot(context).allSucceeded());
        c.change();
        ASSERT_TRUE(saveSlot(context).allSucceeded());
        ASSERT_EQ(saves().size(), 2u);
        EXPECT_EQ(saves().at(1).files, saves().at(1).path);
        EXPECT_TRUE(pathExists(saves().at(1).path + file()));
        EXPECT_EQ(test::describeItem(slotFolder() + folder()), test::describeItem(folder()));
        EXPECT_TRUE(verifyBackups(install()).allIntact() || std::string(c.what) == "the latest save's copy damaged");
    }
}

// A copy changed after its save, its time put back, is not what its record
// says: the next save copies the live file afresh instead of sharing the
// damage, names the earlier copy, and the new save restores.
TEST_F(History, ACopyChangedWithItsTimePutBackIsCopiedAfreshNotShared)
{
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const std::string damaged = slotFolder() + file();
    const struct stat before = test::lstatOf(damaged);
    test::writeFile(damaged, "conf v9");  // as long as "conf v1"
    const timespec times[2] = {platform::fileStatOf(before).accessed, platform::fileStatOf(before).modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, damaged.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    const Report report = saveSlot(slot({file(), folder()}));
    EXPECT_EQ(outcomeOf(report, file()), Outcome::Copied);
    const std::string named = "the earlier save's copy of " + file()
                              + " no longer matched its record and was copied afresh";
    for (const ItemReport& item : report.items)
        EXPECT_EQ(item.cleanup, item.path == file() ? std::vector<std::string>{named} : std::vector<std::string>{})
            << item.path;
    const std::string earlier = saves().at(1).path;
    EXPECT_NE(inodeOf(slotFolder() + file()), inodeOf(earlier + file()));
    EXPECT_EQ(test::readFile(slotFolder() + file()), "conf v1");
    // What was unchanged is still shared.
    const std::string kept = folder() + "/sub/b.txt";
    EXPECT_TRUE(inodeOf(slotFolder() + kept) == inodeOf(earlier + kept) || sharesExtents(slotFolder() + kept));

    const VerifyReport verified = verifyBackups(install());
    ASSERT_EQ(verified.slotChecks.size(), 1u);
    ASSERT_EQ(verified.slotChecks[0].saves.size(), 2u);
    EXPECT_TRUE(verified.slotChecks[0].saves[0].intact());
    EXPECT_EQ(verified.slotChecks[0].saves[1].damaged, std::vector<std::string>{file()});

    test::writeFile(file(), "live");
    EXPECT_EQ(outcomeOf(restoreSlot(slot({file()})), file()), Outcome::Restored);
    EXPECT_EQ(test::readFile(file()), "conf v1");
}

// Sharing goes on once the history is full: an expired save's names, and
// the links of later saves, move a shared copy's change time but not its bytes.
TEST_F(History, UnchangedFilesStaySharedAcrossExpiries)
{
    const std::string kept = folder() + "/sub/b.txt";
    for (const int length : {2, 1}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(setHistoryLength(install(), length));
        letChangesSettle();
        for (int save = 0; save < 4; ++save) {
            const bool hadEarlier = test::exists(slotFolder() + kept);
            const ino_t earlierInode = hadEarlier ? inodeOf(slotFolder() + kept) : 0;
            const Report report = saveSlot(slot({folder()}));
            ASSERT_TRUE(report.allSucceeded());
            for (const ItemReport& item : report.items)
                EXPECT_EQ(item.cleanup, std::vector<std::string>{}) << item.path;
            if (hadEarlier) {
                EXPECT_TRUE(inodeOf(slotFolder() + kept) == earlierInode || sharesExtents(slotFolder() + kept)) << save;
            }
        }
        EXPECT_EQ(saves().size(), static_cast<std::size_t>(length));
        EXPECT_TRUE(verifyBackups(install()).allIntact());
    }
}

// A file written again within the clock tick of the write before keeps its
// times: one changed just before its copy was made is never trusted to it.
TEST_F(History, AFileChangedJustBeforeItsCopyIsCopiedAgain)
{
    test::writeFile(file(), "conf v2");
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    const std::string earlier = saves().at(1).path;
    EXPECT_NE(inodeOf(slotFolder() + file()), inodeOf(earlier + file()));
    // Quiet since: the next save shares it (and, nothing else having
    // changed, is the save before as it stands).
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    EXPECT_TRUE(inodeOf(slotFolder() + file()) == inodeOf(saves().at(1).files + file())
                || sharesExtents(slotFolder() + file()));
}

// A copy that has many names already gets a copy of its own instead of
// one more name, long before the file system would refuse it.
TEST_F(History, ACopyWithVeryManyNamesIsCopiedInstead)
{
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    const std::string crowded = slotFolder() + file();
    test::makeDirs(dir_ / "names");
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(::link(crowded.c_str(), (dir_ / ("names/" + std::to_string(i))).c_str()), 0);
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    EXPECT_NE(inodeOf(slotFolder() + file()), inodeOf(saves().at(1).path + file()));
    EXPECT_EQ(test::lstatOf(slotFolder() + file()).st_nlink, 1u);
    EXPECT_EQ(test::readFile(slotFolder() + file()), "conf v1");
}

TEST_F(History, NamesOfOneFileStayOneFileAndSeparateFilesStaySeparate)
{
    const std::string one = folder() + "/one";
    const std::string other = folder() + "/sub/other";
    test::writeFile(one, "same");
    ASSERT_EQ(::link(one.c_str(), other.c_str()), 0);
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    EXPECT_EQ(inodeOf(slotFolder() + one), inodeOf(slotFolder() + other));

    // Now two files alike in every way the check looks at, whose earlier
    // copies were one file: the new backup must hold two.
    ASSERT_EQ(::unlink(other.c_str()), 0);
    ASSERT_TRUE(copyPath(one, other).ok());
    letChangesSettle();
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    EXPECT_NE(inodeOf(slotFolder() + one), inodeOf(slotFolder() + other));
    EXPECT_EQ(test::describeItem(slotFolder() + folder()), test::describeItem(folder()));
    test::writeFile(one, "changed");
    EXPECT_TRUE(restoreSlot(slot({folder()})).allSucceeded());
    EXPECT_NE(inodeOf(one), inodeOf(other));
    EXPECT_EQ(test::readFile(other), "same");
}

TEST_F(History, AnItemGoneAtASaveIsStillInTheEarlierSave)
{
    const auto savedFolder = test::describeItem(folder());
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    ASSERT_TRUE(removeTree(folder()).ok());
    const Report report = saveSlot(slot({file(), folder()}));
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::Missing);
    EXPECT_FALSE(test::exists(slotFolder() + folder()));
    const std::vector<HistoryEntry> all = saves();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(test::describeItem(all[1].path + folder()), savedFolder);

    SlotContext context = slot({folder()});
    context.fromSave = all[1].path;
    EXPECT_TRUE(restoreSlot(context).allSucceeded());
    EXPECT_EQ(test::describeItem(folder()), savedFolder);
}

TEST_F(History, RestoreFromAnythingButOneOfTheSlotsSavesIsRefused)
{
    saveNumbered(1, 2);
    ASSERT_TRUE(saveSlot(slot({file()}, "04-/Applications/Other.app")).allSucceeded());
    const std::string earlier = saves().at(1).path;
    // An entry's name on a link that leads elsewhere, inside the history.
    const std::string linked = historyFolder() + "/" + entryName(EntryKind::Save, 1);
    ASSERT_EQ(::symlink(earlier.c_str(), linked.c_str()), 0);
    const std::vector<std::string> hostile = {
        "/",
        install() + "/SavedPrefs/04-Other",
        historyFolder(),
        historyFolder() + "/../03-Safari/" + fileNameOf(earlier),
        earlier + "/",
        historyFolder() + "/" + entryName(EntryKind::Save, 2),
        linked,
        "relative/" + fileNameOf(earlier),
    };
    test::writeFile(file(), "live");
    for (const std::string& from : hostile) {
        SCOPED_TRACE(from);
        SlotContext context = slot({file(), folder()});
        context.fromSave = from;
        const Report report = restoreSlot(context);
        ASSERT_EQ(report.items.size(), 2u);
        for (const ItemReport& item : report.items) {
            EXPECT_EQ(item.outcome, Outcome::Refused);
            EXPECT_NE(item.reason.find("is not one of this slot's saves"), std::string::npos) << item.reason;
        }
        EXPECT_EQ(test::readFile(file()), "live");
    }
}

TEST_F(History, AFailedSaveAddsNoHistoryEntry)
{
    if (!test::canRunAsNobody())
        GTEST_SKIP() << "needs root, to make a file its owner cannot read as another user";
    saveNumbered(1, 1);
    test::chownTree(dir_.path(), test::kNobody, test::kNobody);
    ASSERT_EQ(::chmod((folder() + "/a.txt").c_str(), 0), 0);
    const std::optional<Report> report = test::runAsNobody([&] { return saveSlot(slot({file(), folder()})); });
    ASSERT_TRUE(report);
    EXPECT_EQ(outcomeOf(*report, folder()), Outcome::Failed);
    EXPECT_EQ(saves().size(), 1u);
    EXPECT_EQ(test::readFile(slotFolder() + file()), "conf 1");
    expectNoTemporaryNames();
}

}  // namespace
}  // namespace tolva
