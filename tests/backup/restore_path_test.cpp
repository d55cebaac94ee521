// Restoring one entry alone, a file or folder inside a listed item or the
// item itself, on real trees: only that entry changes, through the same
// refusals, damage check and undo entry as a whole restore.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/backup/engine.h"
#include "core/backup/undo_operation.h"
#include "core/fs/fileops.h"
#include "backup/support/engine_fixture.h"

namespace tolva {
namespace {

class RestorePath : public test::Engine {
protected:
    std::string a() const { return folder() + "/a.txt"; }
    std::string b() const { return folder() + "/sub/b.txt"; }
    std::string link() const { return folder() + "/link"; }
    std::string copyOf(const std::string& item) const { return slotFolder() + item; }
    SlotContext listed() const { return slot({file(), folder()}); }

    // Saves the file and the folder (with a link in it), then changes both.
    void saveThenChange()
    {
        ASSERT_EQ(::symlink("a.txt", link().c_str()), 0);
        ASSERT_TRUE(saveSlot(listed()).allSucceeded());
        test::writeFile(file(), "conf v2");
        test::writeFile(a(), "a v2");
        test::writeFile(b(), "b v2");
        test::writeFile(folder() + "/sub/new.txt", "new");
    }

    static std::string only(const Report& report)
    {
        return report.items.size() == 1 ? report.items[0].reason
                                        : "reported items: " + std::to_string(report.items.size());
    }
};

TEST_F(RestorePath, OneFileComesBackAndItsSiblingsStayAsTheyAre)
{
    saveThenChange();
    const Report report = restorePath(listed(), a());
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(outcomeOf(report, a()), Outcome::Restored) << only(report);
    EXPECT_EQ(test::readFile(a()), "a v1");
    EXPECT_EQ(test::readFile(b()), "b v2");
    EXPECT_EQ(test::readFile(folder() + "/sub/new.txt"), "new");
    EXPECT_EQ(test::readFile(file()), "conf v2");
    expectNoTemporaryNames();
}

TEST_F(RestorePath, AFolderComesBackWholeAndAlone)
{
    saveThenChange();
    ASSERT_EQ(::chmod((folder() + "/sub").c_str(), 0700), 0);
    const Report report = restorePath(listed(), folder() + "/sub");
    EXPECT_EQ(outcomeOf(report, folder() + "/sub"), Outcome::Restored) << only(report);
    EXPECT_EQ(test::readFile(b()), "b v1");
    EXPECT_FALSE(test::exists(folder() + "/sub/new.txt")) << "the folder is the save's, whole";
    EXPECT_EQ(test::lstatOf(folder() + "/sub").st_mode & 07777, 0755u);
    EXPECT_EQ(test::readFile(a()), "a v2");
    // The listed item itself is restored alone too.
    EXPECT_EQ(outcomeOf(restorePath(listed(), file()), file()), Outcome::Restored);
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(test::readFile(a()), "a v2");
}

TEST_F(RestorePath, ALinkTurnedIntoAFileGetsItsLinkBack)
{
    saveThenChange();
    ASSERT_EQ(::unlink(link().c_str()), 0);
    test::writeFile(link(), "now a file");
    EXPECT_EQ(outcomeOf(restorePath(listed(), link()), link()), Outcome::Restored);
    ASSERT_TRUE(S_ISLNK(test::lstatOf(link()).st_mode));
    char target[64] = {};
    ASSERT_EQ(::readlink(link().c_str(), target, sizeof target - 1), 5);
    EXPECT_STREQ(target, "a.txt");
    EXPECT_EQ(test::readFile(a()), "a v2");
}

TEST_F(RestorePath, ARemovedFileComesBackWithTheFoldersOnItsWay)
{
    saveThenChange();
    ASSERT_EQ(::unlink(a().c_str()), 0);
    EXPECT_EQ(outcomeOf(restorePath(listed(), a()), a()), Outcome::Restored);
    EXPECT_EQ(test::readFile(a()), "a v1");

    // Its folder gone too: the folder is made again, empty but for the file.
    ASSERT_TRUE(removeTree(folder() + "/sub").ok());
    EXPECT_EQ(outcomeOf(restorePath(listed(), b()), b()), Outcome::Restored);
    EXPECT_EQ(test::readFile(b()), "b v1");
    EXPECT_FALSE(test::exists(folder() + "/sub/new.txt"));
    expectNoTemporaryNames();
}

TEST_F(RestorePath, UndoPutsBackWhatTheRestoreReplacedOrRemovesWhatItAdded)
{
    saveThenChange();
    ASSERT_TRUE(restorePath(listed(), a()).allSucceeded());
    std::optional<UndoEntry> entry = latestUndoEntry(install(), listedHome().listed);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "Restore of a.txt");
    ASSERT_EQ(entry->items.size(), 1u);
    EXPECT_EQ(entry->items[0].path, a());
    EXPECT_TRUE(undo(install(), home(), *entry, listedHome()).allSucceeded());
    EXPECT_EQ(test::readFile(a()), "a v2");
    EXPECT_EQ(test::readFile(b()), "b v2");

