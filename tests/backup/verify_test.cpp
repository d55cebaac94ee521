// Checking saves against their records on real trees: each kind of damage is
// found where it is, a damaged copy is never restored, and a save made before
// records existed is left unchecked and restores as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/contents.h"
#include "core/backup/verify.h"
#include "core/fs/fd.h"
#include "core/platform/platform.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::Engine;

class Verify : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        // The link is made before the first save, so the save holds a symlink that the
        // retargeted-link case can later change in the copy.
        ASSERT_EQ(::symlink("a.txt", (folder() + "/link").c_str()), 0);
        // Each test starts from one successful save of the slot with both items: file() and
        // folder(), with the link inside folder().
        ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
    }

    // Live paths are absolute, so the copy is the same path under the slot folder. For example,
    // "/x/a.txt" becomes slotFolder() + "/x/a.txt".
    std::string copyOf(const std::string& live) const { return slotFolder() + live; }

    // The check of the latest save, the slot backup folder.
    static SaveCheck latestSave(const VerifyReport& report)
    {
        // Expects exactly one slot whose first save is the latest one. Otherwise it records a
        // failure and returns an empty SaveCheck, so later expectations fail instead of reading
        // out of range.
        if (report.slotChecks.size() != 1 || report.slotChecks[0].saves.empty()
            || !report.slotChecks[0].saves[0].save.latest) {
            ADD_FAILURE() << "expected one slot with its latest save";
            return {};
        }
        return report.slotChecks[0].saves[0];
    }
};

