// The contents record of a save: what a save writes, how a summary reads it,
// that a cut or hostile record is an error, and that a hash taken over from
// the previous save is the one a fresh read gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/backup/engine.h"
#include "core/backup/record/contents.h"
#include "core/backup/record/manifest.h"
#include "core/fs/fd.h"
#include "backup/support/engine_fixture.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::Engine;
using test::TempDir;

// Record entries are relative to the save folder, so the leading slash is dropped: "/home/u/x"
// becomes "home/u/x".
std::string relative(const std::string& path)
{
    return path.substr(1);
}

// On a read error, or when there is no record, this adds a non-fatal failure and returns an empty
// Contents, so a later find gives null.
Contents recordOf(const std::string& folder)
{
    const Result<std::optional<Contents>> read = readContents(folder);
    if (!read || !*read) {
        ADD_FAILURE() << folder << ": " << (read ? "no record" : read.error().message);
        return {};
    }
    return **read;
}

// Writes a record for folder with one saved item, "/x". A previous record is passed only when it
// reads and exists; otherwise nullptr is passed, and every hash is taken from a fresh read.
Result<void> recordFolder(const std::string& folder, const std::string& previous = {})
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Result<std::optional<Contents>> previousRecord =
        previous.empty() ? Result<std::optional<Contents>>(std::nullopt) : readContents(previous);
    return writeContents(fd.get(), folder, {{"/x", true}},
                         previousRecord && *previousRecord ? &**previousRecord : nullptr);
}

TEST_F(Engine, SaveRecordsItsItemsAndEveryEntryButTheRecordFiles)
{
    // The name holds a newline and a 0xff byte, so the record has to keep any byte.
    test::writeFile(folder() + "/line\nbreak \xff", "odd name");
    ASSERT_EQ(::symlink("a.txt", (folder() + "/link").c_str()), 0);
    const std::string gone = home() + "/.config/gone.conf";
    ASSERT_TRUE(saveSlot(slot({file(), folder(), gone})).allSucceeded());

    const Contents contents = recordOf(slotFolder());
    // Items keep the listed order, each with its saved flag. gone is false because it was missing.
    EXPECT_EQ(contents.items, (std::vector<ContentItem>{{file(), true}, {folder(), true}, {gone, false}}));
    // Every entry of the backup, the folders on the way included, and nothing else.
    auto tree = test::describeTree(slotFolder());
    // The record does not list itself or the manifest. With both removed, the tree must match the
    // entries exactly.
    tree.erase(kManifestName);
    tree.erase(kContentsName);
    ASSERT_EQ(contents.entries.size(), tree.size());
    for (const ContentEntry& entry : contents.entries)
        EXPECT_TRUE(tree.count(entry.path)) << entry.path;

    const ContentEntry* conf = contents.find(relative(file()));
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->type, EntryType::File);
    // "conf v1" is 7 bytes.
    EXPECT_EQ(conf->size, 7u);
    // The inode is that of the copy in the save, not of the live file.
    EXPECT_EQ(conf->inode, test::lstatOf(slotFolder() + file()).st_ino);
    EXPECT_NE(conf->hash, ContentHash{});
    const ContentEntry* link = contents.find(relative(folder() + "/link"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->type, EntryType::Link);
    EXPECT_EQ(link->linkTarget, "a.txt");
    const ContentEntry* odd = contents.find(relative(folder() + "/line\nbreak \xff"));
    ASSERT_NE(odd, nullptr);
    // Different contents give different hashes.
    EXPECT_NE(odd->hash, conf->hash);
    // The record of saved items is as before.
    EXPECT_EQ(test::readFile(slotFolder() + "/" + kManifestName).rfind("Tolva saved items 1\n", 0), 0u);
}

