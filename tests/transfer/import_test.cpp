// Import on real trees between two data folders and two homes (alice and
// bob): what arrives, what is rewritten, what a hostile or damaged file
// cannot do, and an import killed at any point.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <thread>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/save_walk.h"
#include "core/backup/undo_operation.h"
#include "core/backup/verify.h"
#include "core/transfer/import_plan.h"
#include "core/transfer/slot_export.h"
#include "core/transfer/slot_import.h"
#include "backup/support/helpers.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// The slot is number 3 in the exporting data folder; on the importing side the plan places it in
// slot 1.
const std::string kKey = "03-/usr/share/applications/org.example.App.desktop";

// Two homes under one temporary folder: alice() with a configured application folder, and an empty
// bob(). The data folder "da" is the exporting side and "db" the importing side.
class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeDirs(app(alice()) + "/sub");
        test::makeDirs(bob());
        test::makeDirs(dir_ / "da");
        test::makeDirs(dir_ / "db");
        // The content names alice()'s home in three forms that must be rewritten: after "path=",
        // inside quotes, and as the folder of notes. It also holds a sibling path that only shares
        // a prefix, and alice()'s path after "/mnt". The round-trip test expects both of those
        // unchanged.
        test::writeFile(conf(alice()), "path=" + alice() + "/notes\nother=" + dir_ / "alicia/x" + "\nq=\"" + alice()
                                           + "\"\nnear=/mnt" + alice() + "\n");
        ::chmod(conf(alice()).c_str(), 0640);
        ASSERT_EQ(::setxattr(conf(alice()).c_str(), "user.note", "kept", 4, 0), 0);
        const struct timespec times[2] = {{1600000000, 5}, {1600000000, 5}};
        // Flags 0 here; the file is regular, so no link is involved.
        ASSERT_EQ(::utimensat(AT_FDCWD, conf(alice()).c_str(), times, 0), 0);
        ASSERT_EQ(::link(conf(alice()).c_str(), (app(alice()) + "/sub/same.conf").c_str()), 0);
        // An absolute symlink into alice()'s home. The import must rewrite its target to bob()'s
        // home and report it as rewritten.
        ASSERT_EQ(::symlink((alice() + "/.config/app/settings.conf").c_str(), (app(alice()) + "/home-link").c_str()),
                  0);
        // A relative symlink does not name the home; it is neither changed nor reported.
        ASSERT_EQ(::symlink("settings.conf", (app(alice()) + "/near-link").c_str()), 0);
        // The leading NUL byte makes the file binary. It contains alice()'s path, yet it must
        // arrive byte for byte unchanged.
        test::writeFile(app(alice()) + "/blob.bin", std::string("\0bin ", 5) + alice() + "/x");
        const int fd = ::open((app(alice()) + "/holes.db").c_str(), O_WRONLY | O_CREAT, 0644);
        // 4 << 20 = 4194304, so the file is 4194308 bytes, all but the tail a hole.
        ASSERT_EQ(::pwrite(fd, "tail", 4, 4 << 20), 4);
        ::close(fd);
    }

    std::string alice() const { return dir_ / "home/alice"; }
    std::string bob() const { return dir_ / "home/bob"; }
    static std::string app(const std::string& home) { return home + "/.config/app"; }
    static std::string conf(const std::string& home) { return app(home) + "/settings.conf"; }
    std::string exportFile() const { return dir_ / "export.tar.zst"; }

    void saveAndExport(const std::optional<std::string>& passphrase = std::nullopt, bool twice = false)
    {
        const SlotContext slot{dir_ / "da", kKey, {app(alice())}, alice()};
        ASSERT_TRUE(saveSlot(slot).allSucceeded());
        // The second save comes 20 ms later and adds later.conf, so the two saves differ.
        if (twice) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            test::writeFile(app(alice()) + "/later.conf", "later");
            ASSERT_TRUE(saveSlot(slot).allSucceeded());
        }
        backgroundCleanup().wait();
        // The final true is allSaves, so every kept save goes into the export.
        ExportRequest request{dir_ / "da", alice(), exportFile(), {{3, kKey, "Example", {app(alice())}}}, true};
        request.passphrase = passphrase;
        ASSERT_TRUE(exportSlots(request));
    }

    // Bob's side: the plan over twelve free slots, then the import.
    Result<ImportReport> importInto(const std::string& file,
                                    const std::optional<std::string>& passphrase = std::nullopt, bool dryRun = false)
    {
        // Reads the description, unsealing it when a passphrase is given. A failure, such as a
        // wrong or missing passphrase, is returned as is.
        Result<ExportDescription> description = readExportDescription(file, passphrase);
        if (!description)
            return description.error();
        // Kept so tests can compare the imported saves with the exported times.
        description_ = *description;
        // Twelve unassigned slots, so the plan places the slot in the first free one, slot 1.
        std::array<SlotHere, 12> here;
        here.fill({"Unassigned", "Unassigned", {}});
        // The plan is made for bob()'s home, with no application paths known on this side.
        ImportRequest request{dir_ / "db", file, passphrase, planImport(description_, here, bob(), {})};
        request.dryRun = dryRun;
        plan_ = request.plan;
        return importArchive(request);
    }

    std::string slotFolder() const { return dir_ / "db/SavedPrefs/01-org.example.App"; }
    std::vector<std::string> outsideTheDataFolder()
    {
        std::vector<std::string> names;
        // Lists every path under the temporary folder except "db" and its contents, with its
        // description. A snapshot before and after an import shows whether anything else was
        // written.
        for (const auto& [name, what] : test::describeTree(dir_.path()))
            if (name.compare(0, 3, "db/") != 0 && name != "db")
                names.push_back(name + " " + what);
        return names;
    }

    test::TempDir dir_;
    ExportDescription description_;
    ImportPlan plan_;
};

