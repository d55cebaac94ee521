// What a backup tree brings with it (a data folder copied from another
// machine, or planted) never leads an operation outside the user's items:
// journal records naming other paths are ignored and reported once, links
// inside the backup tree are never written through, and a pipe in the
// journal's place does not hold an operation up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/journal.h"
#include "core/backup/undo_operation.h"
#include "core/base/paths.h"
#include "core/fs/tempnames.h"
#include "backup/support/engine_fixture.h"

namespace tolva {
namespace {

std::string cleanupText(const Report& report)
{
    std::string text;
    for (const std::string& line : report.cleanup)
        text += line + "\n";
    return text;
}

class BackupTreeScope : public test::Engine {
protected:
    std::string backupFolder() const { return install() + "/SavedPrefs"; }
    std::string outside() const { return dir_ / "outside"; }
    std::string beside(const std::string& live, const std::string& kind) const
    {
        return parentPath(live) + "/" + temporaryName(kind, fileNameOf(live));
    }
    void plant(const JournalRecord& record) const
    {
        Journal journal(backupFolder());
        const Result<void> added = journal.add(record);
        ASSERT_TRUE(added.has_value()) << added.error().message;
    }
};

using Operation = std::function<Report(const SlotContext&)>;

const std::vector<std::pair<const char*, Operation>>& slotOperations()
{
    static const std::vector<std::pair<const char*, Operation>> operations = {{"save", saveSlot},
                                                                              {"restore", restoreSlot},
                                                                              {"delete", deleteSlot}};
    return operations;
}

// Each way a planted record could act outside the listed items, met by each
// operation: nothing it names is renamed, removed or moved, and it is
// reported once.
TEST_F(BackupTreeScope, RecordsActingOutsideTheListedItemsAreIgnoredAndReportedOnce)
{
    struct Case {
        const char* what;
        // Plants what the record acts on and the record; gives the live path.
        std::function<std::string()> plantRecord;
    };
    const std::string elsewhere = dir_ / "elsewhere";
    const std::vector<Case> cases = {
        {"a crafted file renamed into an outside path",
         [&] {
             const std::string live = outside() + "/autostart.desktop";
             const JournalRecord r{live, beside(live, "new"), beside(live, "old")};
             test::writeFile(r.oldCopy, "crafted");
             plant(r);
             return live;
         }},
        {"an outside folder with a temporary name removed",
         [&] {
             const std::string live = outside() + "/data";
             const JournalRecord r{live, beside(live, "new"), beside(live, "old")};
             test::makeDirs(live);
             test::makeDirs(r.newCopy);
             test::writeFile(live + "/kept", "the user's");
             test::writeFile(r.newCopy + "/precious", "the user's too");
             plant(r);
             return live;
         }},
        {"a folder beside a listed item moved into a history elsewhere",
         [&] {
             const JournalRecord r{file(), beside(file(), "new"), beside(file(), "old"),
                                   elsewhere + "/.tolva-history/03-Safari/entry/app.conf"};
             test::makeDirs(r.newCopy);
             test::writeFile(r.newCopy + "/precious", "the user's");
             JournalRecord withIdentity = r;
             withIdentity.keepIdentity = identityOf(r.newCopy);
             plant(withIdentity);
             return file();
         }},
        {"temporary names in another folder than the live path",
         [&] {
             const std::string live = outside() + "/autostart.desktop";
             const JournalRecord r{live, backupFolder() + "/" + temporaryName("new", "x"),
                                   backupFolder() + "/" + temporaryName("old", "x")};
             test::writeFile(r.oldCopy, "crafted");
             plant(r);
             return live;
         }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, operation] : slotOperations()) {
            SCOPED_TRACE(std::string(c.what) + ", at " + name);
            ASSERT_EQ(std::system(("rm -rf '" + outside() + "' '" + elsewhere + "' '" + install() + "' '" + home()
                                   + "/.config/.tolva-tmp-'*")
                                      .c_str()),
                      0);
            test::makeDirs(outside());
            test::writeFile(outside() + "/marker", "outside");
            test::writeFile(file(), "conf v1");
            ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
            const std::string live = c.plantRecord();
            const auto outsideBefore = test::describeTree(outside());
            const auto besideBefore = test::describeTree(parentPath(file()));

            const Report report = operation(slot({file()}));

            EXPECT_EQ(test::describeTree(outside()), outsideBefore);
            EXPECT_FALSE(test::exists(elsewhere));
            // Only the listed item itself may have changed beside it.
            auto besideAfter = test::describeTree(parentPath(file()));
            auto expected = besideBefore;
            besideAfter.erase(fileNameOf(file()));
            expected.erase(fileNameOf(file()));
            EXPECT_EQ(besideAfter, expected);
            const std::string text = cleanupText(report);
            EXPECT_EQ(test::countOf(text, "journal record ignored"), 1) << text;
            EXPECT_NE(text.find(live + ": journal record ignored"), std::string::npos) << text;
            // Dropped: the next operation has nothing more to say about it.
            EXPECT_EQ(test::countOf(cleanupText(saveSlot(slot({file()}))), "journal record ignored"), 0);
        }
    }
}

// Records an operation of this install folder writes still settle: a restore
// killed with the live item aside, a delete killed with the item moved aside
// on its way into the undo entry, an expiry killed midway.
TEST_F(BackupTreeScope, RecordsOfListedItemsAndOfTheBackupTreeStillRecover)
{
    ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    const std::string entry = backupFolder() + "/.tolva-history/03-Safari/20261212-120000-000-delete";
    const JournalRecord restore{file(), beside(file(), "new"), beside(file(), "old")};
    const JournalRecord del{folder(), beside(folder(), "new"), beside(folder(), "old"), entry + folder()};
    const std::string expired = backupFolder() + "/.tolva-history/03-Safari/20261212-110000-000-save";
    const JournalRecord expiry{expired, beside(expired, "new"), beside(expired, "old")};
    plant(restore);
    plant(del);
    plant(expiry);
    ASSERT_EQ(::rename(file().c_str(), restore.oldCopy.c_str()), 0);
    ASSERT_EQ(::rename(folder().c_str(), del.oldCopy.c_str()), 0);
    test::makeDirs(expiry.newCopy);
    test::writeFile(expiry.newCopy + "/.tolva-saved-items", "half removed");

    const Report report = restoreSlot(slot({file(), folder()}));
    EXPECT_EQ(test::countOf(cleanupText(report), "journal record ignored"), 0) << cleanupText(report);
    EXPECT_TRUE(report.allSucceeded());
    EXPECT_FALSE(test::exists(expiry.newCopy));
    expectNoTemporaryNames();
    // Recovery put both back before the restore replaced them; the undo
    // entry the restore made holds them.
    const std::optional<UndoEntry> undoEntry =
        latestUndoEntry(install(), test::undoOptionsOf(slot({file(), folder()})).listed);
    ASSERT_TRUE(undoEntry);
    EXPECT_EQ(test::readFile(undoEntry->entry.path + file()), "conf v1");
    EXPECT_EQ(test::readFile(undoEntry->entry.path + folder() + "/a.txt"), "a v1");
}

// A link planted in the backup tree, at each place an operation makes or
// enters a folder below the backup folder, met by each operation: the
// folder it leads to is left exactly as it was, and the items are not lost.
TEST_F(BackupTreeScope, LinksInTheBackupTreeAreNeverWrittenThrough)
{
    struct Place {
        const char* what;
        std::function<std::string(const UndoEntry&)> path;  // the folder replaced by a link
    };
    const std::vector<Place> places = {
        {"the history", [&](const UndoEntry&) { return backupFolder() + "/.tolva-history"; }},
        {"the slot's history", [&](const UndoEntry&) { return backupFolder() + "/.tolva-history/03-Safari"; }},
        {"the slot backup folder", [&](const UndoEntry&) { return slotFolder(); }},
        {"a folder inside an undo entry", [&](const UndoEntry& e) { return e.entry.path + home() + "/.config"; }},
    };
    const std::vector<std::pair<const char*, std::function<Report(const UndoEntry&)>>> operations = {
        {"save",
         [&](const UndoEntry&) {
             return saveSlot(slot({file(), folder()}));
         }},
        {"restore",
         [&](const UndoEntry&) {
             return restoreSlot(slot({file(), folder()}));
         }},
        {"delete",
         [&](const UndoEntry&) {
             return deleteSlot(slot({file(), folder()}));
         }},
        {"undo",
         [&](const UndoEntry& e) {
             return undo(install(), home(), e, test::undoOptionsOf(slot({file(), folder()})));
         }},
    };
    const std::string target = dir_ / "target";
    for (const Place& place : places) {
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(std::string(place.what) + ", at " + name);
            ASSERT_EQ(std::system(("rm -rf '" + target + "' '" + install() + "' '" + home() + "'").c_str()), 0);
            SetUp();
            // Two saves (one in the history), then a restore to undo.
            ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
            test::writeFile(file(), "conf v2");
            ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
            test::writeFile(file(), "conf v3");
            ASSERT_TRUE(restoreSlot(slot({file(), folder()})).allSucceeded());
            const std::optional<UndoEntry> entry =
                latestUndoEntry(install(), test::undoOptionsOf(slot({file(), folder()})).listed);
            ASSERT_TRUE(entry);
            // The real folder moves to the link's target: what is written
            // through the link shows there.
            const std::string at = place.path(*entry);
            ASSERT_EQ(::rename(at.c_str(), target.c_str()), 0) << at;
            ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);
            const auto before = test::describeTree(target);
            const std::string liveBefore = test::readFile(file());

            const Report report = operation(*entry);

            EXPECT_EQ(test::describeTree(target), before) << cleanupText(report);
            EXPECT_EQ(test::lstatOf(at).st_mode & S_IFMT, static_cast<mode_t>(S_IFLNK));
            if (std::string(name) != "delete") {
                EXPECT_TRUE(test::exists(file()));
                EXPECT_TRUE(test::exists(folder() + "/a.txt"));
            }
            // Nor is a save read through a link: the live item keeps what it held.
            if (std::string(name) == "save"
                || (std::string(name) == "restore" && std::string(place.what) == "the slot backup folder")) {
                EXPECT_EQ(test::readFile(file()), liveBefore);
            }
        }
    }
}

// A pipe in the journal's place is refused, not waited on: the operation
// ends and says why.
TEST_F(BackupTreeScope, PipeInTheJournalsPlaceDoesNotHoldAnOperationUp)
{
    ASSERT_TRUE(saveSlot(slot({file()})).allSucceeded());
    const std::string journal = backupFolder() + "/.tolva-tmp-journal";
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    std::future<Report> saving = std::async(std::launch::async, [&] { return saveSlot(slot({file()})); });
    if (saving.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // A thread stuck on a pipe cannot be let go: the run ends here, failed.
        std::fprintf(stderr, "the save waits on the pipe %s\n", journal.c_str());
        std::_Exit(1);
    }
    const Report report = saving.get();
    const std::string text = cleanupText(report);
    EXPECT_NE(text.find(journal + ": not a regular file"), std::string::npos) << text;
    EXPECT_FALSE(report.allSucceeded());
    EXPECT_EQ(test::lstatOf(journal).st_mode & S_IFMT, static_cast<mode_t>(S_IFIFO));
}

}  // namespace
}  // namespace tolva
