// assign, add, remove and rename run through the built executable on a real
// data folder: the store's files they write (read back with the store), what
// they print, their JSON, their exit status, and the checks the window makes
// before it changes a slot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <map>

#include "core/store/store.h"
#include "support/command_output.h"
#include "support/tolva_process.h"

namespace tolva {
namespace {

using test::has;
using test::parsed;
const std::string kSafari = "03-/Applications/Safari.app";

std::string text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

std::vector<std::string> texts(const QJsonValue& array)
{
    std::vector<std::string> result;
    for (const QJsonValue& value : array.toArray())
        result.push_back(text(value));
    return result;
}

// A desktop entry file for an application of that name.
void writeEntry(const std::string& path, const std::string& name, const std::string& more = {})
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + more);
}

// Applications installed where the window's chooser looks: the user's data
// folder, a system data folder and the user's Flatpak exports. The child
// runs in the live folder, for relative paths.
struct ConfigureFixture : test::TolvaFixture {
    const std::string dataHome = dir / "home/.local/share";
    const std::string system = dir / "system";
    const std::string pad = dataHome + "/applications/org.example.Pad.desktop";
    const std::string conf = live + "/app.conf";
    std::map<std::string, std::string> dataDirs{{"XDG_DATA_DIRS", system}};

    ConfigureFixture()
    {
        writeEntry(pad, "Example Pad");
        // The user's copy of an id hides the system's, as in the chooser.
        writeEntry(system + "/applications/org.example.Pad.desktop", "System Pad");
        writeEntry(dataHome + "/applications/kde/sketch.desktop", "Sketch");
        writeEntry(dataHome + "/applications/org.example.Hidden.desktop", "Hidden Tool", "NoDisplay=true\n");
        writeEntry(dataHome + "/flatpak/exports/share/applications/org.example.Flat.desktop", "Flat Viewer");
        test::writeFile(conf, "c1");
        workingFolder = live;
    }

    test::TolvaRun configure(std::vector<std::string> arguments) const
    {
        return run(std::move(arguments), true, dataDirs);
    }

    StoreData stored() const
    {
        StoreData files;
        loadStore(files, data);
        return files;
    }
};

