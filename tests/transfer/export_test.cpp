// Export on a real tree: the archive GNU tar opens, its description, and
// what a save keeps (modes, times, links, hard links, holes, extended
// attributes) kept in the portable layout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/backup/engine.h"
#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/places/backup_tree.h"
#include "core/transfer/export_description.h"
#include "core/transfer/portable_path.h"
#include "core/transfer/sealed_stream.h"
#include "core/transfer/slot_export.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

// Each case gives a path, the item form the description uses for it, and its entry name in the
// archive. A path inside the home becomes "~"-relative and goes under "home/"; any other path
// stays absolute and goes under "root/". For example, "/home/alice/.config/app" gives
// "~/.config/app" and "home/.config/app".
TEST(PortablePath, NamesWhatLiesInTheHomeRelativeToIt)
{
    const std::string home = "/home/alice";
    struct Case {
        std::string path, item, entry;
    };
    // "/home/alicia/x" begins with the same characters as "/home/alice" but is not under it, so it
    // stays absolute. "/home" is a parent of the home, not inside it, so it stays absolute too.
    const Case cases[] = {
        {"/home/alice/.config/app", "~/.config/app", "home/.config/app"},
        {"/home/alice", "~", "home"},
        {"/home/alicia/x", "/home/alicia/x", "root/home/alicia/x"},  // a name that merely begins alike
        {"/etc/app.conf", "/etc/app.conf", "root/etc/app.conf"},
        {"/home", "/home", "root/home"},  // a folder on the way to the home
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(portableItem(c.path, home), c.item);
        // portableEntry takes the path without its leading slash. For example, "etc/app.conf"
        // gives "root/etc/app.conf".
        EXPECT_EQ(portableEntry(c.path.substr(1), home), c.entry);
        // For a path inside the home, the expected result puts what follows the home's 11
        // characters after "/home/bob". "/home/alice/.config/app" leaves "/.config/app", giving
        // "/home/bob/.config/app", and the home itself leaves "", giving "/home/bob". Items
        // outside the home come back unchanged.
        EXPECT_EQ(itemUnderHome(c.item, "/home/bob"),
                  isInsideHome(c.path, home) ? "/home/bob" + c.path.substr(home.size()) : c.path);
    }
    // When the home is "/", every absolute path would lie under it, yet the item stays as given.
    EXPECT_EQ(portableItem("/x", "/"), "/x") << "a home at the root makes nothing portable";
    // itemUnderHome gives no value for a relative item or a "~name" form; it takes only absolute
    // paths and "~"-based items.
    EXPECT_FALSE(itemUnderHome("relative/x", "/home/bob").has_value());
    EXPECT_FALSE(itemUnderHome("~bob/x", "/home/bob").has_value());
}

