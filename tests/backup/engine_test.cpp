// Save, restore and delete of a slot on real trees: the backup layout, what
// each operation reports, and that nothing is lost when something fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/backup/engine.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/manifest.h"
#include "core/store/slot_store.h"
#include "core/store/store.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::countOf;
using test::Engine;
using test::TempDir;

// Each item is copied to the slot folder followed by its absolute path. For example, file() lands
// at slotFolder() + file().
TEST_F(Engine, SaveCopiesEachItemToItsAbsolutePathInTheSlotFolder)
{
    testing::internal::CaptureStderr();
    const Report report = saveSlot(slot({file(), folder()}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(report.allSucceeded());
    EXPECT_EQ(report.itemsDone(), 2u);
    // One "Copy operation." line is logged for each listed item, so two items give two lines.
    EXPECT_EQ(countOf(log, "Copy operation."), 2);
    EXPECT_EQ(test::readFile(slotFolder() + file()), "conf v1");
    EXPECT_EQ(test::describeItem(slotFolder() + folder()), test::describeItem(folder()));
    expectNoTemporaryNames();
}

TEST_F(Engine, RestoreReplacesFilesAndWholeFolders)
{
    // The description is taken before the save so it holds the v1 state the restore must bring
    // back.
    const auto savedFolder = test::describeItem(folder());
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    test::writeFile(file(), "conf v2");
    test::writeFile(folder() + "/a.txt", "a v2");
    // This file was never saved and must be gone after the restore, which shows a folder is
    // replaced whole, not merged.
    test::writeFile(folder() + "/added-later", "gone after restore");

    testing::internal::CaptureStderr();
    const Report report = restoreSlot(slot({file(), folder()}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(report.allSucceeded());
    EXPECT_EQ(report.itemsDone(), 2u);
    // One "Restore operation." line per item, as for saves.
    EXPECT_EQ(countOf(log, "Restore operation."), 2);
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(test::describeItem(folder()), savedFolder);
    expectNoTemporaryNames();
}

TEST_F(Engine, RestoreReplacesAFolderByAFileAndAFileByAFolder)
{
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const auto savedFolder = test::describeItem(folder());
    // The file becomes a folder and the folder becomes a file, so the restore must swap each kind
    // back.
    ASSERT_TRUE(removeTree(file()).ok());
    test::makeDirs(file() + "/now-a-folder");
    ASSERT_TRUE(removeTree(folder()).ok());
    test::writeFile(folder(), "now a file");
    EXPECT_TRUE(restoreSlot(slot({file(), folder()})).allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(test::describeItem(folder()), savedFolder);
    expectNoTemporaryNames();
}

TEST_F(Engine, DeleteRemovesItemsAndLeavesTheBackupForALaterRestore)
{
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const auto backup = test::describeTree(slotFolder());
    // Delete acts only on the live items, so the backup tree must be identical afterwards.
    const Report report = deleteSlot(slot({file(), folder()}));
    EXPECT_EQ(report.itemsDone(), 2u);
    EXPECT_FALSE(test::exists(file()));
    EXPECT_FALSE(test::exists(folder()));
    EXPECT_EQ(test::describeTree(slotFolder()), backup);
    // The untouched backup is then restored over the deleted items.
    EXPECT_TRUE(restoreSlot(slot({file(), folder()})).allSucceeded());
    EXPECT_EQ(test::readFile(folder() + "/sub/b.txt"), "b v1");
}

TEST_F(Engine, ItemMissingAtSaveIsLeftOutAndTheOthersAreSaved)
{
    const std::string missing = home() + "/.config/never-there";
    testing::internal::CaptureStderr();
    // An item that is not there does not fail the save: it is reported Missing, the others are
    // copied, and every item is still logged.
    const Report report = saveSlot(slot({missing, file()}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(report.allSucceeded());
    EXPECT_EQ(outcomeOf(report, missing), Outcome::Missing);
    EXPECT_EQ(outcomeOf(report, file()), Outcome::Copied);
    EXPECT_EQ(countOf(log, "Copy operation."), 2);
    EXPECT_FALSE(test::exists(slotFolder() + missing));
    EXPECT_EQ(test::readFile(slotFolder() + file()), "conf v1");
}

// Only a file deep inside a folder was saved; the folder is listed later. The
// backup holds that folder only on the way to the file's copy, so it is no
// copy of the folder: restoring it would drop everything else in it.
TEST_F(Engine, FolderThatWasOnlyOnTheWayToASavedItemHasNoBackupCopy)
{
    const std::string inner = folder() + "/sub/b.txt";
    const std::string parent = home() + "/.config";
    // Only the deep file is saved, so its ancestors exist in the backup only as the path leading
    // to its copy.
    ASSERT_TRUE(saveSlot(slot({inner})).allSucceeded());
    test::writeFile(folder() + "/a.txt", "a v2, written after the save");
    test::writeFile(inner, "b v2");
    const auto before = test::describeItem(parent);
    // Each ancestor, listed alone, is reported NoBackupCopy, and the live parent is compared to be
    // sure nothing under it changed.
    for (const std::string& listed : {parent, folder(), folder() + "/sub"}) {
        const Report report = restoreSlot(slot({listed}));
        EXPECT_EQ(outcomeOf(report, listed), Outcome::NoBackupCopy) << listed;
        EXPECT_EQ(test::describeItem(parent), before) << listed;
    }
    // Listed with the item itself, the item alone is restored.
    const Report both = restoreSlot(slot({parent, inner}));
    EXPECT_EQ(outcomeOf(both, parent), Outcome::NoBackupCopy);
    EXPECT_EQ(outcomeOf(both, inner), Outcome::Restored);
    EXPECT_EQ(test::readFile(inner), "b v1");
    EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v2, written after the save");
    // A file inside a saved folder is covered by the folder's copy.
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    test::writeFile(inner, "b v3");
    EXPECT_EQ(outcomeOf(restoreSlot(slot({inner})), inner), Outcome::Restored);
    EXPECT_EQ(test::readFile(inner), "b v1");
    expectNoTemporaryNames();
}

// Backups made before the record of saved items existed stay usable: every
// copy in them counts. A record that cannot be read restores nothing.
TEST_F(Engine, BackupWithoutARecordIsRestoredAsSavedAndAnUnreadableRecordTouchesNothing)
{
    ASSERT_TRUE(saveSlot(slot({folder(), file()})).allSucceeded());
    // With the record removed, every copy in the slot folder counts, so the folder restore brings
    // back a v1.
    ASSERT_EQ(::unlink((slotFolder() + "/" + kManifestName).c_str()), 0);
    test::writeFile(folder() + "/a.txt", "a v2");
    EXPECT_TRUE(restoreSlot(slot({folder(), file()})).allSucceeded());
    EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v1");

    // Garbage in the record makes the restore fail for that item with a reason and leave the live
    // content at v2.
    test::writeFile(slotFolder() + "/" + kManifestName, "not a record");
    test::writeFile(folder() + "/a.txt", "a v2");
    const Report report = restoreSlot(slot({folder()}));
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::Failed);
    EXPECT_NE(report.items[0].reason.find("record of saved items cannot be read"), std::string::npos)
        << report.items[0].reason;
    EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v2");
}

TEST_F(Engine, ItemMissingAtSaveSaysPlainlyThatItsEarlierCopyIsGone)
{
    const std::string never = home() + "/.config/never-there";
    ASSERT_TRUE(saveSlot(slot({file(), folder(), never})).allSucceeded());
    ASSERT_TRUE(removeTree(folder()).ok());  // the application wiped its settings
    // The folder had a copy from the first save and is gone at the second. It is reported Missing,
    // and its reason differs from the item that never existed.
    const Report report = saveSlot(slot({file(), folder(), never}));
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::Missing);
    const auto reasonOf = [&](const std::string& path) {
        for (const ItemReport& item : report.items)
            if (item.path == path)
                return item.reason;
        return std::string();
    };
    EXPECT_NE(reasonOf(folder()).find("no longer holds the copy saved before"), std::string::npos)
        << reasonOf(folder());
    EXPECT_EQ(reasonOf(never), "left out of the backup");  // it never had a copy
    // The earlier copy of the vanished folder is removed from the backup.
    EXPECT_FALSE(test::exists(slotFolder() + folder()));
}

// Names of one file, holes and special files come back as they were saved,
// in the backup and in the live folder after a restore.
TEST_F(Engine, RoundTripKeepsLinkedNamesHolesPipesAndSockets)
{
    const std::string data = folder() + "/data";
    test::makeDirs(data);
    test::writeFile(data + "/db", "shared");
    // A second hard name for db, then a pipe and a socket, none of which a plain byte copy would
    // reproduce.
    ASSERT_EQ(::link((data + "/db").c_str(), (folder() + "/db-again").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder() + "/control").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((folder() + "/agent.sock").c_str(), S_IFSOCK | 0600, 0), 0);
    const std::string sparse = folder() + "/sparse.img";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Writing 4 bytes at 1 MiB (1048576) leaves a hole before them. Truncating to 16 MiB
        // (16777216) adds a trailing hole, so the file uses far fewer blocks than its size.
        ASSERT_EQ(::pwrite(fd, "data", 4, 1 << 20), 4);
        ASSERT_EQ(::ftruncate(fd, 16 << 20), 0);
        ::close(fd);
    }
    const auto live = test::describeItem(folder());
    // Gives -1 when stat fails, so a missing copy cannot pass the block check by having zero
    // blocks.
    const auto blocksOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_blocks : -1;
    };
    const auto linksOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
    };
    // The live block count is the yardstick. A copy that filled the holes would need blocks for
    // the full 16 MiB, far beyond the 64-block slack allowed below.
    const blkcnt_t sparseBlocks = blocksOf(sparse);

    const Report save = saveSlot(slot({folder()}));
    EXPECT_TRUE(save.allSucceeded());
    EXPECT_EQ(save.items.size(), 1u) << "nothing left out";
    EXPECT_EQ(test::describeItem(slotFolder() + folder()), live);
    // A link count of 2 in the backup means db and db-again stayed one file in the copy.
    EXPECT_EQ(linksOf(slotFolder() + data + "/db"), 2u);
    EXPECT_LE(blocksOf(slotFolder() + sparse), sparseBlocks + 64);

    ASSERT_TRUE(removeTree(folder()).ok());
    const Report restore = restoreSlot(slot({folder()}));
    EXPECT_TRUE(restore.allSucceeded());
    EXPECT_EQ(restore.items.size(), 1u);
    EXPECT_EQ(test::describeItem(folder()), live);
    EXPECT_EQ(linksOf(data + "/db"), 2u);
    struct stat one {
    }, other{};
    ASSERT_EQ(::stat((data + "/db").c_str(), &one), 0);
    ASSERT_EQ(::stat((folder() + "/db-again").c_str(), &other), 0);
    // After the restore both names must share one inode again, not be two equal files.
    EXPECT_EQ(one.st_ino, other.st_ino);
    EXPECT_LE(blocksOf(sparse), sparseBlocks + 64);
    expectNoTemporaryNames();
}

TEST_F(Engine, FolderWithAnItemInsideOrAnItemTwiceEndsAsIfListedOnce)
{
    const std::string inner = folder() + "/sub/b.txt";
    // The copies, without the records of what was listed.
    const auto copies = [&] {
        auto tree = test::describeTree(slotFolder());
        tree.erase(kManifestName);
        tree.erase(kContentsName);
        return tree;
    };
    ASSERT_TRUE(saveSlot(slot({folder()})).allSucceeded());
    const auto once = copies();
    // The folder with its own inner file, in both orders, and the folder listed twice.
    const std::vector<std::vector<std::string>> lists = {{folder(), inner}, {inner, folder()}, {folder(), folder()}};
    for (const auto& list : lists) {
        // Each list must produce exactly the copies of the folder listed once.
        EXPECT_TRUE(saveSlot(slot(list)).allSucceeded());
        EXPECT_EQ(copies(), once);
        test::writeFile(inner, "changed");
        EXPECT_TRUE(restoreSlot(slot(list)).allSucceeded());
        EXPECT_EQ(test::readFile(inner), "b v1");
    }
    expectNoTemporaryNames();
}

TEST_F(Engine, EmptyListSaveDropsTheSlotBackupAndRestoreAndDeleteDoNothing)
{
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    // Saving an empty list removes the slot's backup folder altogether.
    const Report save = saveSlot(slot({}));
    EXPECT_TRUE(save.items.empty());
    EXPECT_FALSE(test::exists(slotFolder()));
    EXPECT_TRUE(restoreSlot(slot({})).items.empty());
    EXPECT_TRUE(deleteSlot(slot({})).items.empty());
    // Neither the empty save nor the empty restore or delete touches the live file.
    EXPECT_EQ(test::readFile(file()), "conf v1");
}

TEST_F(Engine, UnassignedSlotUsesUnaUnassigned)
{
    // The slot named "Unassigned" is stored under SavedPrefs/UnaUnassigned.
    EXPECT_TRUE(saveSlot(slot({file()}, "Unassigned")).allSucceeded());
    EXPECT_EQ(test::readFile(install() + "/SavedPrefs/UnaUnassigned" + file()), "conf v1");
    saveSlot(slot({}, "Unassigned"));
    EXPECT_FALSE(test::exists(install() + "/SavedPrefs/UnaUnassigned"));
}

TEST_F(Engine, RestoreMakesVanishedParentFoldersAgain)
{
    // Only the deep file is saved; then its whole parent chain is removed.
    ASSERT_TRUE(saveSlot(slot({folder() + "/sub/b.txt"})).allSucceeded());
    ASSERT_TRUE(removeTree(home() + "/.config").ok());
    EXPECT_TRUE(restoreSlot(slot({folder() + "/sub/b.txt"})).allSucceeded());
    EXPECT_EQ(test::readFile(folder() + "/sub/b.txt"), "b v1");
    struct stat st {};
    ASSERT_EQ(::stat((folder() + "/sub").c_str(), &st), 0);
    // The umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Recreated parent folders get 0777 less the umask, as createWritableDirectory makes them.
    EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
}

TEST_F(Engine, RestoreWithoutABackupCopyLeavesTheLiveItemUntouched)
{
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    const auto live = test::describeItem(folder());
    // The folder was never saved: it is reported NoBackupCopy and left as it is, while the file in
    // the same restore is still restored.
    const Report report = restoreSlot(slot({folder(), file()}));
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::NoBackupCopy);
    EXPECT_EQ(outcomeOf(report, file()), Outcome::Restored);
    EXPECT_EQ(test::describeItem(folder()), live);
}

TEST_F(Engine, LinksAreSavedAndRestoredAsLinks)
{
    const std::string link = home() + "/.config/link-to-root";
    const std::string loop = home() + "/.config/app/loop";
    // A link to "/" and a link inside the folder that points at itself. Following either would
    // copy the whole system or never end.
    ASSERT_EQ(::symlink("/", link.c_str()), 0);
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    const Report save = saveSlot(slot({link, folder()}));
    ASSERT_TRUE(save.allSucceeded());
    // The "." entry describes the item itself, here a link and not a copied tree.
    EXPECT_EQ(test::describeItem(slotFolder() + link).at("."), "link -> /");
    // The listed link, not the link inside the folder, is named once.
    ASSERT_EQ(save.items.size(), 2u);
    // Only the listed link gets a reason; the looping link inside the folder is copied silently as
    // part of the folder.
    EXPECT_EQ(save.items[0].reason, "the backup holds a link to /, not /'s content");
    EXPECT_EQ(save.items[1].reason, "");
    ASSERT_TRUE(removeTree(link).ok());
    ASSERT_TRUE(removeTree(loop).ok());
    EXPECT_TRUE(restoreSlot(slot({link, folder()})).allSucceeded());
    EXPECT_EQ(test::describeItem(link).at("."), "link -> /");
    EXPECT_EQ(test::describeItem(loop).at("."), "link -> loop");
    EXPECT_TRUE(deleteSlot(slot({link})).allSucceeded());
    // Deleting the link must not reach its target, so the system's top folders are still there.
    EXPECT_TRUE(test::exists("/bin") || test::exists("/usr"));  // the link went, not its target
}

// "linked/" in a list names the link "linked", as the store hands it to an
// operation: the slash would make the save follow the link, and the restore
// put a folder in its place.
TEST_F(Engine, ALinkListedWithATrailingSlashIsSavedAndRestoredAsALink)
{
    const std::string target = home() + "/elsewhere";
    const std::string linked = home() + "/.config/linked";
    test::makeDirs(target);
    test::writeFile(target + "/t.txt", "t1");
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    StoreData files = emptyStore(install());
    // The stored key is at index 2 and the context is taken for slot 3; the test relies on these
    // naming the same slot.
    files.slotKeys[2] = "03-/Applications/Safari.app";
    // The link is listed with a trailing slash, as a user might write it.
    files.preferenceLists[files.slotKeys[2]] = {linked + "/"};
    ASSERT_TRUE(writeStore(files).empty());
    SlotStore store(install());
    store.load();
    SlotContext context = store.contextOf(3);
    // The home folder is pointed at the test's own home so the listed path resolves there.
    context.homeFolder = home();

    ASSERT_TRUE(saveSlot(context).allSucceeded());
    // The backup holds the link alone, with no copy of the target's contents.
    EXPECT_EQ(test::describeItem(slotFolder() + linked),
              (std::map<std::string, std::string>{{".", "link -> " + target}}));
    ASSERT_EQ(::unlink(linked.c_str()), 0);
    const std::map<std::string, std::string> targetBefore = test::describeItem(target);
    ASSERT_TRUE(restoreSlot(context).allSucceeded());
    EXPECT_EQ(test::describeItem(linked).at("."), "link -> " + target);
    // The restore recreates the link and leaves the folder it points to exactly as it was.
    EXPECT_EQ(test::describeItem(target), targetBefore);
    EXPECT_EQ(test::readFile(target + "/t.txt"), "t1");
}

// A listed folder holds a link to a folder elsewhere, and an item reached
// through that link is listed too: its backup copy path would run through
// the link's copy, out of the backup and onto the live item.
TEST_F(Engine, ItemReachedThroughALinkInAListedFolderNeverLeadsOutOfTheBackup)
{
    // The link target lies outside the home folder, so any write through it would touch a live
    // item elsewhere.
    const std::string elsewhere = dir_ / "elsewhere";
    test::makeDirs(elsewhere);
    test::writeFile(elsewhere + "/db", "live db");
    const std::string link = folder() + "/data";
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    const std::string inner = link + "/db";
    // Both list orders are tried, since the inner item may be processed before or after its
    // folder.
    for (const auto& list : std::vector<std::vector<std::string>>{{folder(), inner}, {inner, folder()}}) {
        const Report save = saveSlot(slot(list));
        // Saving the item reached through the link must never write onto the live db.
        EXPECT_EQ(test::readFile(elsewhere + "/db"), "live db");
        EXPECT_EQ(outcomeOf(save, folder()), Outcome::Copied);
        EXPECT_EQ(test::describeItem(slotFolder() + link).at("."), "link -> " + elsewhere);
        test::writeFile(folder() + "/a.txt", "a v2");
        const Report restore = restoreSlot(slot(list));
        EXPECT_EQ(outcomeOf(restore, folder()), Outcome::Restored);
        EXPECT_EQ(test::readFile(folder() + "/a.txt"), "a v1");
        // Restoring must not write through the link either.
        EXPECT_EQ(test::readFile(elsewhere + "/db"), "live db");
        EXPECT_EQ(test::describeItem(link).at("."), "link -> " + elsewhere);
    }
    expectNoTemporaryNames();
}

TEST_F(Engine, NameThatIsNotUtf8IsSavedRestoredAndDeleted)
{
    // The bytes \xe9 and \xff make the name invalid UTF-8, so the engine must treat names as raw
    // bytes.
    const std::string odd = home() + "/.config/r\xe9glages-\xff";
    test::writeFile(odd, "odd");
    ASSERT_TRUE(saveSlot(slot({odd})).allSucceeded());
    test::writeFile(odd, "changed");
    ASSERT_TRUE(restoreSlot(slot({odd})).allSucceeded());
    EXPECT_EQ(test::readFile(odd), "odd");
    ASSERT_TRUE(deleteSlot(slot({odd})).allSucceeded());
    EXPECT_FALSE(test::exists(odd));
}

TEST_F(Engine, ReadOnlyItemsAreSavedAndRestored)
{
    ::chmod(file().c_str(), 0444);
    ::chmod(folder().c_str(), 0555);
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    EXPECT_TRUE(restoreSlot(slot({file(), folder()})).allSucceeded());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // The restored file keeps 0444 and the restored folder keeps 0555.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    expectNoTemporaryNames();
}

// Cases that need permission bits to bite: run as an unprivileged user.
}  // namespace
}  // namespace tolva