TEST_F(Engine, SummaryOfARecordedSaveAndOfOneMadeBeforeRecords)
{
    const std::string gone = home() + "/.config/gone.conf";
    (void)saveSlot(slot({file(), folder(), gone}));
    const std::vector<HistoryEntry> saves = listSaves(install(), "03-Safari");
    ASSERT_EQ(saves.size(), 1u);
    // The test takes the saved files to come to 7 + 4 + 4 bytes: the conf file and the two files
    // in the folder.
    const std::uint64_t bytes = 7 + 4 + 4;

    const Result<SaveSummary> recorded = summarizeSave(saves[0]);
    ASSERT_TRUE(recorded) << recorded.error().message;
    EXPECT_TRUE(recorded->recorded);
    // Two items are saved. gone is missing and counts only in missingItems.
    EXPECT_EQ(recorded->itemsSaved, 2u);
    EXPECT_EQ(recorded->bytes, bytes);
    EXPECT_EQ(recorded->missingItems, std::vector<std::string>{gone});
    EXPECT_NEAR(static_cast<double>(recorded->time), static_cast<double>(saves[0].time), 60000.0);

    // Without the contents record the summary is still built, with recorded false, and the time is
    // the history entry's own.
    ASSERT_EQ(::unlink((slotFolder() + "/" + kContentsName).c_str()), 0);
    const Result<SaveSummary> older = summarizeSave(saves[0]);
    ASSERT_TRUE(older) << older.error().message;
    EXPECT_FALSE(older->recorded);
    EXPECT_EQ(older->itemsSaved, 2u);
    EXPECT_EQ(older->bytes, bytes);
    EXPECT_EQ(older->time, saves[0].time);

    // Without the record of saved items either, every leaf counts as saved.
    ASSERT_EQ(::unlink((slotFolder() + "/" + kManifestName).c_str()), 0);
    const Result<SaveSummary> oldest = summarizeSave(saves[0]);
    ASSERT_TRUE(oldest);
    // With the manifest gone too, the count is 3 instead of 2, because each leaf counts on its own
    // rather than the folder counting once.
    EXPECT_EQ(oldest->itemsSaved, 3u);
    EXPECT_EQ(oldest->bytes, bytes);

    // The record is cut off after the time tag. It is an error and gives no fallback to the
    // copies.
    test::writeFile(slotFolder() + "/" + kContentsName, "Tolva contents 1\nT");
    EXPECT_FALSE(summarizeSave(saves[0]));
}

// A record meant to test the format. It has a newline in an item and a path, a 0xff byte, a
// negative mtime, and an empty attribute list beside a link with none. Its entries are in sorted
// order, as the parser requires.
Contents sample()
{
    Contents contents;
    contents.time = 1765580000123;
    contents.items = {{"/home/u/a\nb", true}, {"/home/u/gone", false}};
    ContentEntry folder;
    folder.path = "home";
    folder.type = EntryType::Folder;
    folder.mode = 0755;
    folder.attributes = std::vector<ContentAttribute>{};
    ContentEntry file;
    file.path = "home/a\nb\xff";
    file.size = 12;
    file.mode = 0600;
    file.uid = 1000;
    file.gid = 1000;
    file.mtimeNs = -5;
    file.inode = 77;
    file.hash = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    file.attributes = std::vector<ContentAttribute>{};
    ContentEntry link;
    link.path = "home/l";
    link.type = EntryType::Link;
    link.linkTarget = "../a\nb";
    contents.entries = {folder, file, link};
    return contents;
}

// Also checks find, for a path that is present and one that is not.
TEST(ContentsFormat, RoundTripKeepsAnyByteButNul)
{
    const Contents contents = sample();
    const Result<Contents> read = parseContents(serializeContents(contents));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->time, contents.time);
    EXPECT_EQ(read->items, contents.items);
    EXPECT_EQ(read->entries, contents.entries);
    EXPECT_NE(read->find("home/l"), nullptr);
    EXPECT_EQ(read->find("home/m"), nullptr);
}

// Each strictly shorter prefix must fail, and so must one trailing byte added past the end.
TEST(ContentsFormat, EveryCutOfARecordIsAnError)
{
    const std::string bytes = serializeContents(sample());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(parseContents(bytes.substr(0, length))) << length;
    EXPECT_FALSE(parseContents(bytes + "Z"));
}