// Builds, in a temporary folder, a data folder, a home, and an application folder inside that
// home. The application folder holds a file with a set mode, an extended attribute, a fixed time
// and a second hard-linked name, plus a symlink, a fifo and a sparse file. A file outside the home
// completes the tree, and each test saves the slot and exports it.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeDirs(data());
        test::makeDirs(app() + "/sub");
        test::makeDirs(dir_ / "etc");
        // The content names the home, so the encrypted and socket tests can read the exact text
        // back after unpacking.
        test::writeFile(app() + "/settings.conf", "path=" + home() + "/notes\n");
        ::chmod((app() + "/settings.conf").c_str(), 0640);
        // The "user.note" attribute must come through to the archive; unpacked() asks tar to
        // restore every attribute namespace.
        ASSERT_EQ(::setxattr((app() + "/settings.conf").c_str(), "user.note", "kept", 4, 0), 0);
        // The time has a nanosecond part, but only the seconds are compared after unpacking.
        const struct timespec times[2] = {{1600000000, 123456789}, {1600000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (app() + "/settings.conf").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        // A second name for the same file in "sub". After unpacking, both names must still be one
        // inode with a link count of 2.
        ASSERT_EQ(::link((app() + "/settings.conf").c_str(), (app() + "/sub/same.conf").c_str()), 0);
        ASSERT_EQ(::symlink("settings.conf", (app() + "/link").c_str()), 0);
        ASSERT_EQ(::mkfifo((app() + "/fifo").c_str(), 0600), 0);
        // 8 MiB of hole and a tail.
        const int fd = ::open((app() + "/holes.db").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Writing 4 bytes at offset 8 << 20 = 8388608 leaves everything before that offset
        // unallocated. The file size becomes 8388612, the value checked after unpacking.
        ASSERT_EQ(::pwrite(fd, "tail", 4, 8 << 20), 4);
        ::close(fd);
        // This file lies under dir_/etc, not under the home, so it is exported under "root/" with
        // its full path.
        test::writeFile(outside(), "outside the home");
    }

    std::string data() const { return dir_ / "data"; }
    std::string home() const { return dir_ / "home/alice"; }
    std::string app() const { return home() + "/.config/app"; }
    std::string outside() const { return dir_ / "etc/tool.conf"; }
    std::string archive() const { return dir_ / "out/export.tar.zst"; }
    // The key's "03-" prefix matches the slot number 3 that exportTo passes. The save's folder in
    // the data folder is "SavedPrefs/03-org.example.App", as read back in the first export test.
    std::string key() const { return "03-/usr/share/applications/org.example.App.desktop"; }
    // One item inside the home and one outside, in this order; the description lists them in the
    // same order.
    std::vector<std::string> items() const { return {app(), outside()}; }

    void save()
    {
        // SlotContext takes the data folder, the key, the items and the home. Every item must save
        // for the test to go on.
        const Report report = saveSlot(SlotContext{data(), key(), items(), home()});
        ASSERT_TRUE(report.allSucceeded());
        // Waits for background cleanup, so work the save started is finished before the export
        // reads the data folder.
        backgroundCleanup().wait();
    }
    Result<ExportResult> exportTo(const std::string& path, bool allSaves = false)
    {
        // The request carries the data folder, the home, the target, one slot (number 3, key,
        // display name "Example", items) and allSaves. Only the second test sets allSaves to take
        // every kept save.
        ExportRequest request{data(), home(), path, {{3, key(), "Example", items()}}, allSaves};
        return exportSlots(request);
    }
    // The archive unpacked by GNU tar, as a user would, into a new folder.
    std::string unpacked(const std::string& into)
    {
        test::makeDirs(into);
        // --zstd decompresses, --xattrs with include '*' restores every attribute namespace, and
        // -p keeps modes. Stderr goes to "<into>.err". Every path is wrapped in single quotes, so
        // none may contain one.
        const std::string command = "tar --zstd --xattrs --xattrs-include='*' -xpf '" + archive() + "' -C '" + into
                                    + "' 2>'" + into + ".err'";
        // std::system returns 0 only when tar exits 0; on failure, tar's stderr is printed.
        EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(into + ".err");
        // tar can exit 0 and still warn, for example about headers it skips, so stderr must also
        // be empty.
        EXPECT_EQ(test::readFile(into + ".err"), "") << "tar has nothing to warn of";
        return into;
    }

    test::TempDir dir_;
};

TEST_F(Export, TarOpensTheArchiveAndFindsTheSaveInThePortableLayout)
{
    save();
    // The target's folder must already exist; an export into a missing folder fails, as a later
    // test shows.
    test::makeDirs(dir_ / "out");
    const Result<ExportResult> result = exportTo(archive());
    ASSERT_TRUE(result) << result.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(archive().c_str(), &st), 0);
    // Only the permission bits are compared; the archive is readable by its owner alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "settings may hold secrets";

    const std::string root = unpacked(dir_ / "unpacked");
    // The description lies at the archive root under kExportDescriptionName, next to the save
    // folders.
    const Result<ExportDescription> description =
        parseDescription(QByteArray::fromStdString(test::readFile(root + "/" + kExportDescriptionName)));
    ASSERT_TRUE(description) << description.error().message;
    // The description keeps the exporting home, so an import can map "~" items and home paths onto
    // another home.
    EXPECT_EQ(description->home, home());
    ASSERT_EQ(description->exportedSlots.size(), 1u);
    const ExportedSlot& slot = description->exportedSlots[0];
    EXPECT_EQ(slot.slot, 3);
    // The application id is the part of the key after its last slash, so
    // "03-/usr/share/applications/org.example.App.desktop" gives "org.example.App.desktop".
    EXPECT_EQ(slot.applicationId, "org.example.App.desktop");
    ASSERT_EQ(slot.items.size(), 2u);
    EXPECT_EQ(slot.items[0].path, "~/.config/app");
    EXPECT_FALSE(slot.items[0].outsideHome);
    EXPECT_EQ(slot.items[1].path, outside());
    EXPECT_TRUE(slot.items[1].outsideHome);
    ASSERT_EQ(slot.saves.size(), 1u);
    EXPECT_TRUE(slot.saves[0].latest);

    // Each save's folder name in the description is relative to the archive root.
    const std::string save = root + "/" + slot.saves[0].folder;
    // Files from inside the home lie under "<save>/home/", relative to the home. Files from
    // outside lie under "<save>/root" followed by their absolute path.
    EXPECT_EQ(test::describeTree(save + "/home/.config/app"), test::describeTree(app()));
    EXPECT_EQ(test::readFile(save + "/root" + outside()), "outside the home");
    // The save's own records, as they lie in the save.
    EXPECT_EQ(test::readFile(save + "/.tolva-contents"),
              test::readFile(data() + "/SavedPrefs/03-org.example.App/.tolva-contents"));
    EXPECT_EQ(test::readFile(save + "/.tolva-saved-items"),
              test::readFile(data() + "/SavedPrefs/03-org.example.App/.tolva-saved-items"));

    const std::string conf = save + "/home/.config/app/settings.conf";
    struct stat copy {};
    ASSERT_EQ(::lstat(conf.c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1600000000);
    // A link count of 2 in the unpacked tree shows tar made the second name a hard link to this
    // file, not a separate copy.
    EXPECT_EQ(copy.st_nlink, 2u);
    struct stat other {};
    ASSERT_EQ(::lstat((save + "/home/.config/app/sub/same.conf").c_str(), &other), 0);
    EXPECT_EQ(other.st_ino, copy.st_ino) << "two names of one file stay one file";
    // The buffer is zeroed and larger than the 4 bytes read, so the value stays terminated for
    // EXPECT_STREQ.
    char value[16] = {};
    EXPECT_EQ(::getxattr(conf.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    struct stat holes {};
    ASSERT_EQ(::stat((save + "/home/.config/app/holes.db").c_str(), &holes), 0);
    // 8 << 20 plus the 4-byte tail is 8388612 bytes.
    EXPECT_EQ(holes.st_size, (8 << 20) + 4);
    // st_blocks counts 512-byte units. Under 1 MiB allocated for an 8 MiB file means the gap came
    // through as a hole, not as written zeros.
    EXPECT_LT(holes.st_blocks * 512, 1 << 20) << "the holes stay holes";
    // The whole archive stays under 64 KiB, so the 8 MiB gap was not stored as data.
    EXPECT_LT(::stat(archive().c_str(), &st) == 0 ? st.st_size : 0, 64 * 1024);
}

TEST_F(Export, EverySaveKeptGoesInWithUnchangedFilesOnce)
{
    // The next save shares only what was quiet well before the copy was made.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    save();
    // The second save differs from the first only by this file.
    test::writeFile(app() + "/sub/new.conf", "new");
    save();
    test::makeDirs(dir_ / "out");
    const Result<ExportResult> result = exportTo(archive(), true);
    ASSERT_TRUE(result) << result.error().message;
    // The saves are listed newest first: index 0 is the latest and has the greater time.
    const ExportedSlot& slot = result->description.exportedSlots.at(0);
    ASSERT_EQ(slot.saves.size(), 2u);
    EXPECT_TRUE(slot.saves[0].latest);
    EXPECT_FALSE(slot.saves[1].latest);
    EXPECT_GT(slot.saves[0].time, slot.saves[1].time);

    const std::string root = unpacked(dir_ / "unpacked");
    const std::string latest = root + "/" + slot.saves[0].folder + "/home/.config/app";
    const std::string earlier = root + "/" + slot.saves[1].folder + "/home/.config/app";
    EXPECT_EQ(test::readFile(latest + "/sub/new.conf"), "new");
    // access fails because the earlier save was made before new.conf existed.
    EXPECT_NE(::access((earlier + "/sub/new.conf").c_str(), F_OK), 0);
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat((latest + "/holes.db").c_str(), &a), 0);
    ASSERT_EQ(::stat((earlier + "/holes.db").c_str(), &b), 0);
    // Both unpacked copies share an inode, so tar received the second as a hard link to the first
    // and the file's data is in the archive once.
    EXPECT_EQ(a.st_ino, b.st_ino) << "a file both saves share is carried once";
    // Each save's own record, the earlier one's from the history.
    const std::vector<HistoryEntry> kept = listSaves(data(), "03-org.example.App");
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(test::readFile(root + "/" + slot.saves[i].folder + "/" + kContentsName)
                    == test::readFile(kept[i].path + "/" + kContentsName))
            << "the record of " << slot.saves[i].folder << " is not its save's";
}

// Decrypted with the passphrase it is the same archive tar opens; no
// plaintext is left in the file, and another passphrase opens nothing.
TEST_F(Export, AnEncryptedArchiveOpensOnlyWithItsPassphrase)
{
    save();
    test::makeDirs(dir_ / "out");
    // A distinct name for the sealed output, since an export never writes over an existing file.
    const std::string sealed = dir_ / "out/export.tar.zst.enc";
    ExportRequest request{data(), home(), sealed, {{3, key(), "Example", items()}}};
    // A passphrase in the request makes exportSlots seal the whole archive.
    request.passphrase = "correct horse battery staple";
    const Result<ExportResult> result = exportSlots(request);
    ASSERT_TRUE(result) << result.error().message;
    const std::string bytes = test::readFile(sealed);
    // looksSealed needs only the opening bytes to recognise the sealed format.
    EXPECT_TRUE(looksSealed(bytes.substr(0, 64)));
    // In a plain tar stream, member names such as the description's appear as text; here none may
    // appear.
    EXPECT_EQ(bytes.find("tolva-export.json"), std::string::npos);
    EXPECT_NE(bytes.substr(0, 4), std::string("\x28\xb5\x2f\xfd", 4));

    const int in = ::open(sealed.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    // A wrong passphrase may fail at begin or only at the first read. Either passes; only data
    // coming out counts as failure.
    Result<SealedReader> wrong = SealedReader::begin(in, "correct horse battery stapler");
    if (wrong) {
        char buffer[64];
        EXPECT_FALSE(wrong->read(buffer, sizeof buffer)) << "another passphrase reads nothing";
    }
    // Rewinds because the failed attempt already consumed bytes from the descriptor.
    ASSERT_EQ(::lseek(in, 0, SEEK_SET), 0);
    Result<SealedReader> reader = SealedReader::begin(in, "correct horse battery staple");
    ASSERT_TRUE(reader) << reader.error().message;
    std::string plain;
    char buffer[65536];
    // Reads until read returns 0; any error stops the test.
    for (;;) {
        Result<std::size_t> got = reader->read(buffer, sizeof buffer);
        ASSERT_TRUE(got) << got.error().message;
        if (*got == 0)
            break;
        plain.append(buffer, *got);
    }
    ::close(in);
    // The decrypted bytes go to the plain archive path, so unpacked() runs the same tar command on
    // them.
    test::writeFile(archive(), plain);
    const std::string root = unpacked(dir_ / "unpacked");
    EXPECT_EQ(test::readFile(root + "/" + result->description.exportedSlots[0].saves[0].folder
                             + "/home/.config/app/settings.conf"),
              "path=" + home() + "/notes\n");
}

TEST_F(Export, NeverWritesOverAFileNorLeavesHalfAnArchive)
{
    save();
    test::makeDirs(dir_ / "out");
    // A file already at the target path must survive the export attempt.
    test::writeFile(archive(), "the user's file");
    const Result<ExportResult> taken = exportTo(archive());
    ASSERT_FALSE(taken);
    // The export fails with EEXIST and leaves the file's content as it was.
    EXPECT_EQ(taken.error().code, EEXIST);
    EXPECT_EQ(test::readFile(archive()), "the user's file");

    // The parent folder does not exist, so the export fails before writing anything.
    const Result<ExportResult> nowhere = exportTo(dir_ / "missing/export.tar.zst");
    ASSERT_FALSE(nowhere);
    std::vector<std::string> names;
    // Only the user's file remains in "out", so neither failed attempt left a temporary file
    // beside its target.
    for (const auto& [name, what] : test::describeTree(dir_ / "out"))
        names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"export.tar.zst"}) << "no temporary file is left";

    // A slot never saved: its list alone.
    ExportRequest request{data(), home(), dir_ / "out/none.tar.zst", {{5, "05-/usr/bin/none", "None", {app()}}}};
    const Result<ExportResult> unsaved = exportSlots(request);
    ASSERT_TRUE(unsaved) << unsaved.error().message;
    // The export still succeeds. The slot appears in the description with no saves, and its
    // display name is reported in unsaved.
    EXPECT_EQ(unsaved->unsaved, std::vector<std::string>{"None"});
    EXPECT_TRUE(unsaved->description.exportedSlots.at(0).saves.empty());
}

TEST_F(Export, ASocketIsLeftOutAndSaid)
{
    const std::string socketPath = app() + "/control";
    // Binding a unix socket to a path creates a socket node in the application folder; closing the
    // descriptor later does not remove it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array. The path must leave room for the terminator, which the zeroed
    // address already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    save();
    ::close(fd);
    test::makeDirs(dir_ / "out");
    const Result<ExportResult> result = exportTo(archive());
    ASSERT_TRUE(result) << result.error().message;
    // Exactly one entry is left out, the socket; the fifo is not among them.
    ASSERT_EQ(result->left.size(), 1u);
    EXPECT_NE(result->left[0].path.find("/control"), std::string::npos);
    // The rest of the save still exports and unpacks normally.
    const std::string root = unpacked(dir_ / "unpacked");
    EXPECT_EQ(test::readFile(root + "/" + result->description.exportedSlots[0].saves[0].folder
                             + "/home/.config/app/settings.conf"),
              "path=" + home() + "/notes\n");
}

}  // namespace
}  // namespace tolva
