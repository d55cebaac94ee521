// Names and sizes chosen to hurt: quotes, newlines, format directives,
// leading dashes, names that are not UTF-8, names at NAME_MAX, paths past
// PATH_MAX, 10,000 levels, 100,000 files in a folder, 10,000 list entries.
// Each works, or is refused with a clear report; nothing is lost.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QFile>
#include <QTableView>

#include <algorithm>

#include "core/backup/engine.h"
#include "core/format/slot_keys.h"
#include "core/fs/fileops.h"
#include "core/store/store.h"
#include "backup/support/helpers.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"

namespace tolva {
namespace {

using Tree = std::map<std::string, std::string>;

// With this key, backups land in install()/SavedPrefs/03-Safari, the folder name the tests below
// build by hand.
constexpr const char* kKey = "03-/Applications/Safari.app";

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// File names a settings folder may hold, each a file of its own.
const std::vector<std::string> kHostileNames = {
    "line\nbreak.conf",
    "tab\tand\rreturn",
    "quote\"double'single`back",
    "%@ %n %s %%d %1.plist",
    "-rf",
    "--help",
    " leading and trailing ",
    "*?[glob]{a,b}",
    "back\\slash",
    ".hidden",
    "<xml>&amp;]]>",
    "\xff\xfe\x80 not utf8",
    "\xe8\xa8\xad\xe5\xae\x9a \xc3\xbc"
    "n\xc3\xaf"
    "c\xc3\xb8"
    "d\xc3\xa9",
    std::string(NAME_MAX, 'n'),
    repeat("\xc3\xa9", NAME_MAX / 2) + "x",  // NAME_MAX bytes of two-byte characters
    ".tolva-tmp-new-0123456789abcdef-looks-like-ours",
};

// A folder that cannot be opened gives an empty list, the same answer as an empty folder.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir order is up to the file system; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own temporary folder holding an install folder and the user's .config.
// Nothing here needs root.
class HostileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::makeDirs(install());
        test::makeDirs(settings());
    }

    std::string install() const { return dir_ / "install"; }
    std::string home() const { return dir_ / "home/u"; }
    std::string settings() const { return home() + "/.config"; }
    // The key defaults to kKey; the slot-key test passes its own.
    SlotContext slot(std::vector<std::string> items, std::string key = kKey) const
    {
        return SlotContext{install(), std::move(key), std::move(items), home()};
    }

    // An empty report passes this loop, which is why callers that count on items assert the
    // report's size first.
    static void expectAll(const Report& report, Outcome outcome)
    {
        for (const ItemReport& item : report.items)
            EXPECT_EQ(item.outcome, outcome) << item.path << ": " << item.reason;
    }

    test::TempDir dir_;
};

TEST_F(HostileNames, ListedItemsAndWhatTheyHoldAreSavedRestoredAndDeleted)
{
    std::vector<std::string> items;
    // The folder's own name mixes a leading dash, a newline, a format directive and quotes. It
    // holds one file per hostile name, so entries found inside a listed folder are covered as well
    // as listed items.
    const std::string folder = settings() + "/-folder\n%@ \"x\"";
    test::makeDirs(folder);
    for (const std::string& name : kHostileNames) {
        items.push_back(settings() + "/" + name);
        test::writeFile(items.back(), "item " + name);
        test::writeFile(folder + "/" + name, "inside " + name);
    }
    items.push_back(folder);
    const Tree original = test::describeTree(settings());

    const Report saved = saveSlot(slot(items));
    ASSERT_EQ(saved.items.size(), items.size());
    expectAll(saved, Outcome::Copied);
    const std::string slotFolder = install() + "/SavedPrefs/03-Safari";
    EXPECT_EQ(test::describeItem(slotFolder + folder), test::describeItem(folder));
    EXPECT_EQ(test::readFile(slotFolder + settings() + "/-rf"), "item -rf");

    // Every live file is changed and every inside copy removed, so the restore must both replace
    // content and bring back missing entries.
    for (const std::string& name : kHostileNames) {
        test::writeFile(settings() + "/" + name, "changed");
        ASSERT_TRUE(removeTree(folder + "/" + name).ok());
    }
    expectAll(restoreSlot(slot(items)), Outcome::Restored);
    EXPECT_EQ(test::describeTree(settings()), original);

    // After the delete, settings must hold nothing at all, not even a temporary. The restore that
    // follows proves the backup outlived the delete.
    expectAll(deleteSlot(slot(items)), Outcome::Removed);
    EXPECT_EQ(namesIn(settings()), std::vector<std::string>());
    expectAll(restoreSlot(slot(items)), Outcome::Restored);
    EXPECT_EQ(test::describeTree(settings()), original);
    // Only the user's own look-alike (listed, and inside the folder) carries
    // the temporary prefix: in the backup, and in the undo entries that kept
    // what the restore replaced and the delete removed.
    EXPECT_EQ(test::temporaryNamesUnder(slotFolder).size(), 2u);
    // Every prefixed name in the history must be a hostile name, that is, the user's look-alike.
    // rfind('/') + 1 takes the last path component.
    for (const std::string& kept : test::temporaryNamesUnder(install() + "/SavedPrefs/.tolva-history")) {
        const std::string name = kept.substr(kept.rfind('/') + 1);
        EXPECT_NE(std::find(std::begin(kHostileNames), std::end(kHostileNames), name), std::end(kHostileNames)) << kept;
    }
    // The two prefixed names here are the listed look-alike and its copy inside the folder.
    EXPECT_EQ(test::temporaryNamesUnder(settings()).size(), 2u);
}