// The raw bytes of the value in the machine's own byte order. The hand-built records below depend
// on this.
std::string u32(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

std::string u64(std::uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// An entry of the given type and path, with zero numbers and nothing after them.
std::string entry(const std::string& path, char type)
{
    // Laid out as 'E', a 4-byte length, the path and the type character, then 36 zero bytes. Those
    // are one 8-byte number, three 4-byte numbers and two 8-byte numbers; the mode case below
    // shows that the first 4-byte number is the mode.
    return "E" + u32(static_cast<std::uint32_t>(path.size())) + path + type + std::string(8 + 4 * 3 + 8 + 8, '\0');
}

TEST(ContentsFormat, HostileRecordsAreErrors)
{
    // The format line, then 'T' and an 8-byte time.
    const std::string head = "Tolva contents 1\nT" + u64(0);
    const std::string hash(16, 'h');
    // 'Z' and two counts. The item case uses Z u64(1) u64(0) for one item, and the count cases put
    // one entry against a second count of 2 or 0. So the first count is of items and the second of
    // entries.
    const std::string end0 = "Z" + u64(0) + u64(0);
    const std::string end1 = "Z" + u64(0) + u64(1);
    const std::string end2 = "Z" + u64(0) + u64(2);
    // One file entry with its 16-byte hash and an entry count of 1. Each hostile case below
    // departs from this base.
    ASSERT_TRUE(parseContents(head + entry("a", 'f') + hash + end1)) << "the table's base must parse";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another format", "Tolva contents 4\nT" + u64(0) + end0},
        {"no format", "Tolva contents \nT" + u64(0) + end0},
        {"no time", "Tolva contents 1\n" + end0},
        {"unknown tag", head + "Q" + end0},
        {"huge path length", head + "E" + u32(0xffffffffu) + "a"},
        {"huge item length", head + "I\x01" + u32(0x7fffffffu) + "/a"},
        {"item saved byte out of range", head + "I\x02" + u32(2) + "/a" + "Z" + u64(1) + u64(0)},
        {"relative item", head + "I\x01" + u32(1) + "a" + "Z" + u64(1) + u64(0)},
        {"unknown type", head + entry("a", 'x') + end1},
        {"absolute path", head + entry("/a", 'd') + end1},
        {"dot dot", head + entry("a/../b", 'd') + end1},
        {"empty component", head + entry("a//b", 'd') + end1},
        {"empty path", head + entry("", 'd') + end1},
        {"nul in a path", head + entry(std::string("a\0b", 3), 'd') + end1},
        {"same path twice", head + entry("a", 'd') + entry("a", 'd') + end2},
        {"out of order", head + entry("b", 'd') + entry("a", 'd') + end2},
        {"count too high", head + entry("a", 'd') + end2},
        {"count too low", head + entry("a", 'd') + end0},
        {"file without its hash", head + entry("a", 'f') + end1},
        {"link target past the end", head + entry("a", 'l') + u32(1000) + "x"},
        {"bytes after the end", head + entry("a", 'f') + hash + end1 + "x"},
        {"no end", head + entry("a", 'f') + hash},
        {"a mode beyond the permission bits",
         head + "E" + u32(1) + "a" + 'd' + u64(0) + u32(0100755) + u32(0) + u32(0) + u64(0) + u64(0) + end1},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(parseContents(bytes)) << name;
}

// The second form adds each entry's change time and a file's or folder's
// extended attributes, whose values may hold any byte.
TEST(ContentsFormat, TheSecondFormKeepsChangeTimesAndAttributesAndTheFirstStillReads)
{
    // Adds a change time to every entry, and to the file attributes whose values hold a nul byte,
    // a 0xff byte, or nothing at all.
    Contents contents = sample();
    for (ContentEntry& entry : contents.entries)
        entry.ctimeNs = 1765580000123456789;
    contents.entries[1].attributes = {{"user.a", std::string("\0\xff", 2)}, {"user.b", ""}};
    const std::string bytes = serializeContents(contents);
    EXPECT_EQ(bytes.rfind("Tolva contents 2\n", 0), 0u);
    const Result<Contents> read = parseContents(bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->entries, contents.entries);
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(parseContents(bytes.substr(0, length))) << length;

    // A record of the first form (stored saves hold them): no change times,
    // no attributes, written back in its own form.
    Contents first = sample();
    // With the format set to 1 and no attributes, the record is written in the first form and
    // reads back without change times.
    first.format = 1;
    for (ContentEntry& entry : first.entries)
        entry.attributes.reset();
    const std::string firstBytes = serializeContents(first);
    EXPECT_EQ(firstBytes.rfind("Tolva contents 1\n", 0), 0u);
    const Result<Contents> old = parseContents(firstBytes);
    ASSERT_TRUE(old) << old.error().message;
    EXPECT_EQ(old->format, 1);
    EXPECT_EQ(old->entries, first.entries);
    for (const ContentEntry& entry : old->entries) {
        EXPECT_EQ(entry.ctimeNs, 0);
        EXPECT_FALSE(entry.attributes);
    }
    // A first-form record is written back byte for byte as it was read.
    EXPECT_EQ(serializeContents(*old), firstBytes);

    const std::string head = "Tolva contents 2\nT" + u64(0);
    // In the second form each entry has an 8-byte change time after its numbers, and a file or
    // folder is followed by a 4-byte attribute count.
    const std::string folder = entry("a", 'd') + u64(0);  // its change time
    const std::pair<const char*, std::string> hostile[] = {
        {"attributes past the end", head + folder + u32(0xffffffffu) + "Z" + u64(0) + u64(1)},
        {"an empty attribute name", head + folder + u32(1) + u32(0) + u32(0) + "Z" + u64(0) + u64(1)},
        {"nul in an attribute name",
         head + folder + u32(1) + u32(3) + std::string("a\0b", 3) + u32(0) + "Z" + u64(0) + u64(1)},
    };
    // A folder with zero attributes is the base the hostile cases below alter.
    ASSERT_TRUE(parseContents(head + folder + u32(0) + "Z" + u64(0) + u64(1))) << "the table's base must parse";
    for (const auto& [name, bad] : hostile)
        EXPECT_FALSE(parseContents(bad)) << name;
}

// A record with files whose hash is still to come is of the third form,
// written back as the second once none is left.
TEST(ContentsFormat, TheThirdFormIsASaveBeingCheckedAndOnlyNamesFilesOnce)
{
    Contents contents = sample();
    // A pending hash is stored zeroed, and it makes the record the third form.
    contents.entries[1].hashPending = true;
    contents.entries[1].hash = {};
    EXPECT_TRUE(contents.beingChecked());
    const std::string bytes = serializeContents(contents);
    EXPECT_EQ(bytes.rfind("Tolva contents 3\n", 0), 0u);
    Result<Contents> read = parseContents(bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->entries, contents.entries);
    EXPECT_TRUE(read->beingChecked());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(parseContents(bytes.substr(0, length))) << length;
    // Once no hash is pending, the same record is written in the second form.
    read->entries[1].hashPending = false;
    EXPECT_EQ(serializeContents(*read).rfind("Tolva contents 2\n", 0), 0u);

    const std::string hash(16, 'h');
    // A third-form file is the entry, its change time, its hash and an attribute count of 0. A
    // folder has no hash.
    const std::string file = entry("a", 'f') + u64(0) + hash + u32(0);
    const std::string folder = entry("b", 'd') + u64(0) + u32(0);
    const std::string end = "Z" + u64(0) + u64(2);
    // 'P', a 4-byte length and a path. The cases below require each pending line to come after all
    // entries, to name a file the record holds, and to name it only once.
    const auto pending = [](const std::string& path) {
        return "P" + u32(static_cast<std::uint32_t>(path.size())) + path;
    };
    const std::string head = "Tolva contents 3\nT" + u64(0);
    ASSERT_TRUE(parseContents(head + file + folder + pending("a") + end)) << "the table's base must parse";
    const std::pair<const char*, std::string> hostile[] = {
        {"nothing pending", head + file + folder + end},
        {"a folder pending", head + file + folder + pending("b") + end},
        {"an unknown path pending", head + file + folder + pending("c") + end},
        {"a file pending twice", head + file + folder + pending("a") + pending("a") + end},
        {"pending before the entries end", head + file + pending("a") + folder + end},
        {"pending in the second form", "Tolva contents 2\nT" + u64(0) + file + folder + pending("a") + end},
    };
    for (const auto& [name, bad] : hostile)
        EXPECT_FALSE(parseContents(bad)) << name;
}

// A record that is a folder or a link is an error, and the link is not followed. A folder without
// a record reads as success with no record.
TEST(ContentsFormat, ARecordThatIsNoFileIsAnError)
{
    TempDir dir;
    test::makeDirs(dir / "folder/" + kContentsName);
    EXPECT_FALSE(readContents(dir / "folder"));
    test::makeDirs(dir / "link");
    ASSERT_EQ(::symlink("elsewhere", (dir / "link/" + kContentsName).c_str()), 0);
    EXPECT_FALSE(readContents(dir / "link"));
    test::makeDirs(dir / "none");
    const Result<std::optional<Contents>> none = readContents(dir / "none");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(ContentsReuse, HashesOfCopiesSharedWithThePreviousSaveAreTakenOverAndMatchAFreshRead)
{
    TempDir dir;
    test::makeDirs(dir / "before/d");
    test::writeFile(dir / "before/d/same", "unchanged content");
    test::writeFile(dir / "before/d/touched", "will be rewritten");
    ASSERT_TRUE(recordFolder(dir / "before"));
    // The next save: one copy shared by a hard link, one made afresh.
    test::makeDirs(dir / "after/d");
    // same is a hard link to the previous save's copy, so it can take over the previous hash.
    // touched is written afresh and has to be read.
    ASSERT_EQ(::link((dir / "before/d/same").c_str(), (dir / "after/d/same").c_str()), 0);
    test::writeFile(dir / "after/d/touched", "rewritten content");

    ASSERT_TRUE(recordFolder(dir / "after", dir / "before"));
    const Contents reused = recordOf(dir / "after");
    // An existing record cannot be written over (EEXIST, see the last test), so it is removed
    // before the fresh read.
    ASSERT_EQ(::unlink((dir / "after/" + kContentsName).c_str()), 0);
    ASSERT_TRUE(recordFolder(dir / "after"));
    const Contents fresh = recordOf(dir / "after");
    EXPECT_EQ(reused.entries, fresh.entries);

    // Taken over, not read: a hash planted in the previous record comes through.
    Contents planted = recordOf(dir / "before");
    // Every hash in the previous record is replaced with a planted value before the record is
    // written again.
    for (ContentEntry& entry : planted.entries)
        entry.hash = ContentHash{9};
    ASSERT_EQ(::unlink((dir / "before/" + kContentsName).c_str()), 0);
    test::writeFile(dir / "before/" + kContentsName, serializeContents(planted));
    ASSERT_EQ(::unlink((dir / "after/" + kContentsName).c_str()), 0);
    ASSERT_TRUE(recordFolder(dir / "after", dir / "before"));
    const Contents after = recordOf(dir / "after");
    // same shows the planted hash, so its hash came from the previous record. touched still gets
    // the hash of a real read.
    EXPECT_EQ(after.find("d/same")->hash, ContentHash{9});
    EXPECT_EQ(after.find("d/touched")->hash, fresh.find("d/touched")->hash);
}

TEST(ContentsRecord, WrittenOnceOnly)
{
    TempDir dir;
    test::makeDirs(dir / "save");
    ASSERT_TRUE(recordFolder(dir / "save"));
    const Result<void> again = recordFolder(dir / "save");
    ASSERT_FALSE(again);
    // A second write into the same folder fails with EEXIST and leaves the first record in place.
    EXPECT_EQ(again.error().code, EEXIST);
}

}  // namespace
}  // namespace tolva