TEST_F(Import, RoundTripUnderAnotherHomeIsRestoredAsSavedWithItsPathsRewritten)
{
    // The same round trip runs once plain and once sealed with a passphrase.
    for (const std::optional<std::string>& passphrase :
         {std::optional<std::string>(), std::optional<std::string>("pass")}) {
        SCOPED_TRACE(passphrase ? "encrypted" : "plain");
        saveAndExport(passphrase);
        const Result<ImportReport> report = importInto(exportFile(), passphrase);
        ASSERT_TRUE(report) << report.error().message;
        EXPECT_TRUE(report->refusedSaves.empty()) << report->refusedSaves[0].reason;
        ASSERT_EQ(report->saves.size(), 1u);
        EXPECT_TRUE(report->saves[0].latest);
        // Only files whose content or target named alice()'s home are reported, under their bob()
        // paths: the absolute symlink and settings.conf. The relative link and the binary file are
        // not.
        EXPECT_EQ(report->rewritten, (std::vector<std::string>{app(bob()) + "/home-link", conf(bob())}));
        ASSERT_EQ(plan_.landings.at(0).slot, 1);
        // The slot's item list is mapped from "~/.config/app" onto bob()'s home.
        EXPECT_EQ(plan_.landings.at(0).list, std::vector<std::string>{app(bob())});
        // verifyBackups passes on "db", so the save's record matches the rewritten files, not the
        // exported bytes.
        EXPECT_TRUE(verifyBackups(dir_ / "db").allIntact()) << "the record describes what the save holds here";

        // The slot now uses the "01-" key the plan assigned.
        const SlotContext slot{dir_ / "db", "01-/usr/share/applications/org.example.App.desktop", {app(bob())}, bob()};
        test::makeDirs(app(bob()));
        // A file the save does not hold, which must still be there after the undo.
        test::writeFile(app(bob()) + "/mine", "bob's own");
        ASSERT_TRUE(restoreSlot(slot).allSucceeded());
        // Only whole mentions of the home change: the "alicia" path and the "/mnt"-prefixed path
        // stay as they were.
        EXPECT_EQ(test::readFile(conf(bob())), "path=" + bob() + "/notes\nother=" + dir_ / "alicia/x" + "\nq=\"" + bob()
                                                   + "\"\nnear=/mnt" + alice() + "\n");
        EXPECT_EQ(test::readFile(app(bob()) + "/blob.bin"), test::readFile(app(alice()) + "/blob.bin"))
            << "a binary file is left as it is";
        // readlink does not add a terminator; the zeroed buffer supplies one.
        char target[512] = {};
        ASSERT_GT(::readlink((app(bob()) + "/home-link").c_str(), target, sizeof target), 0);
        EXPECT_EQ(std::string(target), bob() + "/.config/app/settings.conf");
        struct stat a {
        }, b{}, holes{};
        ASSERT_EQ(::lstat(conf(bob()).c_str(), &a), 0);
        ASSERT_EQ(::lstat((app(bob()) + "/sub/same.conf").c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_EQ(a.st_mode & 07777, 0640u);
        ASSERT_EQ(::stat((app(bob()) + "/holes.db").c_str(), &holes), 0);
        EXPECT_EQ(holes.st_size, (4 << 20) + 4);
        EXPECT_LT(holes.st_blocks * 512, 1 << 20);
        char value[8] = {};
        EXPECT_EQ(::getxattr(conf(bob()).c_str(), "user.note", value, sizeof value), 4);
        // The restore is undone like any other.
        UndoOptions options;
        options.listed.add("01-org.example.App", {app(bob())});
        const std::optional<UndoEntry> entry = latestUndoEntry(dir_ / "db", options.listed);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(undo(dir_ / "db", bob(), *entry, options).allSucceeded());
        EXPECT_EQ(test::readFile(app(bob()) + "/mine"), "bob's own");

        // Both iterations reuse the same folders and export path. An export refuses an existing
        // file, so everything is removed and recreated.
        ASSERT_TRUE(removeTree(dir_ / "db").ok());
        ASSERT_TRUE(removeTree(dir_ / "da").ok());
        ASSERT_TRUE(removeTree(bob() + "/.config").ok());
        ::unlink(exportFile().c_str());
        test::makeDirs(dir_ / "da");
        test::makeDirs(dir_ / "db");
    }
}

TEST_F(Import, EverySaveArrivesAndTheLatestStaysLatest)
{
    saveAndExport(std::nullopt, true);
    // Bob saved this slot's application before: his save stays in the history.
    const SlotContext bobs{dir_ / "db", "01-/usr/share/applications/org.example.App.desktop", {app(bob())}, bob()};
    test::makeDirs(app(bob()));
    test::writeFile(conf(bob()), "bob's");
    ASSERT_TRUE(saveSlot(bobs).allSucceeded());
    backgroundCleanup().wait();

    const Result<ImportReport> report = importInto(exportFile());
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->saves.size(), 2u);
    const std::vector<HistoryEntry> saves = listSaves(dir_ / "db", "01-org.example.App");
    // Two imported saves plus bob()'s own make three.
    ASSERT_EQ(saves.size(), 3u);
    // The imported latest save becomes the slot's latest and is listed first; saves[0].files
    // joined with an absolute path gives that file inside the save.
    EXPECT_TRUE(saves[0].latest);
    EXPECT_EQ(test::readFile(saves[0].files + app(bob()) + "/later.conf"), "later");
    EXPECT_TRUE(verifyBackups(dir_ / "db").allIntact());
    EXPECT_TRUE(test::temporaryNamesUnder(dir_ / "db").empty());
    // Each keeps the date it was made on, there.
    EXPECT_EQ(saveTimeOf(saves[0].path), description_.exportedSlots[0].saves[0].time);
    EXPECT_EQ(saves[2].time, description_.exportedSlots[0].saves[1].time) << "older than bob's, it sorts after it";

    // The same file again adds nothing.
    const Result<ImportReport> again = importInto(exportFile());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(again->saves.empty());
    EXPECT_EQ(again->alreadyHere.size(), 2u);
    EXPECT_EQ(listSaves(dir_ / "db", "01-org.example.App").size(), 3u);
}

TEST_F(Import, ADryRunWritesNothingAndAWrongPassphraseImportsNothing)
{
    saveAndExport("right");
    const std::vector<std::string> before = outsideTheDataFolder();
    // A dry run reports the save and both rewrites but writes nothing to "db".
    const Result<ImportReport> dry = importInto(exportFile(), std::string("right"), true);
    ASSERT_TRUE(dry) << dry.error().message;
    EXPECT_EQ(dry->saves.size(), 1u);
    EXPECT_EQ(dry->rewritten.size(), 2u);
    EXPECT_TRUE(test::describeTree(dir_ / "db").empty());

    // A wrong passphrase fails the whole import, with a message that mentions the passphrase.
    const Result<ImportReport> wrong = importInto(exportFile(), std::string("wrong"));
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().message.find("passphrase"), std::string::npos) << wrong.error().message;
    // A sealed file read with no passphrase fails with EACCES.
    const Result<ImportReport> none = importInto(exportFile());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, EACCES);
    EXPECT_TRUE(test::describeTree(dir_ / "db").empty());
    // No attempt changed anything under the temporary folder outside "db".
    EXPECT_EQ(outsideTheDataFolder(), before);
}