TEST_F(HostileNames, SlotKeysEachGetTheirOwnBackupOrAreRefusedWithAReason)
{
    const std::string item = settings() + "/app.conf";
    test::writeFile(item, "v1");
    struct Case {
        std::string key;
        std::string folderName;  // empty: the key is refused
        std::string reason;
    };
    // The folder name is the key's first three characters and the last
    // component of the key without its extension.
    const std::vector<Case> cases = {
        {"01-/Applications/%@ %n \"Quoted\"\n-x.app", "01-%@ %n \"Quoted\"\n-x", ""},
        {"02--rf", "02-02--rf", ""},
        {"04-/opt/\xff\xfe.app", "04-\xff\xfe", ""},
        {"05-/opt/" + std::string(NAME_MAX - 3, 'A') + ".app", "05-" + std::string(NAME_MAX - 3, 'A'), ""},
        {"06-/opt/" + std::string(NAME_MAX, 'B') + ".app", "", "File name too long"},
        {"07-/opt/../..", "07-..", ""},
        {"..", "", "too short"},
        {"09-/", "09-09-", ""},
    };
    // Worked cases: "02--rf" has no '/', so its last component is the whole key, giving
    // "02-02--rf". "05-" plus NAME_MAX - 3 A's is exactly NAME_MAX bytes and fits, while case 06
    // runs 3 bytes over and is refused. "07-/opt/../.." must become the single folder "07-..".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key is saved on its own, always from the same live item.
        const Report saved = saveSlot(slot({item}, c.key));
        ASSERT_EQ(saved.items.size(), 1u);
        // A refused key may end in any outcome but Copied, as long as its reason holds the
        // expected words.
        if (c.folderName.empty()) {
            EXPECT_NE(saved.items[0].outcome, Outcome::Copied);
            EXPECT_FALSE(saved.items[0].reason.empty());
            EXPECT_NE(saved.items[0].reason.find(c.reason), std::string::npos) << saved.items[0].reason;
            continue;
        }
        EXPECT_EQ(saved.items[0].outcome, Outcome::Copied) << saved.items[0].reason;
        EXPECT_EQ(test::readFile(install() + "/SavedPrefs/" + c.folderName + item), "v1");
    }
    // Every backup folder the engine made is one of the expected ones, one level down.
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (!c.folderName.empty())
            expected.push_back(c.folderName);
    std::sort(expected.begin(), expected.end());
    // The listing must equal exactly the expected names. A key that climbed out of SavedPrefs, or
    // a refused key that still left a folder, would show here.
    EXPECT_EQ(namesIn(install() + "/SavedPrefs"), expected);
    // No save, whether taken or refused, may alter the live item.
    EXPECT_EQ(test::readFile(item), "v1");
}

// A file of `length` bytes of path below folder: 200-byte folders, then a
// file name of what is left.
std::string longPathBelow(const std::string& folder, std::size_t length)
{
    std::string path = folder;
    // A 200-byte level (201 bytes with its slash) is added only while more than 20 bytes would
    // remain for the file name. With a 50-byte folder and length 500, the path grows to 251 and
    // then 452, and the name is 500 - 452 - 1 = 47 bytes, so the result is exactly 500 bytes long.
    while (path.size() + 201 + 20 < length)
        path += "/" + std::string(200, 'l');
    test::makeDirs(path);
    path += "/" + std::string(length - path.size() - 1, 'f');
    test::writeFile(path, "long v1");
    return path;
}

