// Path-string rules and the names derived from slot keys, with the examples
// the system is specified with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "core/app/data_folder.h"
#include "core/base/paths.h"
#include "core/format/slot_keys.h"
#include "core/store/store.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

struct Binary {
    std::string a, b, expected;
};

TEST(PathRules, AppendingPathComponent)
{
    const Binary cases[] = {
        {"/a/b", "/c/d.plist", "/a/b/c/d.plist"},  // an absolute component nests
        {"", "c", "c"},
        {"/a/b/", "c", "/a/b/c"},
        {"/", "c", "/c"},
        {"/a", "", "/a"},
        {"/x/SavedPrefs/03-Safari", "/Users/u/Library", "/x/SavedPrefs/03-Safari/Users/u/Library"},
        {"", "/c", "/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathRules, DeletingLastComponentLastComponentAndExtension)
{
    struct Case {
        std::string path, parent, last, withoutExtension;
    };
    const Case cases[] = {
        {"/a/b", "/a", "b", "/a/b"},
        {"/a", "/", "a", "/a"},
        {"/", "/", "/", "/"},
        {"a", "", "a", "a"},
        {"/a/b/", "/a", "b", "/a/b"},  // a trailing "/" is ignored
        {"", "", "", ""},
        {"03-/Applications/Safari.app", "03-/Applications", "Safari.app", "03-/Applications/Safari"},
        {"07-/Applications/Editor 2.1.app", "07-/Applications", "Editor 2.1.app", "07-/Applications/Editor 2.1"},
        {"08-/Apps.old/Tool", "08-/Apps.old", "Tool", "08-/Apps.old/Tool"},  // only the last component's
        {"/a/archive.tar.gz", "/a", "archive.tar.gz", "/a/archive.tar"},     // only the last extension
        {"/home/u/.profile", "/home/u", ".profile", "/home/u/.profile"},     // a leading dot is no extension
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.last) << c.path;
        EXPECT_EQ(withoutExtension(c.path), c.withoutExtension) << c.path;
    }
}

TEST(PathRules, SubstringsCountCharactersNotBytes)
{
    EXPECT_EQ(utf8Left("03-/Applications/Safari.app", 3), "03-");
    EXPECT_EQ(utf8Mid("03-/Applications/Safari.app", 3), "/Applications/Safari.app");
    EXPECT_EQ(utf8Left("äöü-/x", 3), "äöü");
    EXPECT_EQ(utf8Mid("äöü-/x", 3), "-/x");
    EXPECT_EQ(utf8Left("ab", 3), "ab");
    EXPECT_EQ(utf8Mid("ab", 3), "");
}

TEST(PathRules, NextCodePointDecodesWellFormedUtf8Only)
{
    struct Case {
        std::string text;
        std::optional<char32_t> code;  // none: refused, with the position kept
    };
    const Case cases[] = {
        {"a", U'a'},
        {"\xc3\xbc", U'\u00fc'},
        {"\xe6\x97\xa5", U'\u65e5'},
        {"\xf0\x9f\x8e\x89", U'\U0001F389'},
        {"\xc2\x85", char32_t(0x85)},
        {"\x80", std::nullopt},                  // a stray continuation byte
        {"\xc0\xaf", std::nullopt},              // overlong "/"
        {"\xed\xa0\x80", std::nullopt},          // a surrogate
        {"\xf4\x90\x80\x80", std::nullopt},      // beyond U+10FFFF
        {"\xe2\x82", std::nullopt},              // cut short
        {"\xe2\x82x", std::nullopt},             // a continuation missing
        {"\xf8\x88\x80\x80\x80", std::nullopt},  // no such lead byte
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        EXPECT_EQ(nextCodePoint(c.text, at), c.code) << c.text;
        EXPECT_EQ(at, c.code ? c.text.size() : 0u) << c.text;
    }
}

TEST(DerivedNames, FromSlotKeys)
{
    struct Case {
        std::string key, pathPart, prefix, application, folder;
    };
    const Case cases[] = {
        {"03-/Applications/Safari.app", "/Applications/Safari.app", "03-", "Safari", "03-Safari"},
        {"Unassigned", "ssigned", "Una", "Unassigned", "UnaUnassigned"},
        {"07-/Applications/Editor 2.1.app", "/Applications/Editor 2.1.app", "07-", "Editor 2.1", "07-Editor 2.1"},
        {"08-/Apps.old/Tool", "/Apps.old/Tool", "08-", "Tool", "08-Tool"},
        {"12-/Applications/Safari.app", "/Applications/Safari.app", "12-", "Safari", "12-Safari"},
        {"07-/Applications/Tools/My.App.app", "/Applications/Tools/My.App.app", "07-", "My.App", "07-My.App"},
        // Keys shorter than three characters: the prefix is the whole key and
        // the path part is empty (the backup engine refuses such keys).
        {"ab", "", "ab", "ab", "abab"},
        {"", "", "", "", ""},
        // A hostile key gives a folder name with "/" in it, which the engine refuses.
        {"../", "", "../", "..", "../.."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathPart(c.key), c.pathPart) << c.key;
        EXPECT_EQ(keyPrefix(c.key), c.prefix) << c.key;
        EXPECT_EQ(applicationName(c.key), c.application) << c.key;
        EXPECT_EQ(slotBackupFolderName(c.key), c.folder) << c.key;
    }
}

TEST(DerivedNames, SlotKeyForChosenApplication)
{
    EXPECT_EQ(slotKeyFor(3, "/Applications/Safari.app"), "03-/Applications/Safari.app");
    EXPECT_EQ(slotKeyFor(12, "/usr/share/applications/org.gnome.gedit.desktop"),
              "12-/usr/share/applications/org.gnome.gedit.desktop");
    EXPECT_EQ(slotKeyFor(5, "/a%@%n"), "05-/a%@%n");
}

TEST(DerivedNames, ConfigurationFilesAreMadeByTextFormatting)
{
    EXPECT_EQ(slotFilePath("/Applications"), "/Applications/Tolvane.plist");
    EXPECT_EQ(preferenceListFilePath("/Applications"), "/Applications/TolvaneFiles.plist");
    EXPECT_EQ(slotNameFilePath("/Applications"), "/Applications/TolvaneBtnNames.plist");
    EXPECT_EQ(slotFilePath("/"), "//Tolvane.plist");
}

TEST(DataFolder, PortableBesideTheAppFolderElseTheUsersDataFolder)
{
    test::TempDir dir;
    const test::ScopedVariable home("XDG_DATA_HOME", dir / "share");
    struct Case {
        std::string executable, folder;
        DataFolderKind kind;
    };
    constexpr DataFolderKind portable = DataFolderKind::Portable;
    constexpr DataFolderKind own = DataFolderKind::Own;
    const Case cases[] = {
        {"/opt/x/Tolva.app/tolva", "/opt/x", portable},                             // as ./scripts/run installs it
        {"/home/u/Apps/Tolva.app/Contents/MacOS/tolva", "/home/u/Apps", portable},  // a macOS bundle
        {"/a.app/b.app/tolva", "/a.app", portable},                                 // the nearest ".app" folder
        {"/Applications/Tool.app/tolva", "/Applications", portable},                // any name ending in ".app"
        {"/Tool.app/tolva", "/", portable},
        {"/usr/bin/tolva", dir / "share/Tolva", own},  // installed
        {"/usr/local/bin/tolva", dir / "share/Tolva", own},
        {"/opt/app/tolva", dir / "share/Tolva", own},  // ".app" only as a whole name's end
    };
    for (const Case& c : cases) {
        const DataFolderPlace place = locateDataFolder(c.executable);
        EXPECT_EQ(place.path, c.folder) << c.executable;
        EXPECT_EQ(place.kind, c.kind) << c.executable;
    }
}

TEST(DataFolder, TheOverrideComesFirstAndIsMadeWhenMissing)
{
    test::TempDir dir;
    const std::string executable = dir / "Tolva.app/tolva";
    EXPECT_EQ(locateDataFolder(executable).path, dir.path());
    overrideDataFolder(dir / "elsewhere/data");
    EXPECT_EQ(locateDataFolder(executable).path, dir / "elsewhere/data");
    EXPECT_EQ(locateDataFolder(executable).kind, DataFolderKind::Own);
    EXPECT_FALSE(test::exists(dir / "elsewhere"));  // only dataFolder() makes it
    const Result<std::string> made = dataFolder(executable);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, dir / "elsewhere/data");
    EXPECT_TRUE(S_ISDIR(test::lstatOf(dir / "elsewhere/data").st_mode));
    EXPECT_EQ(test::lstatOf(dir / "elsewhere/data").st_mode & 0777, 0700u);

    // A file where the folder should be: an error naming the folder.
    test::writeFile(dir / "file", "");
    overrideDataFolder(dir / "file/data");
    const Result<std::string> refused = dataFolder(executable);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "cannot make the data folder " + dir / "file/data" + ": Not a directory");
    EXPECT_EQ(locateDataFolder(executable).path, dir / "file/data");  // answered all the same

    overrideDataFolder("");
    EXPECT_EQ(locateDataFolder(executable).path, dir.path());  // the bundle's again
}

}  // namespace
}  // namespace tolva
