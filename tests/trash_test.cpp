// The Trash: where the move lands, its record, and every place where there
// is no Trash to take an item, which must be told before anything moves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <climits>

#include "core/desktop/trash.h"
#include "support/mounts.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::exists;
using test::readFile;
using test::TempDir;
using test::writeFile;

// HOME, XDG_DATA_HOME and the current folder set for the test's life.
class Surroundings {
public:
    Surroundings(const std::string& home, const std::string& dataHome, const std::string& current)
        : home_(qgetenv("HOME")),
          dataHome_(qgetenv("XDG_DATA_HOME")),
          hadDataHome_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        char buffer[PATH_MAX];
        current_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        qputenv("HOME", QByteArray::fromStdString(home));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
        EXPECT_EQ(::chdir(current.c_str()), 0);
    }
    ~Surroundings()
    {
        qputenv("HOME", home_);
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", dataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(::chdir(current_.c_str()), 0);
    }

private:
    QByteArray home_, dataHome_;
    bool hadDataHome_;
    std::string current_;
};

void makeFolder(const std::string& path, mode_t mode = 0755)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;  // past the umask
}

// A backup tree as Reset finds it.
void makeTree(const std::string& at)
{
    makeFolder(at);
    makeFolder(at + "/03-Safari");
    writeFile(at + "/03-Safari/prefs.plist", "saved");
}

TEST(Trash, HomeTrashTakesTheTreeWithItsRecordAndKeepsEarlierOnes)
{
    TempDir dir;
    makeFolder(dir / "home");
    makeFolder(dir / "data");
    makeFolder(dir / "cwd");
    const Surroundings surroundings(dir / "home", dir / "data", dir / "cwd");
    const std::string tree = dir / "install/SavedPrefs";
    makeFolder(dir / "install");

    for (const std::string name : {"SavedPrefs", "SavedPrefs-0001"}) {
        makeTree(tree);
        EXPECT_EQ(trashFolderFor(tree), std::optional<std::string>(dir / "data/Trash"));
        const Result<std::string> moved = moveToTrash(tree);
        ASSERT_TRUE(moved.has_value()) << moved.error().message;
        // A second tree of the same name never replaces the first.
        EXPECT_EQ(*moved, dir / ("data/Trash/files/" + name));
        EXPECT_FALSE(exists(tree));
        EXPECT_EQ(readFile(*moved + "/03-Safari/prefs.plist"), "saved");
        const std::string info = readFile(dir / ("data/Trash/info/" + name + ".trashinfo"));
        EXPECT_NE(info.find("[Trash Info]\nPath=" + tree + "\nDeletionDate="), std::string::npos) << info;
    }
    EXPECT_FALSE(exists(dir / "cwd/files"));
}