TEST_F(HostileNames, LongPathsAndTenThousandLevels)
{
    // A live file whose backup copy path is as long as a path may be.
    const std::size_t slotFolderLength = (install() + "/SavedPrefs/03-Safari").size();
    // The backup path is the slot folder plus the live path, so this makes it PATH_MAX - 1 bytes
    // long, the most that leaves room for the terminating null.
    const std::string longFile = longPathBelow(settings() + "/a", PATH_MAX - 1 - slotFolderLength);
    const std::string deep = settings() + "/deep";
    test::makeDirs(deep);
    // 10,000 nested levels; the restore must rebuild all of them, and the delete must remove them
    // all.
    ASSERT_TRUE(test::buildDeepTree(deep, 10000));
    const std::vector<std::string> items = {longFile, deep};

    expectAll(saveSlot(slot(items)), Outcome::Copied);
    test::writeFile(longFile, "long v2");
    ASSERT_TRUE(removeTree(deep).ok());
    expectAll(restoreSlot(slot(items)), Outcome::Restored);
    EXPECT_EQ(test::readFile(longFile), "long v1");
    EXPECT_EQ(test::measureDeepTree(deep), std::make_pair(10000, true));

    expectAll(deleteSlot(slot(items)), Outcome::Removed);
    // measureDeepTree must answer -1 once the delete has removed the tree.
    EXPECT_EQ(test::measureDeepTree(deep).first, -1);
    EXPECT_FALSE(test::exists(longFile));
    // The temporary folder's own clean-up walks by whole paths.
    EXPECT_TRUE(removeTree(install() + "/SavedPrefs").ok());
}

TEST_F(HostileNames, ItemWhoseBackupPathWouldPassPathMaxFailsClearly)
{
    const std::string fine = settings() + "/fine.conf";
    test::writeFile(fine, "fine v1");
    ASSERT_TRUE(saveSlot(slot({fine})).allSucceeded());
    const auto earlier = test::describeTree(install());
    // The live path alone is PATH_MAX - 1 bytes, so its backup path, longer by the slot folder's
    // length, passes PATH_MAX.
    const std::string longFile = longPathBelow(settings() + "/b", PATH_MAX - 1);

    const Report saved = saveSlot(slot({fine, longFile}));
    ASSERT_EQ(saved.items.size(), 2u);
    EXPECT_EQ(saved.items[1].outcome, Outcome::Failed);
    EXPECT_NE(saved.items[1].reason.find("File name too long"), std::string::npos) << saved.items[1].reason;
    // fine.conf could have been saved, but the save is all or nothing: it is NotApplied, and the
    // install tree must match the earlier one.
    EXPECT_EQ(saved.items[0].outcome, Outcome::NotApplied);
    EXPECT_EQ(test::describeTree(install()), earlier);
    EXPECT_EQ(test::readFile(longFile), "long v1");

    const Report restored = restoreSlot(slot({fine, longFile}));
    EXPECT_EQ(restored.items[0].outcome, Outcome::Restored);
    // The kept backup holds only fine.conf, so the long item has no copy to restore and its live
    // file stays as it is.
    EXPECT_EQ(restored.items[1].outcome, Outcome::NoBackupCopy) << restored.items[1].reason;
    EXPECT_EQ(test::readFile(longFile), "long v1");
}

TEST_F(HostileNames, HundredThousandFilesInOneFolder)
{
    constexpr int kFiles = 100000;
    const std::string folder = settings() + "/many";
    test::makeDirs(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "entry-" + std::to_string(i);
        const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(file, 0) << name;
        ASSERT_EQ(::write(file, name.data(), name.size()), static_cast<ssize_t>(name.size()));
        ::close(file);
    }
    ::close(fd);
    const std::vector<std::string> original = namesIn(folder);
    ASSERT_EQ(original.size(), std::size_t(kFiles));

    expectAll(saveSlot(slot({folder})), Outcome::Copied);
    // Three kinds of change, a removed entry, a changed one and an extra "stray", must all be
    // undone by one restore.
    ASSERT_EQ(::unlink((folder + "/entry-500").c_str()), 0);
    test::writeFile(folder + "/entry-99999", "changed");
    test::writeFile(folder + "/stray", "new");
    expectAll(restoreSlot(slot({folder})), Outcome::Restored);
    EXPECT_EQ(namesIn(folder), original);
    EXPECT_EQ(test::readFile(folder + "/entry-99999"), "entry-99999");
    expectAll(deleteSlot(slot({folder})), Outcome::Removed);
    EXPECT_FALSE(test::exists(folder));
}