// The valid export copied member by member into a crafted one.
using Mutation = std::function<void(archive* out, archive_entry* entry, const std::string& data, bool& keep)>;

// Copies every member of an export into a new archive. The mutation may change the cloned header,
// or write its own replacement and clear keep so the original is dropped. Members that keep their
// place are written with their data unchanged. append then adds crafted members after all the
// copied ones.
void craft(const std::string& from, const std::string& to, const Mutation& mutate,
           const std::function<void(archive*)>& append = nullptr)
{
    archive* in = archive_read_new();
    archive_read_support_format_tar(in);
    archive_read_support_filter_zstd(in);
    ASSERT_EQ(archive_read_open_filename(in, from.c_str(), 65536), ARCHIVE_OK);
    archive* out = archive_write_new();
    // Writes pax-format tar with zstd, as the export tests unpack with GNU tar.
    archive_write_set_format_pax_restricted(out);
    archive_write_add_filter_zstd(out);
    ASSERT_EQ(archive_write_open_filename(out, to.c_str()), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    // Stops at the end of the archive or at the first read error, so a broken input yields a
    // shorter copy.
    while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
        std::string data;
        char buffer[65536];
        // Each member's data is read whole into memory.
        for (la_ssize_t got; (got = archive_read_data(in, buffer, sizeof buffer)) > 0;)
            data.append(buffer, std::size_t(got));
        bool keep = true;
        archive_entry* copy = archive_entry_clone(entry);
        // The data was read whole, so the copy is written dense, without the source's sparse map.
        archive_entry_sparse_clear(copy);
        mutate(out, copy, data, keep);
        if (keep) {
            // A hard-link member carries no data, so its size is 0. Any other member gets the size
            // of the data actually read, which may differ after a mutation.
            archive_entry_set_size(copy, archive_entry_hardlink(copy) ? 0 : la_int64_t(data.size()));
            archive_write_header(out, copy);
            archive_write_data(out, data.data(), data.size());
        }
        archive_entry_free(copy);
    }
    if (append)
        append(out);
    archive_write_close(out);
    archive_write_free(out);
    archive_read_free(in);
}