    ASSERT_TRUE(removeTree(b()).ok());
    ASSERT_TRUE(restorePath(listed(), b()).allSucceeded());
    entry = latestUndoEntry(install(), listedHome().listed);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "Restore of b.txt");
    EXPECT_TRUE(undo(install(), home(), *entry, listedHome()).allSucceeded());
    EXPECT_FALSE(test::exists(b())) << "it was not there before the restore";
    EXPECT_EQ(test::readFile(a()), "a v2");
    expectNoTemporaryNames();
}

TEST_F(RestorePath, ADamagedCopyIsRefusedWhileADamagedSiblingDoesNotStandInTheWay)
{
    saveThenChange();
    test::writeFile(copyOf(a()), "a v9");
    Report report = restorePath(listed(), a());
    EXPECT_EQ(outcomeOf(report, a()), Outcome::Refused);
    EXPECT_EQ(only(report).rfind("its backup copy is damaged (" + a() + ": ", 0), 0u) << only(report);
    EXPECT_EQ(test::readFile(a()), "a v2");
    EXPECT_FALSE(latestUndoEntry(install(), listedHome().listed)) << "nothing was touched";

    report = restorePath(listed(), b());
    EXPECT_EQ(outcomeOf(report, b()), Outcome::Restored) << only(report);
    EXPECT_EQ(test::readFile(b()), "b v1");
}

TEST_F(RestorePath, APathOutsideTheListedItemsOrBeyondALinkIsRefused)
{
    saveThenChange();
    test::writeFile(home() + "/.config/app.conf.old", "other");
    test::makeDirs(home() + "/elsewhere");
    struct Case {
        const char* name;
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {"beside the items", home() + "/.config/other.conf", "not one of the slot's listed items"},
        {"a name the item's name starts", home() + "/.config/app.conf.old", "not one of the slot's listed items"},
        {"the folder holding an item", home() + "/.config", "not one of the slot's listed items"},
        {"a parent reference", folder() + "/../app.conf.old", "\"..\" component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Report report = restorePath(listed(), c.path);
        ASSERT_EQ(report.items.size(), 1u);
        EXPECT_EQ(report.items[0].outcome, Outcome::Refused);
        EXPECT_NE(report.items[0].reason.find(c.why), std::string::npos) << report.items[0].reason;
    }
    EXPECT_EQ(test::readFile(home() + "/.config/app.conf.old"), "other");

    // The folder inside the item is a link now: the copy would land where it points.
    ASSERT_TRUE(removeTree(folder() + "/sub").ok());
    ASSERT_EQ(::symlink((home() + "/elsewhere").c_str(), (folder() + "/sub").c_str()), 0);
    const Report report = restorePath(listed(), b());
    EXPECT_EQ(outcomeOf(report, b()), Outcome::Refused);
    EXPECT_NE(only(report).find("which is not a folder now"), std::string::npos) << only(report);
    EXPECT_FALSE(test::exists(home() + "/elsewhere/b.txt"));
    EXPECT_FALSE(latestUndoEntry(install(), listedHome().listed));
}

}  // namespace
}  // namespace tolva
