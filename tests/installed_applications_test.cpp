// The installed applications the chooser lists: which folders, in which
// order, which entries, under which names.
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

#include "core/desktop/installed_applications.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tolva {
namespace {

using test::ScopedVariable;
using test::TempDir;
using test::writeFile;

// Makes the entry's folder (everything before the last "/") and then writes the file with the
// "[Desktop Entry]" group line put before the given keys, so the body carries only key lines.
void writeEntry(const std::string& path, const std::string& body)
{
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    writeFile(path, "[Desktop Entry]\n" + body);
}

// The smallest body the tests treat as a listed application: its type, a name and a command; tests
// append further keys after it.
std::string application(const std::string& name)
{
    return "Type=Application\nName=" + name + "\nExec=x\n";
}

// Expected order: the data home's applications folder, then each absolute data folder in
// XDG_DATA_DIRS order, then the user's and the system's Flatpak exports. In the first case
// "relative/b" is dropped and "b/" still gives "b/applications".
TEST(ApplicationFolders, FollowTheDataFoldersThenFlatpaksExports)
{
    TempDir dir;
    // The system-wide Flatpak export folder, which comes last unless XDG_DATA_DIRS already lists
    // it.
    const std::string flatpakSystem = "/var/lib/flatpak/exports/share/applications";
    const struct {
        const char* dataHome;
        std::string dataDirs;
        std::vector<std::string> folders;
    } cases[] = {
        {"data",
         dir / "a:relative/b:" + dir / "b/",
         {dir / "data/applications", dir / "a/applications", dir / "b/applications",
          dir / "data/flatpak/exports/share/applications", flatpakSystem}},
        // Set up by Flatpak's session script: listed once, where the variable puts it.
        {"data",
         "/var/lib/flatpak/exports/share:" + dir / "data/flatpak/exports/share:/usr/share",
         {dir / "data/applications", flatpakSystem, dir / "data/flatpak/exports/share/applications",
          "/usr/share/applications"}},
        // Unset or relative: the defaults.
        {nullptr,
         "",
         {dir / "home/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications",
          dir / "home/.local/share/flatpak/exports/share/applications", flatpakSystem}},
    };
    // Set once for every case; only the last case reads it, through the default data home and the
    // user's Flatpak exports under it.
    const ScopedVariable home("HOME", dir / "home");
    for (const auto& c : cases) {
        // A null data home still sets the variable, to a relative value, which the third case
        // expects to be ignored like an unset one.
        const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome ? dir / c.dataHome : "relative/data");
        const ScopedVariable dataDirs("XDG_DATA_DIRS", c.dataDirs);
        // Streaming the data folders names the failing case.
        EXPECT_EQ(applicationFolders(), c.folders) << c.dataDirs;
    }
}

// A tree of XDG folders as a desktop has them: the user's data home over two
// system data folders.
struct InstalledTree : ::testing::Test {
    // Declared before the two variables so its path exists when they are built; members are
    // destroyed in reverse, so the variables are restored before the folder goes.
    TempDir dir;
    ScopedVariable dataHome{"XDG_DATA_HOME", dir / "home/.local/share"};
    ScopedVariable dataDirs{"XDG_DATA_DIRS", dir / "local/share:" + dir / "share"};

    // The editor lies in all three folders and only the user's should win. The user's hidden
    // "removed" hides the system one. The user's kde/viewer takes the id kde-viewer.desktop and
    // shadows the system file of that id. The link, the NoDisplay daemon, the nameless entry,
    // notes.txt and mimeinfo.cache are all expected to be left out.
    InstalledTree()
    {
        const std::string user = dir / "home/.local/share/applications/";
        const std::string local = dir / "local/share/applications/";
        const std::string system = dir / "share/applications/";
        writeEntry(user + "editor.desktop", application("My Editor"));
        writeEntry(user + "removed.desktop", application("Removed") + "Hidden=true\n");
        writeEntry(user + "kde/viewer.desktop", application("viewer") + "Icon=viewer-icon\n");
        writeEntry(local + "editor.desktop", application("Local Editor"));
        writeEntry(local + "tools/deep/calc.desktop", application("Calculator")
                                                          + "Name[it]=Calcolatrice\nGenericName=Arithmetic\n"
                                                          + "Keywords=sum;Multiply;\nKeywords[it]=somma;\n");
        writeEntry(system + "editor.desktop", application("System Editor"));
        writeEntry(system + "removed.desktop", application("Removed"));
        writeEntry(system + "kde-viewer.desktop", application("Shadowed Viewer"));
        writeEntry(system + "banana.desktop", application("banana"));
        writeEntry(system + "link.desktop", "Type=Link\nName=A Link\nURL=https://example.org/\n");
        writeEntry(system + "daemon.desktop", application("Daemon") + "NoDisplay=true\n");
        writeEntry(system + "nameless.desktop", "Type=Application\nExec=x\n");
        writeEntry(system + "notes.txt", application("Not An Entry"));
        writeFile(system + "mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;\n");
    }