// An id as the chooser lists it, or a path as its file panel takes it; the
// slot's list starts empty and its name stays.
TEST(CommandLineAssign, AnIdAsTheChooserListsItOrAPathAsItsFilePanelTakesIt)
{
    ConfigureFixture f;
    const std::string tool = f.dir / "tools/pad-run";
    ::mkdir((f.dir / "tools").c_str(), 0700);
    test::writeFile(tool, "#!/bin/sh\n");
    writeEntry(f.live + "/local.desktop", "Local Pad");
    ::symlink(f.pad.c_str(), (f.dir / "linked.desktop").c_str());
    struct Case {
        std::string application;
        std::string path;  // the one the slot's key names
    };
    const Case cases[] = {
        {"org.example.Pad", f.pad},
        {"org.example.Pad.desktop", f.pad},
        {"kde-sketch", f.dataHome + "/applications/kde/sketch.desktop"},
        {"org.example.Flat", f.dataHome + "/flatpak/exports/share/applications/org.example.Flat.desktop"},
        // Paths: relative ones from the current folder; a link is not followed.
        {"./local.desktop", f.live + "/local.desktop"},
        {"local.desktop", f.live + "/local.desktop"},
        {"../tools/../tools/pad-run", tool},
        {f.dir / "linked.desktop", f.dir / "linked.desktop"},
        {f.dataHome + "/applications/org.example.Hidden.desktop",
         f.dataHome + "/applications/org.example.Hidden.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        f.seed({}, {}, {{4, "Editor"}});
        const test::TolvaRun run = f.configure({"assign", "4", c.application});
        ASSERT_EQ(run.status, 0) << run.err;
        const StoreData files = f.stored();
        const std::string key = "04-" + c.path;
        EXPECT_EQ(files.slotKeys[3], key);
        EXPECT_EQ(files.slotNames[3], "Editor");
        EXPECT_TRUE(files.preferenceLists.count(key) && files.preferenceLists.at(key).empty());
        EXPECT_TRUE(has(run.out, "Slot 4 has ")) << run.out;
    }
    const test::TolvaRun run = f.configure({"assign", "4", "org.example.Pad"});
    EXPECT_EQ(run.out, "Slot 4 has Example Pad now, with an empty list: add its settings files and folders with "
                       "\"tolva add 4 PATH...\".\n");
}

TEST(CommandLineAssign, WhatNamesNoApplicationIsAUsageError)
{
    ConfigureFixture f;
    ::mkdir((f.dir / "folder").c_str(), 0700);
    const std::string unstorable = f.dir / "pad\x01.desktop";
    writeEntry(unstorable, "Odd Pad");
    struct Case {
        std::string application;
        std::string says;
    };
    const Case cases[] = {
        {"org.example.Nothing", "No installed application has the id \"org.example.Nothing\": give a desktop entry "
                                "id, as org.gnome.TextEditor, or the path of a .desktop file."},
        // The chooser's search leads from a name to the id.
        {"pad", "No installed application has the id \"pad\". Those that match it: org.example.Pad (Example Pad)."},
        // Hidden from the chooser: taken by its path only.
        {"org.example.Hidden", "No installed application has the id \"org.example.Hidden\""},
        {f.dir / "none.desktop", "There is no file at " + f.dir / "none.desktop."},
        {f.dir / "folder/", f.dir / "folder is a folder: give an application's .desktop file."},
        {unstorable, unstorable + " cannot be assigned: its path holds characters that Tolva cannot store."},
    };
    f.seed({{4, kSafari}}, {{kSafari, {f.conf}}});
    for (const Case& c : cases) {
        const test::TolvaRun run = f.configure({"assign", "4", c.application, "--yes"});
        EXPECT_EQ(run.status, 2) << c.application;
        EXPECT_TRUE(has(run.err, "tolva: " + c.says)) << run.err;
        EXPECT_TRUE(has(run.err, "\nUsage: tolva [--data-dir DIR] assign SLOT APPLICATION")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(f.stored().slotKeys[3], kSafari);
    EXPECT_EQ(f.stored().preferenceLists.at(kSafari), StringList{f.conf});
}

// Another application, or the same one again, leaves the slot with an empty
// list as the window does; a list that held items is asked about first.
TEST(CommandLineAssign, AListThatHeldItemsIsEmptiedOnlyWithYes)
{
    ConfigureFixture f;
    f.seed({{3, kSafari}, {5, "05-/Applications/Mail.app"}}, {{kSafari, {f.conf, f.live + "/Safari"}}},
           {{3, "Browser"}});
    test::TolvaRun run = f.configure({"assign", "3", "org.example.Pad"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(has(run.err, "assign changes files: add --yes to go ahead when not run from a terminal.")) << run.err;
    EXPECT_EQ(f.stored().slotKeys[2], kSafari);

    run = f.configure({"assign", "browser", "org.example.Pad", "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("command"))), "assign");
    EXPECT_EQ(document.value(QStringLiteral("slot")).toInt(), 3);
    EXPECT_EQ(text(document.value(QStringLiteral("application"))), "org.example.Pad");
    EXPECT_EQ(text(document.value(QStringLiteral("path"))), f.pad);
    EXPECT_EQ(text(document.value(QStringLiteral("previousApplication"))), "Safari");
    EXPECT_EQ(texts(document.value(QStringLiteral("droppedItems"))),
              (std::vector<std::string>{f.conf, f.live + "/Safari"}));
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(document.value(QStringLiteral("problems")).toArray().isEmpty());
    StoreData files = f.stored();
    const std::string key = "03-" + f.pad;
    EXPECT_EQ(files.slotKeys[2], key);
    EXPECT_EQ(files.slotNames[2], "Browser");
    EXPECT_TRUE(files.preferenceLists.at(key).empty());
    // The old key's list stays in the list file, as another key's does.
    EXPECT_EQ(files.preferenceLists.at(kSafari).size(), 2u);

    // The same application again empties its list too.
    f.seed({{3, key}}, {{key, {f.conf}}});
    EXPECT_EQ(f.configure({"assign", "3", "org.example.Pad"}).status, 2);
    EXPECT_EQ(f.stored().preferenceLists.at(key), StringList{f.conf});
    run = f.configure({"assign", "3", f.pad, "--yes", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(texts(parsed(run.out).value(QStringLiteral("droppedItems"))), std::vector<std::string>{f.conf});
    EXPECT_TRUE(f.stored().preferenceLists.at(key).empty());

    // Nothing to lose, nothing asked: an empty slot, or an empty list.
    for (const char* slot : {"3", "7"}) {
        run = f.configure({"assign", slot, "kde-sketch", "--json"});
        EXPECT_EQ(run.status, 0) << slot << run.err;
        EXPECT_TRUE(parsed(run.out).value(QStringLiteral("droppedItems")).toArray().isEmpty());
    }
    EXPECT_TRUE(parsed(f.configure({"assign", "9", "kde-sketch", "--json"}).out)
                    .value(QStringLiteral("previousApplication"))
                    .isNull());
}

// Add takes a path as the drawer's file panel gives it, refuses what a save
// would refuse, lists nothing twice, and adds the rest.
TEST(CommandLineAdd, EachPathIsCheckedAsTheWindowChecksIt)
{
    ConfigureFixture f;
    const std::string key = "03-" + f.pad;
    f.seed({{3, key}}, {{key, {f.conf}}});
    test::writeFile(f.live + "/new.conf", "n1");
    ::mkdir((f.live + "/folder").c_str(), 0700);
    ::symlink("/nowhere", (f.live + "/dangling").c_str());
    test::writeFile(f.live + "/odd\x01.conf", "o1");
    ::mkdir((f.data + "/SavedPrefs").c_str(), 0700);
    test::writeFile(f.data + "/SavedPrefs/copy", "x");
    struct Case {
        std::string path;
        std::string outcome;
        std::string listedAs;  // for one added or listed already
        std::string code;      // for one refused
    };
    const Case cases[] = {
        {"new.conf", "added", f.live + "/new.conf", ""},
        {f.live + "/folder/", "added", f.live + "/folder", ""},
        // The link itself is listed, as the store keeps links.
        {"./dangling", "added", f.live + "/dangling", ""},
        {f.live + "//app.conf", "alreadyListed", f.conf, ""},
        {"sub/../new.conf", "alreadyListed", f.live + "/new.conf", ""},
        {f.live + "/missing.conf", "refused", "", "nothingThere"},
        {f.live + "/odd\x01.conf", "refused", "", "notStorable"},
        {f.dir / "home", "refused", "", "holdsHome"},
        {"/", "refused", "", "isRoot"},
        {f.data, "refused", "", "holdsBackupFolder"},
        {f.data + "/SavedPrefs/copy", "refused", "", "insideBackupFolder"},
    };
    std::vector<std::string> arguments{"add", "3"};
    for (const Case& c : cases)
        arguments.push_back(c.path);
    arguments.push_back("--json");
    const test::TolvaRun run = f.configure(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("command"))), "add");
    EXPECT_EQ(text(document.value(QStringLiteral("application"))), "org.example.Pad");
    EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool());
    const QJsonArray paths = document.value(QStringLiteral("paths")).toArray();
    ASSERT_EQ(paths.size(), qsizetype(std::size(cases)));
    StringList expected{f.conf};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QJsonObject entry = paths.at(qsizetype(i)).toObject();
        EXPECT_EQ(text(entry.value(QStringLiteral("outcome"))), c.outcome) << c.path;
        EXPECT_EQ(text(entry.value(QStringLiteral("code"))), c.code) << c.path;
        EXPECT_EQ(text(entry.value(QStringLiteral("reason"))).empty(), c.code.empty()) << c.path;
        if (!c.listedAs.empty()) {
            EXPECT_EQ(text(entry.value(QStringLiteral("path"))), c.listedAs) << c.path;
        }
        if (c.outcome == "added")
            expected.push_back(c.listedAs);
    }
    EXPECT_EQ(f.stored().preferenceLists.at(key), expected);
    EXPECT_EQ(texts(document.value(QStringLiteral("items"))), expected);
}

TEST(CommandLineAdd, PrintsEachPathAndTheCountAndNeedsAnApplication)
{
    ConfigureFixture f;
    const std::string key = "03-" + f.pad;
    f.seed({{3, key}}, {{key, {f.conf}}});
    test::writeFile(f.live + "/b.conf", "b1");
    test::TolvaRun run = f.configure({"add", "3", "b.conf", "app.conf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added           " + f.live + "/b.conf\nlisted already  " + f.conf
                           + "\nSlot 3 (Example Pad) lists 2 items now.\n");
    run = f.configure({"add", "3", f.dir / "home"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "refused         " + f.dir / "home"
                           + " (is the home folder or holds it)\nSlot 3 (Example Pad) lists 2 items now.\n");
    EXPECT_EQ(f.stored().preferenceLists.at(key), (StringList{f.conf, f.live + "/b.conf"}));

    for (const char* command : {"add", "remove"}) {
        run = f.configure({command, "7", "b.conf"});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "tolva: Slot 7 has no application yet. Give it one with \"tolva assign 7 APPLICATION\", "
                           "or in the window's Configure tab: click the slot and choose its application.\n");
        EXPECT_EQ(run.out, "");
    }
}

// Remove takes an item off however its path is written; the files stay.
TEST(CommandLineRemove, TakesListedItemsOffAndTellsThoseNotListed)
{
    ConfigureFixture f;
    const std::string key = "03-" + f.pad;
    const std::string folder = f.live + "/folder";
    // As written by hand, or by the window twice: a trailing "/", a repeat.
    f.seed({{3, key}}, {{key, {f.conf, folder + "/", f.live + "/c.conf", f.conf, "relative.conf"}}});
    test::TolvaRun run = f.configure({"remove", "3", "app.conf", folder, "missing.conf", "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("command"))), "remove");
    EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool());
    const QJsonArray paths = document.value(QStringLiteral("paths")).toArray();
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(text(paths.at(0).toObject().value(QStringLiteral("outcome"))), "removed");
    EXPECT_EQ(text(paths.at(1).toObject().value(QStringLiteral("outcome"))), "removed");
    EXPECT_EQ(text(paths.at(2).toObject().value(QStringLiteral("outcome"))), "notListed");
    EXPECT_EQ(text(paths.at(2).toObject().value(QStringLiteral("path"))), f.live + "/missing.conf");
    const StringList left{f.live + "/c.conf", "relative.conf"};
    EXPECT_EQ(f.stored().preferenceLists.at(key), left);
    EXPECT_EQ(texts(document.value(QStringLiteral("items"))), left);
    EXPECT_EQ(test::readFile(f.conf), "c1");

    // An item written by hand is taken off as it is written.
    run = f.configure({"remove", "example pad", "relative.conf", "c.conf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "removed         " + f.live + "/relative.conf\nremoved         " + f.live
                           + "/c.conf\nSlot 3 (Example Pad) lists no item now.\n");
    EXPECT_TRUE(f.stored().preferenceLists.at(key).empty());
    run = f.configure({"remove", "3", "c.conf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "not listed      " + f.live + "/c.conf\nSlot 3 (Example Pad) lists no item now.\n");
}

// Rename keeps the name as given, as the window's name field does, on any
// slot; a name the field could not hold is refused.
TEST(CommandLineRename, KeepsTheNameAsTheNameFieldDoes)
{
    ConfigureFixture f;
    struct Case {
        std::string slot;
        std::string name;
        int status;
        std::string says;    // on standard output, or standard error when refused
        std::string stored;  // slot 3's name afterwards
    };
    const Case cases[] = {
        {"3", "Web", 0, "Slot 3 is called \"Web\" now.\n", "Web"},
        {"browser", "Navigateur ä", 0, "Slot 3 is called \"Navigateur ä\" now.\n", "Navigateur ä"},
        // The store's default word gives way to the application's name.
        {"3", "Unassigned", 0, "Slot 3 is called \"Safari\" now.\n", "Unassigned"},
        {"3", "", 0, "Slot 3 is called \"\" now.\n", ""},
        {"3", "Two\nlines", 2, "tolva: Slot names cannot hold control characters. The name stays as it was.\n",
         "Browser"},
        {"3", "Tab\there", 2, "Slot names cannot hold control characters.", "Browser"},
        {"3", "Bell\a", 2, "Slot names cannot hold control characters.", "Browser"},
        {"3", "Bad \xff byte", 2, "The name holds bytes that are not text in this system's encoding.", "Browser"},
        {"8", "Unassigned", 0, "Slot 8 is called \"Unassigned\" now.\n", "Browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.seed({{3, kSafari}}, {{kSafari, {f.conf}}}, {{3, "Browser"}});
        const test::TolvaRun run = f.configure({"rename", c.slot, c.name});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(has(c.status == 0 ? run.out : run.err, c.says)) << run.out << run.err;
        const StoreData files = f.stored();
        EXPECT_EQ(files.slotNames[2], c.stored);
        EXPECT_EQ(files.slotKeys[2], kSafari);
        EXPECT_EQ(files.preferenceLists.at(kSafari), StringList{f.conf});
    }

    // A slot without an application is named as well.
    const test::TolvaRun run = f.configure({"rename", "8", "Spare", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject document = parsed(run.out);
    EXPECT_EQ(text(document.value(QStringLiteral("command"))), "rename");
    EXPECT_EQ(document.value(QStringLiteral("slot")).toInt(), 8);
    EXPECT_EQ(text(document.value(QStringLiteral("name"))), "Spare");
    EXPECT_EQ(text(document.value(QStringLiteral("previousName"))), "Unassigned");
    EXPECT_TRUE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(f.stored().slotNames[7], "Spare");
    EXPECT_TRUE(has(f.run({"list"}).out, "   8  Spare ")) << f.run({"list"}).out;
}

// A store file that cannot be written (kept through a link to a folder that
// is gone) fails the change in words, and the JSON says which.
TEST(CommandLineConfigure, AFileThatCannotBeWrittenFailsTheChange)
{
    ConfigureFixture f;
    f.seed({{3, kSafari}}, {{kSafari, {f.conf}}});
    const std::string names = f.data + "/TolvaneBtnNames.plist";
    ASSERT_EQ(::unlink(names.c_str()), 0);
    ASSERT_EQ(::symlink((f.dir / "gone/names.plist").c_str(), names.c_str()), 0);

    test::TolvaRun run = f.configure({"rename", "3", "Web"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(has(run.err, "tolva: The change could not be written: " + names + ": No such file or directory\n"))
        << run.err;
    run = f.configure({"assign", "7", "org.example.Pad", "--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonObject document = parsed(run.out);
    EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(texts(document.value(QStringLiteral("problems"))),
              std::vector<std::string>{names + ": No such file or directory"});
    // Nothing to add, nothing written: no problem to tell.
    run = f.configure({"add", "3", "app.conf"});
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace tolva
