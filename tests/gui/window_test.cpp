// The window's behaviour: refresh, names, icons, assignment, the drawer.
#include <QAbstractButton>
#include <QAccessible>
#include <QDockWidget>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "core/format/slot_keys.h"
#include "support/scoped_variable.h"
#include "support/window_fixture.h"

using tolva::StringList;
using namespace tolva::test;

using namespace Qt::StringLiterals;

namespace {

// Starts from twelve "Unassigned" keys and overwrites the ones given; slots are 1-based, so {2,
// key} writes index 1, and each slot must be 1 to 12.
StringList keysWith(std::initializer_list<std::pair<int, std::string>> assigned)
{
    StringList keys(12, "Unassigned");
    for (const auto& [slot, key] : assigned)
        keys[slot - 1] = key;
    return keys;
}

// Twelve names from one stem: names("Slot") gives "Slot 1" to "Slot 12", so index i holds the stem
// plus i + 1.
StringList names(const std::string& stem)
{
    StringList list;
    for (int i = 1; i <= 12; ++i)
        list.push_back(stem + " " + std::to_string(i));
    return list;
}

// A 16 by 16 image filled with one colour, so any pixel read back from its icon tells which image
// it was.
void writePng(const std::string& path, QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(QString::fromStdString(path), "PNG"));
}

// Renders the button's icon at 16 by 16 and reads the middle pixel; for a single-colour image that
// pixel is the fill colour, whatever scaling the icon does.
QRgb centreOf(const QAbstractButton* button)
{
    return button->icon().pixmap(16, 16).toImage().pixel(8, 8);
}

}  // namespace