// A home without ~/.local/share (or without $XDG_DATA_HOME) gets it, each
// folder made for the user alone, and the Trash in it: Qt 6.4 would make the
// Trash with a single mkdir, which fails without its parent.
TEST(Trash, MissingDataFolderIsMadeForTheUserAlone)
{
    struct Case {
        const char* name;
        std::string dataHome;  // relative to the test's folder; empty: unset, ~/.local/share
        std::string made;      // the folders made, from the outermost
    };
    const Case cases[] = {
        {"default", "", "home/.local"},
        {"set", "xdg/data/home", "xdg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeFolder(dir / "home");
        makeFolder(dir / "cwd");
        makeFolder(dir / "install");
        const std::string tree = dir / "install/SavedPrefs";
        makeTree(tree);
        const std::string dataHome = c.dataHome.empty() ? dir / "home/.local/share" : dir / c.dataHome;
        const Surroundings surroundings(dir / "home", c.dataHome.empty() ? std::string() : dataHome, dir / "cwd");
        const mode_t oldMask = ::umask(022);

        EXPECT_EQ(trashFolderFor(tree), std::optional<std::string>(dataHome + "/Trash"));
        const Result<std::string> moved = moveToTrash(tree);
        ::umask(oldMask);
        ASSERT_TRUE(moved.has_value()) << moved.error().message;
        EXPECT_EQ(*moved, dataHome + "/Trash/files/SavedPrefs");
        EXPECT_EQ(readFile(*moved + "/03-Safari/prefs.plist"), "saved");
        for (std::string folder = dataHome; folder.size() >= (dir / c.made).size();
             folder = folder.substr(0, folder.rfind('/'))) {
            struct stat st {};
            ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
        }
        EXPECT_FALSE(exists(dir / "cwd/files"));
    }
}

// Where no Trash can take the tree, it says so and nothing moves: not even
// into the current folder, which Qt takes for the Trash when it finds none.
TEST(Trash, NoTrashMovesNothing)
{
    struct Case {
        const char* name;
        std::string dataHome;  // relative to the test's folder
        void (*prepare)(const TempDir& dir);
        std::string item = "install/SavedPrefs";
    };
    const Case cases[] = {
        {"data folder under a file", "plain/data", [](const TempDir& dir) { writeFile(dir / "plain", "x"); }},
        {"Trash is a file", "data",
         [](const TempDir& dir) {
             makeFolder(dir / "data");
             writeFile(dir / "data/Trash", "x");
         }},
        {"Trash files/ is a file", "data",
         [](const TempDir& dir) {
             makeFolder(dir / "data");
             makeFolder(dir / "data/Trash");
             writeFile(dir / "data/Trash/files", "x");
         }},
        {"nothing to move", "data", [](const TempDir& dir) { makeFolder(dir / "data"); }, "install/none"},
        {"a dangling link", "data",
         [](const TempDir& dir) {
             makeFolder(dir / "data");
             ASSERT_EQ(::symlink("gone", (dir / "install/link").c_str()), 0);
         },
         "install/link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeFolder(dir / "home");
        makeFolder(dir / "cwd");
        makeFolder(dir / "install");
        makeTree(dir / "install/SavedPrefs");
        c.prepare(dir);
        const Surroundings surroundings(dir / "home", dir / c.dataHome, dir / "cwd");
        const std::string item = dir / c.item;
        EXPECT_FALSE(canMoveToTrash(item));
        const Result<std::string> moved = moveToTrash(item);
        ASSERT_FALSE(moved.has_value());
        EXPECT_NE(moved.error().message.find(item), std::string::npos) << moved.error().message;
        EXPECT_EQ(readFile(dir / "install/SavedPrefs/03-Safari/prefs.plist"), "saved");
        EXPECT_FALSE(exists(dir / "cwd/files") || exists(dir / "cwd/info"));
    }
}

// An item on another file system than the home folder goes to that file
// system's own Trash; a home Trash on another file system than the item
// cannot take it (a rename, never a copy).
TEST(Trash, OtherFileSystems)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system for the test needs root";
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* name;
        bool itemOnMount;  // else the data folder is on the mount
        void (*prepare)(const std::string& top);
        std::optional<std::string> trash;  // relative to the mount, or "data/Trash"
    };
    const Case cases[] = {
        {"own .Trash-uid made", true, [](const std::string&) {}, ".Trash-" + uid},
        {"shared sticky .Trash", true, [](const std::string& top) { makeFolder(top + "/.Trash", 01777); },
         ".Trash/" + uid},
        {"shared .Trash not sticky: own one", true, [](const std::string& top) { makeFolder(top + "/.Trash", 0777); },
         ".Trash-" + uid},
        {"shared .Trash a link: own one", true,
         [](const std::string& top) {
             makeFolder(top + "/shared", 01777);
             ASSERT_EQ(::symlink("shared", (top + "/.Trash").c_str()), 0);
         },
         ".Trash-" + uid},
        {"home Trash on another file system", false, [](const std::string&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeFolder(dir / "home");
        makeFolder(dir / "cwd");
        makeFolder(dir / "mount");
        test::Mount mount;
        if (!mount.tmpfs(dir / "mount", "4m"))
            GTEST_SKIP() << "no tmpfs: " << mount.error();
        c.prepare(dir / "mount");
        const std::string installIn = c.itemOnMount ? dir / "mount" : dir.path();
        const std::string dataHome = c.itemOnMount ? dir / "data" : dir / "mount/data";
        makeFolder(dataHome);
        makeFolder(installIn + "/install");
        const std::string tree = installIn + "/install/SavedPrefs";
        makeTree(tree);
        const Surroundings surroundings(dir / "home", dataHome, dir / "cwd");

        const std::optional<std::string> expected = c.trash ? std::optional<std::string>(dir / ("mount/" + *c.trash))
                                                            : std::nullopt;
        EXPECT_EQ(trashFolderFor(tree), expected);
        const Result<std::string> moved = moveToTrash(tree);
        EXPECT_EQ(moved.has_value(), expected.has_value());
        if (moved) {
            EXPECT_EQ(*moved, *expected + "/files/SavedPrefs");
            EXPECT_EQ(readFile(*moved + "/03-Safari/prefs.plist"), "saved");
            EXPECT_TRUE(exists(*expected + "/info/SavedPrefs.trashinfo"));
        } else {
            EXPECT_EQ(readFile(tree + "/03-Safari/prefs.plist"), "saved");
        }
    }
}

TEST(Trash, ReadOnlyFolderKeepsItsItem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only mount for the test needs root";
    TempDir dir;
    makeFolder(dir / "home");
    makeFolder(dir / "data");
    makeFolder(dir / "cwd");
    makeFolder(dir / "install");
    makeTree(dir / "install/SavedPrefs");
    test::Mount mount;
    if (!mount.readOnly(dir / "install"))
        GTEST_SKIP() << "no read-only bind mount: " << mount.error();
    const Surroundings surroundings(dir / "home", dir / "data", dir / "cwd");
    EXPECT_FALSE(canMoveToTrash(dir / "install/SavedPrefs"));
    EXPECT_FALSE(moveToTrash(dir / "install/SavedPrefs").has_value());
    EXPECT_TRUE(exists(dir / "install/SavedPrefs/03-Safari/prefs.plist"));
}

}  // namespace
}  // namespace tolva