    // The folders come from the variables the fixture set. A path is kept only if rfind(prefix, 0)
    // == 0, meaning it starts with the temporary folder and a "/".
    std::vector<InstalledApplication> inTree(const std::vector<std::string>& localeKeys = {}) const
    {
        std::vector<InstalledApplication> found = installedApplications(applicationFolders(), localeKeys);
        // The machine's own Flatpak installation is no part of the tree.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [this](const auto& app) { return app.path.rfind(dir.path() + "/", 0) != 0; }),
                    found.end());
        return found;
    }
};

// Subfolders join into the id with "-", so tools/deep/calc.desktop becomes
// tools-deep-calc.desktop. The rows are sorted by name, with case ignored, so banana comes before
// Calculator.
TEST_F(InstalledTree, ListsEachIdOnceFromItsFirstFolderSortedByName)
{
    const std::vector<InstalledApplication> found = inTree();
    std::vector<std::string> rows;
    for (const InstalledApplication& app : found)
        rows.push_back(app.name.toStdString() + " | " + app.id + " | " + app.path.substr(dir.path().size()));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "banana | banana.desktop | /share/applications/banana.desktop",
                        "Calculator | tools-deep-calc.desktop | /local/share/applications/tools/deep/calc.desktop",
                        "My Editor | editor.desktop | /home/.local/share/applications/editor.desktop",
                        "viewer | kde-viewer.desktop | /home/.local/share/applications/kde/viewer.desktop",
                    }));
    // Index 3 is the viewer once sorted, and the viewer's icon comes from the user's file.
    EXPECT_EQ(found[3].icon, QStringLiteral("viewer-icon"));
}

TEST_F(InstalledTree, NamesAndKeywordsInTheUsersLanguage)
{
    const std::vector<InstalledApplication> english = inTree();
    // Keys are tried in order, so it_IT finds nothing and "it" matches Name[it].
    const std::vector<InstalledApplication> italian = inTree({"it_IT", "it"});
    const auto calculator = [](const std::vector<InstalledApplication>& apps) {
        return *std::find_if(apps.begin(), apps.end(),
                             [](const auto& app) { return app.id == "tools-deep-calc.desktop"; });
    };
    // Keywords split at ";" with the trailing empty piece dropped and case kept.
    EXPECT_EQ(calculator(english).keywords, (QStringList{QStringLiteral("sum"), QStringLiteral("Multiply")}));
    EXPECT_EQ(calculator(italian).name, QStringLiteral("Calcolatrice"));
    // With no GenericName[it] the unlocalized value is used.
    EXPECT_EQ(calculator(italian).genericName, QStringLiteral("Arithmetic"));
    // The localized keywords replace the plain ones and do not add to them.
    EXPECT_EQ(calculator(italian).keywords, QStringList{QStringLiteral("somma")});
    // Sorted by the name shown, without regard to case.
    EXPECT_EQ(italian[0].name, QStringLiteral("banana"));
    EXPECT_EQ(italian[1].name, QStringLiteral("Calcolatrice"));
}

// Per these cases, every whitespace-separated term must occur, with case ignored, in the name,
// generic name, a keyword or the id. An empty search matches everything. "desktop" fails, so the
// id's suffix is not searched.
TEST(InstalledApplicationSearch, MatchesNameGenericNameKeywordsAndId)
{
    InstalledApplication app;
    app.id = "org.example.Calc.desktop";
    app.name = QStringLiteral("Calculator");
    app.genericName = QStringLiteral("Arithmetic Tool");
    app.keywords = {QStringLiteral("sum"), QStringLiteral("Multiply")};
    const std::pair<const char*, bool> cases[] = {
        {"", true},         {"calc", true},     {"ARITH", true},   {"multi", true},        {"example", true},
        {"tool sum", true}, {"  calc  ", true}, {"editor", false}, {"calc editor", false}, {"summe", false},
        {"desktop", false},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(matchesSearch(app, QString::fromUtf8(search)), expected) << search;
}

// Per these cases, the rank is 0 when the trimmed search begins the name with case ignored ("
// IMAGE v" matches "image viewer"), 1 when the name holds it elsewhere, and 2 when only a keyword
// or the id matches.
TEST(InstalledApplicationSearch, RanksNameMatchesFirst)
{
    InstalledApplication app;
    app.id = "org.example.Viewer.desktop";
    app.name = QStringLiteral("Image Viewer");
    app.keywords = {QStringLiteral("Vim-like")};
    const std::pair<const char*, int> cases[] = {
        {"image", 0}, {" IMAGE v", 0}, {"viewer", 1}, {"vim", 2}, {"example", 2},
    };
    for (const auto& [search, rank] : cases)
        EXPECT_EQ(searchRank(app, QString::fromUtf8(search)), rank) << search;
}

}  // namespace
}  // namespace tolva