// Each test seeds the interface files through the fixture, starts the window, acts on its widgets,
// and then checks the store held in memory, the files on disk and what the widgets show.
class WindowBehaviour : public QObject {
    Q_OBJECT

private slots:
    void startWithoutTwelveKeysLeavesTheInterfaceFileAsItIs()
    {
        WindowFixture f;
        // Eleven keys instead of twelve: the key file is refused as a whole, while the separate
        // name file is still read.
        StringList eleven(11, "01-/x.app");
        f.seed(eleven, names("Kept"));
        f.start();
        QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
        QCOMPARE(f.held().slotNames, names("Kept"));  // a valid name file survives
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(f.nameField(ConfigureTab, i + 1)->text(), QStringLiteral("Unassigned"));
            QCOMPARE(f.nameField(RestoreTab, i + 1)->text(), QStringLiteral("Unassigned"));
        }
        // With no slot current, the box keeps its placeholder title and nothing can be added.
        QCOMPARE(f.listBox()->title(), QStringLiteral("Select Preferences files and folders for ..."));
        QVERIFY(!f.addButton()->isEnabled());
        // The refused key file is set aside under the ".unreadable" suffix, not deleted.
        QVERIFY(tolva::test::exists(f.dir / "Tolvane.plist.unreadable"));
    }

    void startWithTwelveKeysShowsImagesAndNamesOnEveryTab()
    {
        WindowFixture f;
        writePng(f.dir / "red.png", Qt::red);
        // Slot 2's key points at the PNG itself, so its button shows that image.
        f.seed(keysWith({{2, "02-" + (f.dir / "red.png")}}), names("Slot"));
        f.start();
        QVERIFY(!f.button(ConfigureTab, 2)->icon().isNull());
        QCOMPARE(QColor(centreOf(f.button(ConfigureTab, 2))), QColor(Qt::red));  // the image itself, not a file icon
        QCOMPARE(QColor(centreOf(f.button(SaveTab, 2))), QColor(Qt::red));
        QVERIFY(f.button(ConfigureTab, 1)->icon().isNull());  // "Unassigned" names no file: no icon
        QVERIFY(f.button(DeleteTab, 1)->icon().isNull());
        QCOMPARE(f.nameField(DeleteTab, 2)->text(), QStringLiteral("Slot 2"));
        // The tooltip carries both the slot's name and its full key.
        QVERIFY(f.button(ConfigureTab, 2)->toolTip().contains(QStringLiteral("Slot 2")));
        QVERIFY(f.button(ConfigureTab, 2)->toolTip().contains(QString::fromStdString("02-" + (f.dir / "red.png"))));
        // The drawer is open after start even though no tab switch has happened.
        QVERIFY(!f.drawer()->isHidden());
    }

    // After a restart, a slot whose stored name is still the default word
    // reads as its application; a typed name wins; nothing is written.
    void assignedSlotShowsItsApplicationsName()
    {
        WindowFixture f;
        const std::string entry = f.dir / "org.example.Pad.desktop";
        // The entry has no translated name, so the plain Name value is the one shown.
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Note Pad\nExec=true\n");
        StringList stored(12, "Unassigned");
        // Slot 5 has a typed name, and slot 3 keeps the default word; both are assigned the same
        // entry.
        stored[4] = "My pad";
        f.seed(keysWith({{3, "03-" + entry}, {5, "05-" + entry}}), stored);
        // The name file is read before start and compared at the end, which proves that showing
        // application names writes nothing.
        const std::string namesBefore = readFile(tolva::slotNameFilePath(f.dir.path()));
        f.start();
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab, ConfigureTab}) {
            QCOMPARE(f.nameField(tab, 3)->text(), QStringLiteral("Note Pad"));
            QCOMPARE(f.nameField(tab, 5)->text(), QStringLiteral("My pad"));
            QCOMPARE(f.nameField(tab, 1)->text(), QStringLiteral("Unassigned"));
        }
        QVERIFY(f.button(ConfigureTab, 3)->toolTip().startsWith(QStringLiteral("Note Pad\n")));
        // The field left as it shows keeps the stored default.
        emit f.nameField(ConfigureTab, 3)->editingFinished();
        // Index 2 is slot 3; the held name stays the default word, not the shown "Note Pad".
        QCOMPARE(f.held().slotNames[2], tolva::kUnassigned);
        QCOMPARE(readFile(tolva::slotNameFilePath(f.dir.path())), namesBefore);
    }

    // Clear Slot in the Configure tab's context menu: the slot forgets its
    // application, its saves stay, and Edit › Undo gives it back.
    void clearSlotKeepsTheSavesAndCanBeUndone()
    {
        WindowFixture f;
        const std::string file = f.dir / "prefs";
        writeFile(file, "v1");
        const std::string key = "04-/Applications/Mail.app";
        f.seedSlot(key, {file});
        f.start();
        // This Save of slot 4 makes it current and leaves a backup under SavedPrefs/04-Mail, which
        // the check after the clear relies on.
        f.click(SaveTab, 4);
        QAction* compare = f.action("actionCompareWithBackup");
        QVERIFY(compare->isEnabled());  // slot 4 is current and assigned
        // The per-slot actions are children of the Configure button, named with the two-digit slot
        // number.
        auto* clear = f.button(ConfigureTab, 4)->findChild<QAction*>(QStringLiteral("actionClearSlot04"));
        QVERIFY(clear);
        QVERIFY(f.button(ConfigureTab, 4)->findChild<QAction*>(QStringLiteral("actionCompareWithBackup04configure")));
        clear->trigger();
        QCoreApplication::processEvents();
        // Index 3 is slot 4; the clear is written to disk at once.
        QCOMPARE(f.onDisk().slotKeys[3], tolva::kUnassigned);
        QCOMPARE(f.nameField(SaveTab, 4)->text(), QStringLiteral("Unassigned"));
        // The backup path is SavedPrefs, then "04-Mail", then the file's full path appended.
        QVERIFY(exists(f.dir / "SavedPrefs/04-Mail" + file));
        // The signal is emitted by hand, so the Edit menu refreshes its actions' state and texts
        // as it would when opened.
        f.window->findChild<QMenu*>(QStringLiteral("menuEdit"))->aboutToShow();
        // With slot 4 cleared, the current slot has no application, so Compare turns off.
        QVERIFY(!compare->isEnabled());
        QCOMPARE(f.action("actionUndo")->text(), QStringLiteral("&Undo Clearing of Slot 4"));
        f.action("actionUndo")->trigger();
        // Undo brings back the key, its list of files and the shown name "Mail", which is taken
        // from Mail.app.
        QCOMPARE(f.onDisk().slotKeys[3], key);
        QCOMPARE(f.onDisk().preferenceLists.at(key), StringList{file});
        QCOMPARE(f.nameField(SaveTab, 4)->text(), QStringLiteral("Mail"));
    }

    // One model feeds the four tabs: an edited name shows on each at once.
    void nameEditReachesStoreAndFileAndEveryTab()
    {
        WindowFixture f;
        f.seed(StringList(12, "Unassigned"), names("Old"));
        f.start();
        // rename takes a 1-based slot, so slot 5 lands at index 4.
        f.rename(5, QStringLiteral("Mail"));
        QCOMPARE(f.held().slotNames[4], std::string("Mail"));
        QCOMPARE(f.onDisk().slotNames[4], std::string("Mail"));
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab})
            QCOMPARE(f.nameField(tab, 5)->text(), QStringLiteral("Mail"));
        // The tooltip begins with the new name and a newline, on a tab other than the one edited.
        QVERIFY(f.button(SaveTab, 5)->toolTip().startsWith(QStringLiteral("Mail\n")));
    }

    // The first and last slots mark the ends of the range; the tenth is the first with a two-digit
    // number.
    void eachNameFieldEditsItsOwnSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("first") << 1;
        QTest::newRow("tenth") << 10;
        QTest::newRow("last") << 12;
    }
    void eachNameFieldEditsItsOwnSlot()
    {
        QFETCH(int, slot);
        WindowFixture f;
        f.start();
        QLineEdit* field = f.nameField(ConfigureTab, slot);
        field->setFocus();
        // Select-all and then typing replaces the whole field; Return ends the edit the way a user
        // would.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Edited"));
        QTest::keyClick(field, Qt::Key_Return);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(f.held().slotNames[i], std::string(i == slot - 1 ? "Edited" : "Unassigned"));
    }

    void nameWithControlCharactersIsRefused()
    {
        WindowFixture f;
        f.start();
        // The byte 0x01 is a control character, so the name is refused.
        f.rename(1, QStringLiteral("bad\x01name"));
        // On refusal the held name is unchanged, the field shows the old text again, and exactly
        // one alert is raised.
        QCOMPARE(f.held().slotNames[0], std::string("Unassigned"));
        QCOMPARE(f.nameField(ConfigureTab, 1)->text(), QStringLiteral("Unassigned"));
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
    }

    void assigningAnApplication()
    {
        WindowFixture f;
        // A blank and a dot in the name: only ".app" is dropped, which gives "Editor 2.1".
        const std::string app = f.dir / "Editor 2.1.app";
        QVERIFY(QDir().mkpath(QString::fromStdString(app)));
        f.seed(StringList(12, "Unassigned"), names("Name"));
        f.start();
        // Index 3 is the Configure tab.
        f.tabs()->setCurrentIndex(3);

        // A first assignment: new key, name field, empty list, current slot.
        f.dialogs.choices.push_back(QStringList{QString::fromStdString(app)});
        f.click(ConfigureTab, 3);
        const std::string key = "03-" + app;
        // The application panel picks one item and no folders.
        QCOMPARE(f.dialogs.fileChoices.back().title, QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"));
        QVERIFY(!f.dialogs.fileChoices.back().multipleSelection);
        QVERIFY(!f.dialogs.fileChoices.back().foldersToo);
        QCOMPARE(f.held().slotKeys[2], key);
        QCOMPARE(f.held().currentKey, std::optional<std::string>(key));
        QCOMPARE(f.nameField(ConfigureTab, 3)->text(), QStringLiteral("Editor 2.1"));
        QCOMPARE(f.nameField(SaveTab, 3)->text(), QStringLiteral("Editor 2.1"));
        QCOMPARE(f.held().slotNames[2], std::string("Name 3"));  // the stored name is untouched
        // The key has no ampersand, so it shows as the box title unchanged.
        QCOMPARE(f.listBox()->title(), QString::fromStdString(key));
        QVERIFY(f.held().preferenceLists.at(key).empty());
        // The new key is on disk straight after the assignment, before any other action.
        QCOMPARE(f.onDisk().slotKeys[2], key);

        // The same application again empties its list.
        f.store->setCurrentList({"/a"});
        f.dialogs.choices.push_back(QStringList{QString::fromStdString(app)});
        f.click(ConfigureTab, 3);
        QVERIFY(f.held().preferenceLists.at(key).empty());

        // Another application: new key, the old list stays in the store.
        f.store->setCurrentList({"/kept"});
        const std::string other = f.dir / "Other.app";
        QVERIFY(QDir().mkpath(QString::fromStdString(other)));
        f.dialogs.choices.push_back(QStringList{QString::fromStdString(other)});
        f.click(ConfigureTab, 3);
        QCOMPARE(f.held().slotKeys[2], "03-" + other);
        // The old key's list stays both in memory and in the file, though no slot uses that key
        // any more.
        QCOMPARE(f.held().preferenceLists.at(key), StringList{"/kept"});
        QCOMPARE(f.onDisk().preferenceLists.at(key), StringList{"/kept"});
    }

    // Configure asks for one of the installed applications, looked for in
    // the user's data folders first; "Other…" opens where the panel always did.
    void assigningAnInstalledApplication()
    {
        WindowFixture f;
        // Points the system data folders at the fixture, so the entry written below counts as
        // installed.
        const ScopedVariable dataDirs("XDG_DATA_DIRS", f.dir / "share");
        const std::string entry = f.dir / "share/applications/org.example.Notes.desktop";
        QVERIFY(QDir().mkpath(QString::fromStdString(f.dir / "share/applications")));
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
        f.seed(StringList(12, "Unassigned"), StringList(12, "Unassigned"));
        f.start();
        // The queued answer is the chosen entry's path; the key becomes "02-" followed by that
        // path, and the name comes from its Name line.
        f.dialogs.applications.push_back(QString::fromStdString(entry));
        f.click(ConfigureTab, 2);
        QCOMPARE(f.dialogs.applicationChoices.size(), size_t(1));
        // Choosing from the installed applications opens no file panel.
        QVERIFY(f.dialogs.fileChoices.empty());
        const tolva::ApplicationChoice& asked = f.dialogs.applicationChoices.back();
        QCOMPARE(asked.title, QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"));
        // The user's data folder comes first, then each system data folder, each with
        // "/applications" added.
        QCOMPARE(asked.folders.at(0), TestHome::dataHome(f.dir) + "/applications");
        QCOMPARE(asked.folders.at(1), f.dir / "share/applications");
        QCOMPARE(asked.other.title, asked.title);
        // "Other…" falls back to a file panel that opens at the system applications folder.
        QCOMPARE(asked.other.startFolder, QStringLiteral("/usr/share/applications"));
        QVERIFY(!asked.other.multipleSelection && !asked.other.foldersToo);
        QCOMPARE(f.held().slotKeys[1], "02-" + entry);
        QCOMPARE(f.nameField(ConfigureTab, 2)->text(), QStringLiteral("Notes"));

        // Cancelled: nothing changes.
        f.dialogs.applications.push_back(std::nullopt);
        f.click(ConfigureTab, 2);
        QCOMPARE(f.held().slotKeys[1], "02-" + entry);
    }

    void cancelledAssignmentStillMakesTheSlotCurrent()
    {
        WindowFixture f;
        f.start();
        f.tabs()->setCurrentIndex(3);
        // Hidden first, so the click can be seen to open it.
        f.drawer()->hide();
        f.click(ConfigureTab, 1);  // the Configure tab opens the drawer and the panel; it is cancelled
        QVERIFY(!f.drawer()->isHidden());
        QVERIFY(f.dialogs.alerts.empty());
        // No answer is queued, so the single panel shown counts as cancelled.
        QCOMPARE(f.dialogs.fileChoices.size(), size_t(1));
        // The "Unassigned" key itself becomes current, which is why the box takes that title and
        // the Add button turns on.
        QCOMPARE(f.held().currentKey, std::optional<std::string>("Unassigned"));
        QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
        QCOMPARE(f.listBox()->title(), QStringLiteral("Unassigned"));
        QVERIFY(f.addButton()->isEnabled());
    }

    void addingAndRemovingPreferenceItems()
    {
        WindowFixture f;
        f.seed(keysWith({{1, "01-/Applications/A.app"}}), names("N"));
        f.start();

        // With no current slot key nothing can be added or removed.
        QVERIFY(!f.addButton()->isEnabled());
        f.addButton()->click();
        f.removeButton()->click();
        QVERIFY(f.dialogs.fileChoices.empty());
        // No panel was asked for and no list was created for any key.
        QVERIFY(f.held().preferenceLists.empty());

        f.store->makeCurrent(1);
        // The two answers are used in order by the two clicks; the second repeats a path.
        f.dialogs.choices.push_back(QStringList{u"/p/a.plist"_s, u"/p/folder"_s});
        f.dialogs.choices.push_back(QStringList{u"/p/a.plist"_s});
        f.addButton()->click();
        f.addButton()->click();
        QCOMPARE(f.dialogs.fileChoices[0].title, QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"));
        QVERIFY(f.dialogs.fileChoices[0].multipleSelection && f.dialogs.fileChoices[0].foldersToo);
        // Duplicates are kept in the order they were added, and a folder stands beside files.
        const StringList expected = {"/p/a.plist", "/p/folder", "/p/a.plist"};
        QCOMPARE(f.held().preferenceLists.at(*f.held().currentKey), expected);
        QCOMPARE(f.onDisk().preferenceLists.at(*f.held().currentKey), expected);
        // The table shows one row per entry, in the same order.
        QCOMPARE(f.list()->model()->rowCount(), 3);
        QCOMPARE(f.list()->model()->index(1, 0).data().toString(), QStringLiteral("/p/folder"));

        // No selection removes nothing; the selected row goes.
        f.removeButton()->click();
        QCOMPARE(f.held().preferenceLists.at(*f.held().currentKey), expected);
        // Row 1 is "/p/folder", so one copy of each duplicate remains.
        f.list()->selectRow(1);
        f.removeButton()->click();
        QCOMPARE(f.held().preferenceLists.at(*f.held().currentKey), (StringList{"/p/a.plist", "/p/a.plist"}));
        QCOMPARE(f.onDisk().preferenceLists.at(*f.held().currentKey), (StringList{"/p/a.plist", "/p/a.plist"}));
        QCOMPARE(f.list()->model()->rowCount(), 2);

        // A cancelled panel changes nothing.
        f.addButton()->click();
        QCOMPARE(f.held().preferenceLists.at(*f.held().currentKey).size(), size_t(2));
    }

    void desktopEntryShowsItsThemeIcon()
    {
        WindowFixture f;
        const QByteArray oldHome = qgetenv("HOME");
        // With HOME pointing at the fixture, the theme under .local/share/icons is the one
        // searched.
        qputenv("HOME", QByteArray::fromStdString(f.dir.path()));
        const std::string theme = f.dir / ".local/share/icons/hicolor";
        QVERIFY(QDir().mkpath(QString::fromStdString(theme + "/48x48/apps")));
        // A minimal theme index that declares one 48 by 48 application directory.
        tolva::test::writeFile(theme + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                                                       "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
        writePng(theme + "/48x48/apps/tolva-test-editor.png", Qt::green);
        // The entry has a comment line, blanks around the "=" in its Icon line, and a later action
        // group with its own Icon; the green result shows that the blanks are trimmed and only the
        // Desktop Entry group's Icon is used.
        tolva::test::writeFile(f.dir / "editor.desktop",
                               "# comment\n[Desktop Entry]\nType=Application\nName=Editor\n"
                               "Icon = tolva-test-editor\nExec=editor %F\n[Desktop Action new]\nIcon=other\n");
        f.seed(keysWith({{4, "04-" + (f.dir / "editor.desktop")}}), names("N"));
        f.start();
        QVERIFY(!f.button(ConfigureTab, 4)->icon().isNull());
        QCOMPARE(QColor(centreOf(f.button(ConfigureTab, 4))), QColor(Qt::green));
        qputenv("HOME", oldHome);
    }

    // Single, spaced, doubled and trailing ampersands, each in slot 3's key.
    void boxTitleShowsAnAmpersandAsItIs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("inside a name") << QStringLiteral("03-/Applications/AT&T.app");
        QTest::newRow("before a blank") << QStringLiteral("03-/Applications/Q & A.app");
        QTest::newRow("doubled") << QStringLiteral("03-/Applications/R&&D.app");
        QTest::newRow("at the end") << QStringLiteral("03-/Applications/Tools&");
    }
    void boxTitleShowsAnAmpersandAsItIs()
    {
        QFETCH(QString, key);
        WindowFixture f;
        f.seed(keysWith({{3, key.toStdString()}}), names("N"));
        f.start();
        // The Cancel answer means the Save click only makes the slot current.
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        f.click(SaveTab, 3);
        QCOMPARE(f.held().currentKey, std::optional<std::string>(key.toStdString()));
        // "&&" shows one "&"; a single "&" would underline the next letter
        // and make Alt with it a shortcut.
        QCOMPARE(f.listBox()->title(), QString(key).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // No letter in the title is left underlined as a shortcut.
        QVERIFY(QKeySequence::mnemonic(f.listBox()->title()).isEmpty());
    }

    void drawerFollowsTheTabs()
    {
        WindowFixture f;
        f.start();
        f.window->show();
        QVERIFY(!f.drawer()->isHidden());  // opened at start on any tab
        f.tabs()->setCurrentIndex(3);
        QVERIFY(!f.drawer()->isHidden());
        // Index 0 is the Save tab, which closes the drawer; Configure opens it again.
        f.tabs()->setCurrentIndex(0);
        QVERIFY(f.drawer()->isHidden());
        f.tabs()->setCurrentIndex(3);
        QVERIFY(!f.drawer()->isHidden());
        // Once shown, the user may narrow or widen the drawer within these.
        QTRY_COMPARE(f.drawer()->widget()->minimumWidth(), 200);
        QCOMPARE(f.drawer()->widget()->maximumWidth(), 600);
    }

    // The dock can only be widened once the window is shown: the drawer
    // opens at its content width at the first start, whichever tab shows.
    void drawerOpensAtItsContentWidth_data()
    {
        QTest::addColumn<int>("firstTab");
        QTest::newRow("Save") << int(SaveTab);
        QTest::newRow("Configure") << int(ConfigureTab);
    }
    void drawerOpensAtItsContentWidth()
    {
        QFETCH(int, firstTab);
        WindowFixture f;
        // The tab is chosen before the window is shown and started, as at a first start.
        f.tabs()->setCurrentIndex(firstTab);
        f.window->resize(1100, 650);  // room for the drawer beside the whole grid
        f.window->show();
        f.start();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // QTRY waits for the dock to reach its width after the window is exposed.
        QTRY_COMPARE(f.drawer()->width(), 440);
        // Closed by another tab and opened again, it keeps its width.
        f.tabs()->setCurrentIndex(firstTab == SaveTab ? ConfigureTab : SaveTab);
        f.tabs()->setCurrentIndex(RestoreTab);
        f.tabs()->setCurrentIndex(ConfigureTab);
        QVERIFY(f.drawer()->isVisible());
        QTRY_COMPARE(f.drawer()->width(), 440);
    }

    void fitsA1280By800ScreenWithTheDrawerOpen()
    {
        WindowFixture f;
        f.start();
        f.tabs()->setCurrentIndex(3);
        f.window->show();
        QVERIFY(!f.drawer()->isHidden());
        QTRY_COMPARE(f.drawer()->widget()->minimumWidth(), 200);
        // The smallest size is the larger of the size hint and the set minimum, in each direction.
        const QSize smallest = f.window->minimumSizeHint().expandedTo(f.window->minimumSize());
        // Less the room a desktop's panel and the title bar take.
        QVERIFY2(smallest.width() <= 1280 && smallest.height() <= 800 - 80,
                 qPrintable(QStringLiteral("needs %1 x %2").arg(smallest.width()).arg(smallest.height())));
        f.window->resize(1280, 720);
        // The resize must be taken exactly, which fails if any minimum is above 1280 by 720.
        QCOMPARE(f.window->size(), QSize(1280, 720));
    }

    void panelsStartWhereTheSettingsAre()
    {
        WindowFixture f;  // sets a HOME of its own: this test's comes after it
        tolva::test::TempDir home;
        const QByteArray savedHome = qgetenv("HOME");
        // HOME is changed after the fixture is built, so the fixture does not override it.
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        f.seed(keysWith({{1, "01-/Applications/A.app"}}), names("N"));
        f.start();
        f.store->makeCurrent(1);
        // The Configure click opens the application panel; with no answer queued, it is cancelled.
        f.click(ConfigureTab, 1);
        // Without Library/Preferences the settings panel starts at home; once that folder exists,
        // the next panel starts inside it.
        f.addButton()->click();
        QDir().mkpath(QString::fromStdString(home / "Library/Preferences"));
        f.addButton()->click();
        // HOME is restored before the checks, so a failing check does not leave it changed.
        qputenv("HOME", savedHome);
        QCOMPARE(f.dialogs.fileChoices.size(), size_t(3));
#ifdef Q_OS_MACOS
        QCOMPARE(f.dialogs.fileChoices[0].startFolder, QStringLiteral("/Applications"));
#else
        QCOMPARE(f.dialogs.fileChoices[0].startFolder, QStringLiteral("/usr/share/applications"));
#endif
        QCOMPARE(f.dialogs.fileChoices[1].startFolder, QString::fromStdString(home.path()));
        QCOMPARE(f.dialogs.fileChoices[2].startFolder, QString::fromStdString(home / "Library/Preferences"));
        // The settings panel lists dotfiles; the application panel has no need.
        QVERIFY(!f.dialogs.fileChoices[0].showHidden);
        QVERIFY(f.dialogs.fileChoices[1].showHidden && f.dialogs.fileChoices[2].showHidden);
    }

    void keyboardAloneReachesAndPressesSlotButtons()
    {
        WindowFixture f;
        f.start();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // One Cancel for the Return press and one for the Space press.
        f.dialogs.answers = {tolva::Answer::Cancel, tolva::Answer::Cancel};
        f.tabs()->setCurrentIndex(0);
        f.button(SaveTab, 1)->setFocus();
        QTest::keyClick(f.button(SaveTab, 1), Qt::Key_Return);
        // QTRY allows for the confirmation arriving through the event loop, not inside the key
        // press.
        QTRY_COMPARE(f.dialogs.alerts.size(), size_t(1));
        QTest::keyClick(f.button(SaveTab, 1), Qt::Key_Space);
        QTRY_COMPARE(f.dialogs.alerts.size(), size_t(2));
        // Tab moves from one slot button to the next; the names, read only
        // there, are passed by. On the Configure tab, where they are edited,
        // Tab reaches each slot's name after its button.
        QVERIFY(f.button(SaveTab, 1)->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(f.button(SaveTab, 1), Qt::Key_Tab);
        // Tab moves straight from button 1 to button 2.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.button(SaveTab, 2)));
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab})
            QVERIFY(!(f.nameField(tab, 7)->focusPolicy() & Qt::TabFocus));
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.button(ConfigureTab, 1)->setFocus();
        QTest::keyClick(f.button(ConfigureTab, 1), Qt::Key_Tab);
        // On Configure the Tab order runs button, its name field, then the next slot's button.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.nameField(ConfigureTab, 1)));
        QTest::keyClick(f.nameField(ConfigureTab, 1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.button(ConfigureTab, 2)));
        QCOMPARE(f.button(SaveTab, 1)->accessibleName(), QStringLiteral("Save slot 1"));
        QCOMPARE(f.button(ConfigureTab, 12)->accessibleName(), QStringLiteral("Configure slot 12"));
        QCOMPARE(f.nameField(RestoreTab, 5)->accessibleName(), QStringLiteral("Name of slot 5"));
        QCOMPARE(f.list()->accessibleName(), QStringLiteral("Settings files and folders"));
    }

    // A screen reader's press returns at once: the confirmation opens from
    // the event loop, not inside the press.
    void accessiblePressReturnsBeforeTheConfirmation()
    {
        WindowFixture f;
        // An assigned slot with an empty list is enough to ask for a Restore.
        f.seedSlot("04-/Applications/Mail.app", {});
        f.start();
        f.window->show();
        f.dialogs.answers = {tolva::Answer::Cancel};
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(f.button(RestoreTab, 4));
        QVERIFY(button && button->actionInterface());
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Restore slot 4"));
        f.tabs()->setCurrentIndex(RestoreTab);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Straight after the press no alert exists yet; it arrives only when the event loop runs.
        QVERIFY(f.dialogs.alerts.empty());
        QTRY_COMPARE(f.dialogs.alerts.size(), size_t(1));
        // The title uses "Mail", which is taken from the key's Mail.app.
        QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Are you sure to RESTORE old preferences for Mail ?"));
    }
};

QTEST_MAIN(WindowBehaviour)
#include "window_test.moc"
