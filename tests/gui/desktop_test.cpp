// The window's desktop manners: its icon, About, the Quit and Delete keys,
// mnemonics, the first-start hint and icons an SVG-only theme gives.
#include <QAction>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "core/format/slot_keys.h"
#include "gui/about_dialog.h"
#include "gui/slot_grid.h"
#include "support/window_fixture.h"

using tolva::StringList;
using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// An icon theme of one scalable icon, "tolva-test-svg", a green square.
const QByteArray kDataDirs = QDir::tempPath().toUtf8() + "/tolva-desktop-test-" + QByteArray::number(getpid());

// Renders the icon at 48 by 48, the size the test theme's SVG is drawn at, and reads the middle
// pixel, away from any edge.
QColor centreOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(48, 48).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

// Each test builds its own WindowFixture; the icon theme made in initTestCase is shared by all of
// them.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Read once, at the first theme lookup: set before any window.
        const QString theme = QString::fromUtf8(kDataDirs) + u"/icons/hicolor"_s;
        // The theme sits under icons/hicolor of a private data directory whose name carries the
        // process id, so two runs at once do not share it.
        QVERIFY(QDir().mkpath(theme + u"/scalable/apps"_s));
        // One scalable directory is declared, sized 48 and good from 8 to 512 pixels, so the
        // single SVG serves any size asked for in that range.
        tolva::test::writeFile(
            (theme + u"/index.theme"_s).toStdString(),
            "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
            "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nContext=Applications\nType=Scalable\n");
        tolva::test::writeFile((theme + u"/scalable/apps/tolva-test-svg.svg"_s).toStdString(),
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                               "<rect width=\"48\" height=\"48\" fill=\"#00ff00\"/></svg>\n");
        // XDG_DATA_DIRS is replaced, not extended, so icon lookups in this process search the test
        // directory.
        qputenv("XDG_DATA_DIRS", kDataDirs);
    }
    // Removes the whole private data directory, theme and all.
    void cleanupTestCase() { QDir(QString::fromUtf8(kDataDirs)).removeRecursively(); }

    void slotButtonShowsAnSvgOnlyThemeIcon()
    {
        WindowFixture f;
        // The slot key below names this file, and the button's icon is expected to come from its
        // Icon line.
        tolva::test::writeFile(f.dir / "viewer.desktop",
                               "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=tolva-test-svg\nExec=viewer\n");
        StringList keys(tolva::kSlotCount, tolva::kUnassigned);
        // Index 4 holds slot 5, whose key starts with 05- and goes on with the file's path.
        keys[4] = "05-" + (f.dir / "viewer.desktop");
        f.seed(keys, StringList(tolva::kSlotCount, tolva::kUnassigned));
        f.start();
        const QIcon icon = f.button(SaveTab, 5)->icon();
        QVERIFY(!icon.isNull());
        // Qt::green is #00ff00, the square's fill, so a green centre shows the SVG was drawn.
        QCOMPARE(centreOf(icon), QColor(Qt::green));
    }

    void windowHasTolvasIcon()
    {
        WindowFixture f;
        // No theme here holds it: the built-in copy shows.
        QVERIFY(!f.window->windowIcon().isNull());
        // Besides being set, the icon gives a real pixmap at an ordinary size.
        QVERIFY(!f.window->windowIcon().pixmap(32, 32).isNull());
        // The scalable drawing: any size, beyond the largest drawn one too.
        QCOMPARE(f.window->windowIcon().pixmap(1024, 1024).size(), QSize(1024, 1024));
    }

    void aboutNamesTheVersionAndLicence()
    {
        WindowFixture f;
        f.start();
        f.action("actionAboutTolva")->trigger();
        // The box is found by its object name among the window's children.
        auto* box = f.window->findChild<QMessageBox*>(u"aboutTolva"_s);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), u"About Tolva"_s);
        // TOLVA_PROJECT_VERSION is a string literal joined to its neighbours, and the empty
        // literal after it carries the _s suffix for the whole; on failure the box's text is
        // printed.
        QVERIFY2(box->text().contains(u"Tolva " TOLVA_PROJECT_VERSION ""_s), qPrintable(box->text()));
        QVERIFY(box->text().contains(u"MIT licence"_s));
        QVERIFY(box->text().contains(u"2026 The Tolva developers"_s));
        box->close();
        // QTRY_VERIFY keeps polling, letting the event loop run, until the box is gone.
        QTRY_VERIFY(!f.window->findChild<QMessageBox*>(u"aboutTolva"_s));  // deleted once closed
        // The About Qt action must exist beside it.
        QVERIFY(f.action("actionAboutQt"));
    }

    void deleteKeyRemovesTheSelectedRows_data()
    {
        // The same removal is driven once by the Delete key and once by the Remove button.
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Delete key") << true;
        QTest::newRow("Remove button") << false;
    }
    void deleteKeyRemovesTheSelectedRows()
    {
        QFETCH(bool, byKey);
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        // Slot 3 holds four files; makeCurrent(3) below shows them in the Configure list.
        f.seedSlot(key, {"/p/a.plist", "/p/b.plist", "/p/c.plist", "/p/d.plist"});
        f.start();
        f.window->show();
        // The test waits for the window to be active before any key is sent.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.store->makeCurrent(3);
        QCOMPARE(f.list()->model()->rowCount(), 4);
        QItemSelectionModel* selection = f.list()->selectionModel();
        // Rows 0 and 2, a and c, are selected, so b and d should stay.
        for (int row : {0, 2})
            selection->select(f.list()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (byKey) {
            f.list()->setFocus();
            QTest::keySequence(f.list(), QKeySequence::Delete);
        } else {
            f.removeButton()->click();
        }
        // The held copy and the copy on disk both match, so the removal is written at once.
        QCOMPARE(f.held().preferenceLists.at(key), (StringList{"/p/b.plist", "/p/d.plist"}));
        QCOMPARE(f.onDisk().preferenceLists.at(key), (StringList{"/p/b.plist", "/p/d.plist"}));
        // Nothing selected: nothing goes.
        f.list()->clearSelection();
        // This runs in both rows, after either way of removing.
        QTest::keySequence(f.list(), QKeySequence::Delete);
        QCOMPARE(f.held().preferenceLists.at(key).size(), size_t(2));
    }

    void mnemonicsAreThereAndDistinct()
    {
        WindowFixture f;
        f.start();
        QStringList texts;
        // Every tab, every top-level menu and the three list buttons are gathered; each must have
        // an & mnemonic, and no two may share one.
        for (int tab = 0; tab < f.tabs()->count(); ++tab)
            texts << f.tabs()->tabText(tab);
        for (QAction* menu : f.window->menuBar()->actions())
            texts << menu->text();
        texts << f.addButton()->text() << f.removeButton()->text()
              << f.find<QPushButton>(u"addSuggestionsButton"_s)->text();
        QSet<QKeySequence> seen;
        for (const QString& text : texts) {
            // mnemonic gives Alt plus the letter after the &, or an empty sequence where there is
            // none.
            const QKeySequence key = QKeySequence::mnemonic(text);
            QVERIFY2(!key.isEmpty(), qPrintable(text));
            QVERIFY2(!seen.contains(key), qPrintable(text + u" shares its mnemonic"_s));
            seen << key;
        }
        // Shown as they always read, underline aside.
        QCOMPARE(f.tabs()->tabText(SaveTab).remove(u'&'), u"Save"_s);
        QCOMPARE(f.removeButton()->text().remove(u'&'), u"Remove"_s);
    }

    void firstStartHintShowsUntilASlotIsAssigned()
    {
        WindowFixture f;
        f.start();
        f.window->show();
        // The hint belongs to the Save tab's grid.
        QLabel* hint = f.find<tolva::SlotGrid>(u"tabSave"_s)->hint();
        QVERIFY(hint);
        // shown switches back to the Save tab each time, since the click on the Configure tab
        // below moves away from it.
        const auto shown = [&] {
            f.tabs()->setCurrentIndex(SaveTab);
            return hint->isVisibleTo(f.window.get());
        };
        QVERIFY(shown());
        QVERIFY(hint->text().contains(u"Configure tab"_s));
        QVERIFY(!hint->accessibleName().isEmpty());
        // The other tabs say nothing.
        QVERIFY(!f.find<tolva::SlotGrid>(u"tabRestore"_s)->hint()->isVisibleTo(f.window.get()));

        // Assigned on the Configure tab: the hint goes.
        f.dialogs.choices.push_back(QStringList{u"/Applications/Safari.app"_s});
        // The scripted choice answers the click on Configure slot 2, which is slotKeys[1], counted
        // from zero.
        f.click(ConfigureTab, 2);
        QVERIFY(f.held().slotKeys[1] != tolva::kUnassigned);
        QVERIFY(!shown());

        // Every slot reset: it is back.
        f.resetAll();
        // With no slot assigned, the hint shows again on the Save tab.
        QVERIFY(shown());
    }

    void firstStartHintStaysAwayWithAStoredSlot()
    {
        WindowFixture f;
        f.seedSlot("07-/Applications/Mail.app", {"/p/mail.plist"});
        f.start();
        f.window->show();
        f.tabs()->setCurrentIndex(SaveTab);
        // The grid itself is checked visible, so a hidden hint does not just mean a hidden grid.
        QVERIFY(f.find<tolva::SlotGrid>(u"tabSave"_s)->isVisibleTo(f.window.get()));
        QVERIFY(!f.find<tolva::SlotGrid>(u"tabSave"_s)->hint()->isVisibleTo(f.window.get()));
    }

    // Last: the quit it asks for is queued.
    void quitTakesTheDesktopsQuitKey()
    {
        WindowFixture f;
        f.start();
        QAction* quit = f.action("actionQuit");
        // keyBindings gives the platform's own Quit keys; where it has none, Ctrl+Q is expected
        // instead.
        const QList<QKeySequence> desktops = QKeySequence::keyBindings(QKeySequence::Quit);
        QCOMPARE(quit->shortcuts(), desktops.isEmpty() ? QList<QKeySequence>{QKeySequence(u"Ctrl+Q"_s)} : desktops);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // The spy counts triggers, so the key is shown to reach the action exactly once.
        QSignalSpy triggered(quit, &QAction::triggered);
        // Only the first shortcut is pressed.
        QTest::keySequence(f.window.get(), quit->shortcut());
        QCOMPARE(triggered.count(), 1);
    }
};

// QTEST_MAIN makes the application object and runs every private slot of DesktopTest in order.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