// Texts a hand-edited or long-used store may hold, written and read back.
TEST(HostileStore, TextsAndTenThousandEntriesReadBackExactly)
{
    test::TempDir dir;
    StoreData store;
    // loadStore on the empty folder gives the starting store, whose slot keys and names are filled
    // by index below.
    loadStore(store, dir.path());
    const std::vector<std::string> texts = {
        "03-/Applications/%@ %n \"Q\"\n-x.app",
        "--",
        "<key>&amp;]]>",
        "tab\tnew\nline",
        std::string(10000, 'w'),
        "\xe8\xa8\xad\xe5\xae\x9a",
        "%@",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        store.slotKeys[i] = texts[i];
        store.slotNames[i] = texts[i];
        // Each text serves at once as a slot key, a slot name, and the key of a list holding all
        // the texts.
        store.preferenceLists[texts[i]] = texts;
    }
    StringList many;
    for (int i = 0; i < 10000; ++i)
        many.push_back("/home/u/.config/item \"" + std::to_string(i) + "\"\n%n");
    store.preferenceLists["12-/opt/Many.app"] = many;
    ASSERT_TRUE(writeStore(store).empty());

    StoreData again;
    const LoadOutcome outcome = loadStore(again, dir.path());
    // A clean read both yields twelve keys and leaves no notes.
    EXPECT_TRUE(outcome.keysGaveTwelve && outcome.notes.empty());
    EXPECT_EQ(again.slotKeys, store.slotKeys);
    EXPECT_EQ(again.slotNames, store.slotNames);
    EXPECT_EQ(again.preferenceLists, store.preferenceLists);
}

TEST(HostileWindow, ItemsThatCannotBeStoredAreRefusedAndTheOthersKept)
{
    test::TempDir real;
    // A name that is not UTF-8 reaches the window with its odd bytes replaced.
    const std::string oddBytes = real / "odd\xff.conf";
    test::writeFile(oddBytes, "x");
    test::WindowFixture f;
    StringList keys(12, "Unassigned");
    keys[0] = kKey;
    f.seed(keys, StringList(12, "Unassigned"));
    f.start();
    f.store->makeCurrent(1);

    const QStringList storable = {QStringLiteral("/p/line\nbreak"), QStringLiteral("/p/%@ %n \"q\" 'r'"),
                                  QStringLiteral("/p/-rf"), QStringLiteral("/p/<a>&amp;")};
    // Both are refused: one holds a bell control character, and the other is the odd-bytes name as
    // decoded.
    const QStringList refused = {QStringLiteral("/p/bell\a"), QFile::decodeName(oddBytes.c_str())};
    f.dialogs.choices.push_back(storable + refused);
    f.addButton()->click();

    StringList expected;
    for (const QString& path : storable)
        expected.push_back(path.toStdString());
    // The held store and the one on disk must both keep only the storable paths, in the order
    // chosen.
    EXPECT_EQ(f.held().preferenceLists.at(kKey), expected);
    EXPECT_EQ(f.onDisk().preferenceLists.at(kKey), expected);
    // One alert lists every refused path rather than one alert per path.
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].title, QStringLiteral("Some items were not added"));
    for (const QString& path : refused)
        EXPECT_TRUE(f.dialogs.alerts[0].message.contains(path)) << path.toStdString();
}

TEST(HostileWindow, TenThousandItemsInTheDrawer)
{
    test::WindowFixture f;
    StringList keys(12, "Unassigned");
    keys[0] = kKey;
    StringList many;
    for (int i = 0; i < 10000; ++i)
        many.push_back("/home/u/.config/item-" + std::to_string(i));
    f.seed(keys, StringList(12, "Unassigned"), {{kKey, many}});
    f.start();
    f.store->makeCurrent(1);
    ASSERT_EQ(f.list()->model()->rowCount(), 10000);
    EXPECT_EQ(f.list()->model()->index(9999, 0).data().toString(), QStringLiteral("/home/u/.config/item-9999"));

    // Row 5000 is the 5001st entry, matching many.erase(begin + 5000); the disk must reflect the
    // removal at once.
    f.list()->selectRow(5000);
    f.removeButton()->click();
    many.erase(many.begin() + 5000);
    EXPECT_EQ(f.onDisk().preferenceLists.at(kKey), many);
    EXPECT_EQ(f.list()->model()->rowCount(), 9999);
}

}  // namespace
}  // namespace tolva