// Writes one member of the given type with mode 0644, a symlink target for links, and a device
// number for character devices.
void addMember(archive* out, const std::string& name, mode_t type, const std::string& data,
               const std::string& link = {})
{
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, 0644);
    if (type == AE_IFLNK)
        archive_entry_set_symlink(entry, link.c_str());
    if (type == AE_IFCHR)
        archive_entry_set_rdev(entry, makedev(1, 3));
    archive_entry_set_size(entry, la_int64_t(data.size()));
    archive_write_header(out, entry);
    archive_write_data(out, data.data(), data.size());
    archive_entry_free(entry);
}

TEST_F(Import, AHostileOrDamagedFileWritesNothingOutsideAndLeavesNoHalfSave)
{
    saveAndExport();
    // The description supplies the save's folder name, so crafted members can be placed inside
    // that save.
    const Result<ExportDescription> description = readExportDescription(exportFile(), std::nullopt);
    ASSERT_TRUE(description);
    const std::string save = description->exportedSlots.at(0).saves.at(0).folder;
    const std::string confMember = save + "/home/.config/app/settings.conf";
    test::makeDirs(dir_ / "outside");
    test::writeFile(dir_ / "outside/secret", "evil");
    // A record forged to name what a crafted file adds.
    const std::string folder = alice().substr(1) + "/.config/app";
    ContentEntry linkOut;
    linkOut.path = folder + "/out";
    linkOut.type = EntryType::Link;
    linkOut.linkTarget = dir_ / "outside";
    // A regular-file entry of 4 bytes whose hash is that of "evil", so the forged record agrees
    // with the crafted member's data.
    const auto forgedFile = [&](const std::string& name) {
        ContentEntry file;
        file.path = folder + "/" + name;
        file.size = 4;
        FileHasher hasher;
        hasher.begin();
        hasher.add("evil", 4);
        file.hash = hasher.digest();
        return file;
    };
    // Replaces the save's contents record with one that also lists the given entries, sorted by
    // path like the rest.
    const auto forging = [&](std::vector<ContentEntry> added) -> Mutation {
        // added is captured by copy because each returned mutation outlives the forging call.
        return [&, added](archive* out, archive_entry* entry, const std::string& data, bool& keep) {
            if (std::string(archive_entry_pathname(entry)) != save + "/" + kContentsName)
                return;
            Result<Contents> record = parseContents(data);
            ASSERT_TRUE(record);
            record->entries.insert(record->entries.end(), added.begin(), added.end());
            std::sort(record->entries.begin(), record->entries.end(),
                      [](const ContentEntry& a, const ContentEntry& b) { return a.path < b.path; });
            const std::string forged = serializeContents(*record);
            archive_entry_set_size(entry, la_int64_t(forged.size()));
            archive_write_header(out, entry);
            archive_write_data(out, forged.data(), forged.size());
            keep = false;
        };
    };
    // saveRefused true means the whole save must be refused and none listed. False means the save
    // arrives whole and the odd member is reported in leftOut.
    struct Case {
        const char* name;
        Mutation mutate;
        std::function<void(archive*)> append;
        bool saveRefused;  // else the save is whole and the odd member left out
    };
    const auto keepAll = [](archive*, archive_entry*, const std::string&, bool&) {};
    const std::vector<Case> cases = {
        {"a changed byte",
         [&](archive* out, archive_entry* entry, const std::string& data, bool& keep) {
             if (archive_entry_pathname(entry) != confMember)
                 return;
             std::string changed = data;
             // Flipping one bit keeps the size, so only the hash in the record can show the
             // change.
             changed[0] ^= 1;  // the size stays: only the record can tell
             archive_write_header(out, entry);
             archive_write_data(out, changed.data(), changed.size());
             keep = false;
         },
         nullptr, true},
        {"a member left out",
         [&](archive*, archive_entry* entry, const std::string&, bool& keep) {
             // Dropping blob.bin leaves the record naming a file the save lacks, so the save is
             // refused.
             keep = std::string(archive_entry_pathname(entry)) != save + "/home/.config/app/blob.bin";
         },
         nullptr, true},
        {"a name climbing out", keepAll,
         [&](archive* out) { addMember(out, save + "/home/../../../outside/evil", AE_IFREG, "evil"); }, false},
        {"an absolute name", keepAll, [&](archive* out) { addMember(out, dir_ / "outside/evil", AE_IFREG, "evil"); },
         false},
        {"a link leading out, then a file through it", keepAll,
         [&](archive* out) {
             // A symlink to the outside folder, then a file named through it. Writing the file
             // would land outside, so the save is refused.
             addMember(out, save + "/home/.config/app/out", AE_IFLNK, "", dir_ / "outside");
             addMember(out, save + "/home/.config/app/out/evil", AE_IFREG, "evil");
         },
         true},
        // The record travels in the file too: a forged one names the link and
        // the file, and the link is still never followed.
        {"a forged record, a link leading out, then a file through it", forging({linkOut, forgedFile("out/evil")}),
         [&](archive* out) {
             addMember(out, save + "/home/.config/app/out", AE_IFLNK, "", dir_ / "outside");
             addMember(out, save + "/home/.config/app/out/evil", AE_IFREG, "evil");
         },
         true},
        {"a forged record, a second name of a file reached through a link", forging({linkOut, forgedFile("stolen")}),
         [&](archive* out) {
             addMember(out, save + "/home/.config/app/out", AE_IFLNK, "", dir_ / "outside");
             archive_entry* entry = archive_entry_new();
             archive_entry_set_pathname(entry, (save + "/home/.config/app/stolen").c_str());
             archive_entry_set_filetype(entry, AE_IFREG);
             archive_entry_set_hardlink(entry, (save + "/home/.config/app/out/secret").c_str());
             archive_entry_set_size(entry, 0);
             archive_write_header(out, entry);
             archive_entry_free(entry);
         },
         true},
        {"a device", keepAll, [&](archive* out) { addMember(out, save + "/home/.config/app/null", AE_IFCHR, ""); },
         true},
        {"a member of no save", keepAll,
         [&](archive* out) { addMember(out, "slots/09/x-save/home/evil", AE_IFREG, "e"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string crafted = dir_ / "crafted.tar.zst";
        craft(exportFile(), crafted, c.mutate, c.append);
        // The snapshot is taken after the crafted file is written, since that file lies under the
        // temporary folder too.
        const std::vector<std::string> before = outsideTheDataFolder();
        const Result<ImportReport> report = importInto(crafted);
        ASSERT_TRUE(report) << report.error().message;
        EXPECT_EQ(outsideTheDataFolder(), before) << "nothing is written outside the data folder";
        EXPECT_EQ(test::describeTree(dir_ / "outside").size(), 1u) << "only the user's own file";
        struct stat secret {};
        ASSERT_EQ(::stat((dir_ / "outside/secret").c_str(), &secret), 0);
        // A link count of 1 shows no save holds a hard link to the outside file.
        EXPECT_EQ(secret.st_nlink, 1u) << "no name of it was made in a save";
        EXPECT_TRUE(test::temporaryNamesUnder(dir_ / "db").empty());
        if (c.saveRefused) {
            EXPECT_EQ(report->refusedSaves.size(), 1u);
            EXPECT_TRUE(report->saves.empty());
            EXPECT_TRUE(listSaves(dir_ / "db", "01-org.example.App").empty()) << "no half save";
        } else {
            EXPECT_TRUE(report->refusedSaves.empty()) << report->refusedSaves[0].reason;
            EXPECT_FALSE(report->leftOut.empty());
            EXPECT_TRUE(verifyBackups(dir_ / "db").allIntact());
        }
        // Each case starts from an empty "db", so slot 1 is free again.
        ASSERT_TRUE(removeTree(dir_ / "db").ok());
        test::makeDirs(dir_ / "db");
    }

    // Cut short: the save is refused, nothing half made stays.
    const std::string bytes = test::readFile(exportFile());
    // Cut at half the file and at 20 bytes short of its end.
    for (std::size_t keep : {bytes.size() / 2, bytes.size() - 20}) {
        SCOPED_TRACE(keep);
        test::writeFile(dir_ / "cut.tar.zst", bytes.substr(0, keep));
        const Result<ImportReport> report = importInto(dir_ / "cut.tar.zst");
        // A cut file may fail as a whole or report a refused save. Either way no save may be
        // listed and no temporary name may remain.
        if (report) {
            EXPECT_TRUE(report->saves.empty());
            EXPECT_FALSE(report->refusedSaves.empty());
        }
        EXPECT_TRUE(listSaves(dir_ / "db", "01-org.example.App").empty());
        EXPECT_TRUE(test::temporaryNamesUnder(dir_ / "db").empty());
    }
}

// A file that unpacks to more than the data folder can hold (zeros compress
// to almost nothing) is stopped before it is written, not by a full disk.
TEST_F(Import, ASaveLargerThanTheFreeSpaceIsRefusedBeforeItFillsTheDisk)
{
    // Mounting a tmpfs needs root, so other users skip the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small tmpfs for the data folder needs root";
    test::Mount small;
    // Limits "db" to 8 MiB.
    ASSERT_TRUE(small.tmpfs(dir_ / "db", "8m")) << small.error();
    // 32 << 20 = 33554432 zero bytes compress to little in the export but need four times the
    // space "db" has.
    test::writeFile(app(alice()) + "/big.bin", std::string(32 << 20, '\0'));
    saveAndExport();
    ::unlink((app(alice()) + "/big.bin").c_str());
    const Result<ImportReport> report = importInto(exportFile());
    // The import may report the save as refused or fail with ENOSPC; both stop it before the disk
    // fills.
    if (report) {
        EXPECT_TRUE(report->saves.empty());
        ASSERT_EQ(report->refusedSaves.size(), 1u);
    } else {
        EXPECT_EQ(report.error().code, ENOSPC) << report.error().message;
    }
    // The same with a description that lies about the size.
    const std::string lying = dir_ / "lying.tar.zst";
    // Rewrites every "bytes" field in the description to 0, so the declared sizes cannot warn of
    // the space needed.
    craft(exportFile(), lying, [](archive* out, archive_entry* entry, const std::string& data, bool& keep) {
        if (std::string(archive_entry_pathname(entry)) != kExportDescriptionName)
            return;
        const QByteArray json =
            QString::fromStdString(data)
                .replace(QRegularExpression(QStringLiteral("\"bytes\": [0-9]+")), QStringLiteral("\"bytes\": 0"))
                .toUtf8();
        // The header size must match the rewritten description, whose length differs from the
        // original.
        archive_entry_set_size(entry, json.size());
        archive_write_header(out, entry);
        archive_write_data(out, json.constData(), std::size_t(json.size()));
        keep = false;
    });
    const Result<ImportReport> lied = importInto(lying);
    ASSERT_TRUE(lied) << lied.error().message;
    EXPECT_TRUE(lied->saves.empty());
    ASSERT_EQ(lied->refusedSaves.size(), 1u);
    // The import still refuses the save, naming free space as the reason.
    EXPECT_NE(lied->refusedSaves[0].reason.find("free space"), std::string::npos) << lied->refusedSaves[0].reason;
    struct statvfs space {};
    ASSERT_EQ(::statvfs((dir_ / "db").c_str(), &space), 0);
    // More than 7 MiB of the 8 MiB stays free, so what was unpacked before the refusal was
    // removed.
    EXPECT_GT(std::uint64_t(space.f_bavail) * space.f_frsize, 7u << 20) << "nothing of it stays";
}

// Killed at every point it tells its progress: the next import takes the
// whole export, and nothing half made is ever listed as a save.
TEST_F(Import, KilledAtAnyPointLeavesNoHalfSaveAndTheNextImportTakesItAll)
{
    saveAndExport(std::nullopt, true);
    // Progress callbacks 1 to 12 each get a run in which the import is killed at that point.
    for (int point = 1; point <= 12; ++point) {
        SCOPED_TRACE(point);
        // The child runs the import and sends itself SIGKILL at the chosen progress call, so no
        // cleanup code of the import runs.
        const pid_t child = ::fork();
        if (child == 0) {
            int calls = 0;
            Result<ExportDescription> description = readExportDescription(exportFile(), std::nullopt);
            std::array<SlotHere, 12> here;
            here.fill({"Unassigned", "Unassigned", {}});
            ImportRequest request{dir_ / "db", exportFile(), std::nullopt, planImport(*description, here, bob(), {})};
            request.progress = [&](std::uint64_t, std::uint64_t) {
                if (++calls == point)
                    ::kill(::getpid(), SIGKILL);
            };
            (void)importArchive(request);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Every listed save must have a readable record; a half-written save must never be listed.
        for (const HistoryEntry& save : listSaves(dir_ / "db", "01-org.example.App")) {
            const Result<std::optional<Contents>> record = readContents(save.path);
            EXPECT_TRUE(record && *record) << "a listed save is a whole one: " << save.path;
        }
        EXPECT_TRUE(verifyBackups(dir_ / "db").allIntact());
        ASSERT_TRUE(removeTree(dir_ / "db").ok());
        test::makeDirs(dir_ / "db");
        // A normal exit means the import made fewer progress calls than this point, so later
        // points would change nothing.
        if (WIFEXITED(status))
            break;  // the import ended before this point
    }
    // After a kill, the next import finds and removes what it left.
    const pid_t child = ::fork();
    if (child == 0) {
        Result<ExportDescription> description = readExportDescription(exportFile(), std::nullopt);
        std::array<SlotHere, 12> here;
        here.fill({"Unassigned", "Unassigned", {}});
        ImportRequest request{dir_ / "db", exportFile(), std::nullopt, planImport(*description, here, bob(), {})};
        request.progress = [](std::uint64_t, std::uint64_t) { ::kill(::getpid(), SIGKILL); };
        (void)importArchive(request);
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const Result<ImportReport> report = importInto(exportFile());
    ASSERT_TRUE(report) << report.error().message;
    // The next import takes both saves despite the leftovers.
    EXPECT_EQ(report->saves.size(), 2u);
    EXPECT_TRUE(verifyBackups(dir_ / "db").allIntact());
    EXPECT_TRUE(test::temporaryNamesUnder(dir_ / "db").empty());
    // No folder name with the import prefix remains, so the killed import's leftovers were
    // removed.
    for (const auto& [name, what] : test::describeTree(dir_ / "db"))
        EXPECT_EQ(name.find(kImportFolderPrefix), std::string::npos) << name;
}

TEST(ImportPlan, SlotsLandWhereTheirApplicationIsElseInTheFirstFreeSlot)
{
    ExportDescription description;
    description.home = "/home/alice";
    // Three items: one in the home, one outside it, and one whose "~/.." climbs out of the home.
    ExportedSlot vim{3,
                     "Vim",
                     "vim.desktop",
                     "Vim",
                     "/usr/share/applications/vim.desktop",
                     {{"~/.vimrc", false}, {"/etc/vim/vimrc.local", true}, {"~/../etc/x", false}},
                     {}};
    ExportedSlot other{5, "Other", "other.desktop", "Other", "/usr/share/applications/other.desktop", {{"~/.other"}},
                       {}};
    description.exportedSlots = {vim, other};
    std::array<SlotHere, 12> here;
    here.fill({"Unassigned", "Unassigned", {}});
    // Index 6 is slot 7. Its key names a desktop file at "/opt/local", with a name the user gave
    // and a list of its own.
    here[6] = {"07-/opt/local/vim.desktop", "My editor", {"/home/bob/.vimrc", "/home/bob/.gvimrc"}};
    // The last argument maps the application id "vim.desktop" to its desktop file here, which is
    // what slot 7's key names.
    const ImportPlan plan = planImport(description, here, "/home/bob", {{"vim.desktop", "/opt/local/vim.desktop"}});
    ASSERT_EQ(plan.landings.size(), 2u);
    const SlotImport& first = plan.landings[0];
    // The exported slot lands in slot 7 because that slot already holds the mapped application.
    EXPECT_EQ(first.slot, 7) << "the slot holding the same application here";
    EXPECT_FALSE(first.assigns);
    EXPECT_FALSE(first.renames) << "a name the user gave stays";
    // The slot's own list is kept and the imported items are added after it. "~/.vimrc" maps to a
    // path already present and is not repeated; the climbing item is not added.
    EXPECT_EQ(first.list, (std::vector<std::string>{"/home/bob/.vimrc", "/home/bob/.gvimrc", "/etc/vim/vimrc.local"}));
    EXPECT_TRUE(first.items[1].outsideHome);
    EXPECT_FALSE(first.items[2].refusal.empty()) << "a path that climbs is refused";
    const SlotImport& second = plan.landings[1];
    // The second slot lands in slot 1, the first slot still unassigned. Its new key is "01-"
    // followed by the exported desktop path.
    EXPECT_EQ(second.slot, 1);
    EXPECT_TRUE(second.assigns);
    EXPECT_EQ(second.key, "01-/usr/share/applications/other.desktop");
    EXPECT_TRUE(second.renames);
    // A display name with a control byte is not taken over.
    description.exportedSlots[1].name = std::string("Other\x01", 6);
    EXPECT_FALSE(planImport(description, here, "/home/bob", {}).landings[1].renames)
        << "a name the store cannot keep is not taken";

    // Every slot now has a key, so no slot is free.
    for (SlotHere& slot : here)
        slot.key = "01-/usr/bin/x";
    const ImportPlan full = planImport(description, here, "/home/bob", {});
    // With no slot available, the landing gets slot 0 and a refusal.
    EXPECT_EQ(full.landings[0].slot, 0);
    EXPECT_FALSE(full.landings[0].refusal.empty());
}

}  // namespace
}  // namespace tolva