TEST_F(Verify, AFreshSaveIsIntactAndProgressCountsItsBytes)
{
    // The progress callback must never report a smaller done count than before. The last total it
    // reports is kept for the byte count below.
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    const VerifyReport report = verifyBackups(install(), [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    ASSERT_EQ(report.slotChecks.size(), 1u);
    EXPECT_EQ(report.slotChecks[0].slotFolderName, "03-Safari");
    const SaveCheck save = latestSave(report);
    EXPECT_TRUE(save.recorded);
    EXPECT_TRUE(save.intact());
    EXPECT_TRUE(report.allIntact());
    // The three saved files hold 7 bytes ("conf v1") and 4 bytes each inside the folder, which
    // gives 15. The link adds nothing to the total, and the count ends complete.
    EXPECT_EQ(lastTotal, 7u + 4 + 4);
    EXPECT_EQ(lastDone, lastTotal);
    // A fresh save is damaged in neither item, so neither would be refused on restore.
    EXPECT_FALSE(damageOf(slotFolder(), folder()));
    EXPECT_FALSE(damageOf(slotFolder(), file()));
}

// Describes one way to spoil the folder item's copy. make alters the copy, path is relative to the
// item, kind picks the SaveCheck list that must name it, and why is text that the difference and
// the refusal reason must contain.
struct Damage {
    const char* name;
    std::function<void(const std::string& copyFolder)> make;
    const char* path;  // inside the folder item
    enum { Damaged, Missing, Extra } kind;
    const char* why;
};

TEST_F(Verify, EachKindOfDamageIsFoundAndItsCopyIsNeverRestored)
{
    // "a v9" has the same length as "a v1", so only the content record can catch that case. "a" is
    // shorter, so its size differs.
    const Damage damages[] = {
        {"a changed byte", [](const std::string& f) { test::writeFile(f + "/a.txt", "a v9"); }, "/a.txt",
         Damage::Damaged, "content differs from the save's record"},
        {"a cut file", [](const std::string& f) { test::writeFile(f + "/a.txt", "a"); }, "/a.txt", Damage::Damaged,
         "size differs"},
        {"a removed copy", [](const std::string& f) { ASSERT_EQ(::unlink((f + "/sub/b.txt").c_str()), 0); },
         "/sub/b.txt", Damage::Missing, "missing from the backup"},
        {"an added file", [](const std::string& f) { test::writeFile(f + "/sub/new.txt", "new"); }, "/sub/new.txt",
         Damage::Extra, "not in the save's record"},
        {"a retargeted link",
         [](const std::string& f) {
             // symlink() fails on an existing name, so the old link is removed before it is made
             // again with another target.
             ASSERT_EQ(::unlink((f + "/link").c_str()), 0);
             ASSERT_EQ(::symlink("sub/b.txt", (f + "/link").c_str()), 0);
         },
         "/link", Damage::Damaged, "the link points elsewhere"},
        {"a file replaced by a folder",
         [](const std::string& f) {
             // A nested folder is created where the file was, so the copy holds a non-empty folder
             // in the file's place.
             ASSERT_EQ(::unlink((f + "/sub/b.txt").c_str()), 0);
             test::makeDirs(f + "/sub/b.txt/inner");
         },
         "/sub/b.txt", Damage::Damaged, "a folder where the save held a file"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A new save is taken before each case, so every case damages the latest save.
        ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
        damage.make(copyOf(folder()));
        const std::string damaged = folder() + damage.path;

        const SaveCheck save = latestSave(verifyBackups(install()));
        // Chooses the list that this kind of damage must land in.
        const std::vector<std::string>& found = damage.kind == Damage::Damaged   ? save.damaged
                                                : damage.kind == Damage::Missing ? save.missing
                                                                                 : save.extra;
        EXPECT_EQ(found, std::vector<std::string>{damaged});
        // Across all four lists exactly one path is reported, so the damage is found only where it
        // was made.
        EXPECT_EQ(save.damaged.size() + save.missing.size() + save.extra.size() + save.unreadable.size(), 1u);
        // Only the Damaged kind carries a difference text to check, and only when one is present.
        if (damage.kind == Damage::Damaged && !save.differences.empty()) {
            EXPECT_NE(save.differences[0].find(damage.why), std::string::npos) << save.differences[0];
        }

        // The live items changed since; the damaged one stays as it is, the other is restored.
        test::writeFile(folder() + "/a.txt", "a live");
        test::writeFile(file(), "conf live");
        const auto liveFolder = test::describeItem(folder());
        const Report report = restoreSlot(slot({file(), folder()}));
        EXPECT_EQ(outcomeOf(report, folder()), Outcome::Refused);
        EXPECT_EQ(outcomeOf(report, file()), Outcome::Restored);
        EXPECT_EQ(test::describeItem(folder()), liveFolder);
        EXPECT_EQ(test::readFile(file()), "conf v1");
        for (const ItemReport& item : report.items)
            if (item.path == folder()) {
                // The reason starts with the refusal phrase and the damaged path, and it names
                // both the cause and that the item is left alone.
                EXPECT_EQ(item.reason.rfind("its backup copy is damaged (" + damaged + ": ", 0), 0u) << item.reason;
                EXPECT_NE(item.reason.find(damage.why), std::string::npos) << item.reason;
                EXPECT_NE(item.reason.find("left as it is"), std::string::npos) << item.reason;
            }
        // a.txt goes back to "a v1", so the next case's save starts from the same live contents.
        test::writeFile(folder() + "/a.txt", "a v1");
        expectNoTemporaryNames();
    }
}

// A save killed while its copies were read for its record leaves it being
// checked: Verify calls none of those files intact, and the next operation
// finishes the check, except for a copy changed meanwhile, which stays
// unchecked and is never restored nor carried into the next save.
TEST_F(Verify, ACopyChangedBeforeTheCheckAfterItsSaveStaysUncheckedAndIsNeverRestored)
{
    // The record is rewritten with every file's hash pending and cleared, as if the save had
    // stopped before it hashed its copies.
    Result<std::optional<Contents>> record = readContents(slotFolder());
    ASSERT_TRUE(record && *record);
    for (ContentEntry& entry : (*record)->entries)
        if (entry.type == EntryType::File) {
            entry.hashPending = true;
            entry.hash = {};
        }
    test::writeFile(slotFolder() + "/" + kContentsName, serializeContents(**record));
    const std::vector<std::string> files = {file(), folder() + "/a.txt", folder() + "/sub/b.txt"};
    // The three files are reported as being checked rather than damaged or unreadable, and the
    // save counts as not intact.
    SaveCheck save = latestSave(verifyBackups(install()));
    EXPECT_FALSE(save.intact());
    EXPECT_EQ(std::set<std::string>(save.beingChecked.begin(), save.beingChecked.end()),
              std::set<std::string>(files.begin(), files.end()));
    EXPECT_TRUE(save.damaged.empty() && save.unreadable.empty());
    const std::vector<HistoryEntry> saves = listSaves(install(), "03-Safari");
    ASSERT_FALSE(saves.empty());
    // The history summary of the newest save also shows that a check is pending.
    const Result<SaveSummary> summary = summarizeSave(saves.front());
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->beingChecked);

    // The new content has the same size but a new modification time. The restore's check therefore
    // sees the copy as changed after the save, not as matching it.
    test::writeFile(copyOf(folder()) + "/a.txt", "a v9");  // the same size, another time
    test::writeFile(folder() + "/a.txt", "a live");
    test::writeFile(file(), "conf live");
    const auto liveFolder = test::describeItem(folder());
    const Report report = restoreSlot(slot({file(), folder()}));
    EXPECT_EQ(outcomeOf(report, file()), Outcome::Restored);
    EXPECT_EQ(test::readFile(file()), "conf v1");
    EXPECT_EQ(outcomeOf(report, folder()), Outcome::Refused);
    EXPECT_EQ(test::describeItem(folder()), liveFolder);
    // The restore reports exactly one cleanup line, and it names the altered copy.
    ASSERT_EQ(report.cleanup.size(), 1u);
    EXPECT_EQ(report.cleanup[0].rfind(kSaveCheckLineStart + copyOf(folder()) + "/a.txt: ", 0), 0u) << report.cleanup[0];
    EXPECT_NE(report.cleanup[0].find("changed after the save"), std::string::npos) << report.cleanup[0];
    // The restore finished the check for the other two files, so only a.txt stays pending.
    save = latestSave(verifyBackups(install()));
    EXPECT_EQ(save.beingChecked, std::vector<std::string>{folder() + "/a.txt"});

    // The next save neither shares that copy nor takes the save over as it stands.
    test::writeFile(folder() + "/a.txt", "a v9");
    const Report saved = saveSlot(slot({file(), folder()}));
    // Any line left by the background cleanup counts as a failure.
    for (const std::string& line : backgroundCleanup().wait())
        ADD_FAILURE() << line;
    EXPECT_EQ(outcomeOf(saved, file()), Outcome::Copied);
    EXPECT_EQ(outcomeOf(saved, folder()), Outcome::Copied);
    // The new save repeats the earlier save's cleanup line, because that save's copy is still
    // unchecked.
    EXPECT_EQ(saved.cleanup, report.cleanup) << "the earlier save is told unchecked still";
    EXPECT_TRUE(latestSave(verifyBackups(install())).intact());
    expectNoTemporaryNames();
}

// Metadata is no damage: Verify lists each change as one, and a restore
// puts back what the record says rather than what the copy shows now.
TEST_F(Verify, ChangedMetadataIsListedAndARestorePutsBackTheRecordedValues)
{
    // Describes one metadata change made to a copy. make returns false when the change cannot be
    // made on this system, and skipped says why.
    struct Change {
        const char* kind;
        std::function<bool(const std::string& copy)> make;  // false: cannot be made here
        const char* skipped;
    };
    const Change changes[] = {
        {"time",
         [](const std::string& copy) {
             // Access time is left as it was. Modification time is set to 1000000000 s plus 5 ns,
             // without following a symlink.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
             return ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
         },
         ""},
        {"permissions", [](const std::string& copy) { return ::chmod(copy.c_str(), 0600) == 0; }, ""},
        {"owner",
         [](const std::string& copy) {
             // Only root can give a file another owner. Otherwise the case reports itself as
             // impossible and is skipped.
             return ::geteuid() == 0 && ::chown(copy.c_str(), test::kNobody, test::kNobody) == 0;
         },
         "needs root, to give a copy another owner"},
        {"extended attributes",
         [](const std::string& copy) { return ::setxattr(copy.c_str(), "user.tag", "x", 1, 0) == 0; },
         "the file system holds no user extended attributes"},
    };
    const std::string changed = folder() + "/a.txt";
    for (const Change& change : changes) {
        SCOPED_TRACE(change.kind);
        // A copy of its own, so that no earlier save shares the change.
        test::writeFile(changed, "a v1");
        ASSERT_TRUE(saveSlot(slot({file(), folder()})).allSucceeded());
        const Contents record = **readContents(slotFolder());
        // Record entries are keyed by the path without its leading slash.
        const ContentEntry& saved = *record.find(changed.substr(1));
        // A change that cannot be made is reported in gtest's skip style, and the loop moves on.
        if (!change.make(copyOf(changed))) {
            std::cout << "[  SKIPPED ] " << change.kind << ": " << change.skipped << "\n";
            continue;
        }

        const SaveCheck save = latestSave(verifyBackups(install()));
        // A metadata change is listed apart from damage. It still makes the save not intact, but
        // it does not make the item count as damaged for a restore.
        EXPECT_TRUE(save.damaged.empty());
        EXPECT_EQ(save.metadataChanged, std::vector<std::string>{changed});
        ASSERT_EQ(save.metadataDifferences.size(), 1u);
        EXPECT_EQ(save.metadataDifferences[0], std::string("metadata changed: ") + change.kind);
        EXPECT_FALSE(save.intact());
        EXPECT_FALSE(damageOf(slotFolder(), folder()));

        test::writeFile(changed, "a live");
        const Report report = restoreSlot(slot({folder()}));
        EXPECT_EQ(outcomeOf(report, folder()), Outcome::Restored);
        EXPECT_EQ(test::readFile(changed), "a v1");
        // An entry is rebuilt from the restored live file's lstat and extended attributes, so it
        // can be compared field by field with the recorded entry.
        ContentEntry restored = entryOf(saved.path, platform::fileStatOf(test::lstatOf(changed)));
        const UniqueFd fd(::open(changed.c_str(), O_RDONLY | O_CLOEXEC));
        restored.attributes = *attributesOf(fd.get());
        // No metadata difference must remain, so the restore applied the recorded values rather
        // than those of the altered copy.
        EXPECT_EQ(metadataDifferences(saved, restored), std::vector<std::string>{});
        EXPECT_EQ(restored.mtimeNs, saved.mtimeNs);
        EXPECT_EQ(restored.mode, saved.mode);
    }
}

TEST_F(Verify, DamageInsideOneItemDoesNotHoldBackAnItemBesideIt)
{
    // Damage deep in the folder marks the folder item and its sub folder, but not its sibling
    // a.txt or the separate file item.
    test::writeFile(copyOf(folder()) + "/sub/b.txt", "b v9");
    EXPECT_TRUE(damageOf(slotFolder(), folder()));
    EXPECT_TRUE(damageOf(slotFolder(), folder() + "/sub"));
    EXPECT_FALSE(damageOf(slotFolder(), folder() + "/a.txt"));
    EXPECT_FALSE(damageOf(slotFolder(), file()));
}

TEST_F(Verify, ASaveMadeBeforeRecordsIsNotCheckedAndRestoresAsBefore)
{
    // Removing the contents record makes the save look like one made before records existed.
    ASSERT_EQ(::unlink((slotFolder() + "/" + kContentsName).c_str()), 0);
    const SaveCheck save = latestSave(verifyBackups(install()));
    EXPECT_FALSE(save.recorded);
    // Without a record nothing can be found damaged, so the restore proceeds.
    EXPECT_FALSE(damageOf(slotFolder(), folder()));
    test::writeFile(file(), "conf live");
    const Report report = restoreSlot(slot({file(), folder()}));
    EXPECT_TRUE(report.allSucceeded());
    EXPECT_EQ(test::readFile(file()), "conf v1");
}

TEST_F(Verify, AnUnreadableRecordRefusesTheRestoreAndIsReported)
{
    // The unreadable record is written under another name and then renamed into place, so it
    // replaces the real record whole.
    test::writeFile(slotFolder() + "/" + kContentsName + ".tmp", "Tolva contents 1\nT");
    ASSERT_EQ(::rename((slotFolder() + "/" + kContentsName + ".tmp").c_str(),
                       (slotFolder() + "/" + kContentsName).c_str()),
              0);
    const SaveCheck save = latestSave(verifyBackups(install()));
    // The record that cannot be parsed is reported once.
    EXPECT_EQ(save.unreadable.size(), 1u);
    test::writeFile(file(), "conf live");
    const Report report = restoreSlot(slot({file()}));
    // Even the single file item is refused, and its live content stays untouched.
    EXPECT_EQ(outcomeOf(report, file()), Outcome::Refused);
    EXPECT_EQ(test::readFile(file()), "conf live");
}

TEST_F(Verify, EarlierSavesInTheHistoryAreCheckedToo)
{
    // An entry name for an earlier save in the slot's history folder.
    const std::string earlier = slotHistoryPath(install(), "03-Safari") + "/"
                                + entryName(EntryKind::Save, 1765580000000);
    test::makeDirs(slotHistoryPath(install(), "03-Safari"));
    // cp -a copies the whole slot folder, record included, so the earlier save starts identical to
    // the latest.
    ASSERT_EQ(std::system(("cp -a '" + slotFolder() + "' '" + earlier + "'").c_str()), 0);
    // folder() is absolute, so appending it to the earlier save's path reaches that save's copy of
    // a.txt.
    test::writeFile(earlier + folder() + "/a.txt", "a v9");

    const VerifyReport report = verifyBackups(install());
    ASSERT_EQ(report.slotChecks.size(), 1u);
    // Saves are listed latest first: index 0 is the latest save and index 1 the earlier one.
    ASSERT_EQ(report.slotChecks[0].saves.size(), 2u);
    EXPECT_TRUE(report.slotChecks[0].saves[0].intact());
    EXPECT_EQ(report.slotChecks[0].saves[1].save.path, earlier);
    EXPECT_EQ(report.slotChecks[0].saves[1].damaged, std::vector<std::string>{folder() + "/a.txt"});
    EXPECT_FALSE(report.allIntact());
    EXPECT_TRUE(damageOf(earlier, folder()));
    // Damage in the earlier save does not mark the latest save's copy.
    EXPECT_FALSE(damageOf(slotFolder(), folder()));
}

}  // namespace
}  // namespace tolva
