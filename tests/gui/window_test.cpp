// The window's behaviour: refresh, names, icons, assignment, the drawer.
#include <QAbstractButton>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QListView>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <QWindow>

#include <chrono>
#include <thread>

#include "core/store/keys.h"
#include "ui_main_window.h"
#include "support/window_fixture.h"
#include "gui/drawer.h"
#include "gui/open_panel.h"
#include "gui/qt_window_services.h"
#include "gui/report_dialog.h"

using tolva::StringList;
using tolva::test::WindowFixture;

namespace {

StringList keysWith(std::initializer_list<std::pair<int, std::string>> assigned)
{
    StringList keys(12, "Unassigned");
    for (const auto& [slot, key] : assigned)
        keys[slot - 1] = key;
    return keys;
}

StringList names(const std::string& stem)
{
    StringList list;
    for (int i = 1; i <= 12; ++i)
        list.push_back(stem + " " + std::to_string(i));
    return list;
}

void writePng(const std::string& path, QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(QString::fromStdString(path), "PNG"));
}

QRgb centreOf(const QAbstractButton* button)
{
    return button->icon().pixmap(16, 16).toImage().pixel(8, 8);
}

// The open panel shown now, its rows loaded.
QFileDialog* shownPanel()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return nullptr;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }))
        return nullptr;
    return dialog;
}

// Selects rows of the panel's list view by name, as a click and
// Ctrl-clicks would: the first name replaces the selection.
void selectInPanel(QFileDialog* dialog, const QStringList& names)
{
    // The list and detail views share one selection; the one shown takes the focus,
    // as a click in it would: the panel writes names into its line edit only then.
    QAbstractItemView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view->isVisible())
        view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    view->setFocus();
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    for (const QString& name : names) {
        const QModelIndexList found =
            view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1,
                                 Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        view->selectionModel()->setCurrentIndex(found.front(), flags | QItemSelectionModel::Rows);
        flags = QItemSelectionModel::Select;
    }
}

void pressOpen(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
    buttons->button(QDialogButtonBox::Open)->click();
}

}  // namespace

class WindowBehaviour : public QObject {
    Q_OBJECT

private slots:
    void startWithoutTwelveKeysLeavesTheInterfaceFileAsItIs()
    {
        WindowFixture f;
        StringList eleven(11, "01-/x.app");
        f.seed(eleven, names("Kept"));
        controller& c = f.start();
        QCOMPARE(c.slotKeys, StringList(12, "Unassigned"));
        QCOMPARE(c.slotNames, names("Kept"));  // a valid name file survives
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(c.txt[i]->text(), QStringLiteral("Unassigned"));
            QCOMPARE(c.txtrestore[i]->text(), QStringLiteral("Unassigned"));
        }
        QCOMPARE(c.selectedApp->title(), QStringLiteral("Select Preferences files and folders for ..."));
        QVERIFY(!f.window.findChild<QAbstractButton*>("btnAddPreferenceFile")->isEnabled());
        QVERIFY(tolva::test::exists(f.dir / "Tolvane.plist.unreadable"));
    }

    void startWithTwelveKeysShowsImagesAndNamesOnEveryTab()
    {
        WindowFixture f;
        writePng(f.dir / "red.png", Qt::red);
        f.seed(keysWith({{2, "02-" + (f.dir / "red.png")}}), names("Slot"));
        controller& c = f.start();
        QVERIFY(!c.btn[1]->icon().isNull());
        QCOMPARE(QColor(centreOf(c.btn[1])), QColor(Qt::red));  // the image itself, not a file icon
        QCOMPARE(QColor(centreOf(c.btnsave[1])), QColor(Qt::red));
        QVERIFY(c.btn[0]->icon().isNull());  // "Unassigned" names no file: no icon
        QVERIFY(c.btndelete[0]->icon().isNull());
        QCOMPARE(c.txtdelete[1]->text(), QStringLiteral("Slot 2"));
        QVERIFY(c.btn[1]->toolTip().contains(QStringLiteral("Slot 2")));
        QVERIFY(c.btn[1]->toolTip().contains(QString::fromStdString("02-" + (f.dir / "red.png"))));
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));
    }

    void nameEditReachesStoreAndFileAndMirrorsOnlyAtTheNextRefresh()
    {
        WindowFixture f;
        f.seed(StringList(12, "Unassigned"), names("Old"));
        controller& c = f.start();
        c.txt[4]->setText(QStringLiteral("Mail"));
        c.txtChanged(c.txt[4]);
        QCOMPARE(c.slotNames[4], std::string("Mail"));
        QCOMPARE(f.onDisk().slotNames[4], std::string("Mail"));
        QCOMPARE(c.txtsave[4]->text(), QStringLiteral("Old 5"));
        c.tab->setCurrentIndex(1);  // a change of tab refreshes
        QCOMPARE(c.txtsave[4]->text(), QStringLiteral("Mail"));
        QCOMPARE(c.txtrestore[4]->text(), QStringLiteral("Mail"));
    }

    void placeholderWithoutANumberEditsSlotOne_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<int>("index");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not a number") << QStringLiteral("abc") << 0;
        QTest::newRow("leading blanks") << QStringLiteral("  7x") << 7;
        QTest::newRow("outside 0 to 11") << QStringLiteral("12") << -1;
    }
    void placeholderWithoutANumberEditsSlotOne()
    {
        QFETCH(QString, placeholder);
        QFETCH(int, index);
        WindowFixture f;
        controller& c = f.start();
        c.txt[9]->setPlaceholderText(placeholder);
        c.txt[9]->setText(QStringLiteral("Edited"));
        c.txtChanged(c.txt[9]);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(c.slotNames[i], std::string(i == index ? "Edited" : "Unassigned"));
    }

    void nameWithControlCharactersIsRefused()
    {
        WindowFixture f;
        controller& c = f.start();
        c.txt[0]->setText(QStringLiteral("bad\x01name"));
        c.txtChanged(c.txt[0]);
        QCOMPARE(c.slotNames[0], std::string("Unassigned"));
        QCOMPARE(c.txt[0]->text(), QStringLiteral("Unassigned"));
        QCOMPARE(f.services.alerts.size(), size_t(1));
    }

    void assigningAnApplication()
    {
        WindowFixture f;
        const std::string app = f.dir / "Editor 2.1.app";
        QVERIFY(QDir().mkpath(QString::fromStdString(app)));
        f.seed(StringList(12, "Unassigned"), names("Name"));
        controller& c = f.start();
        c.tab->setCurrentIndex(3);

        // A first assignment: new key, name field, empty list, current slot.
        f.services.panelAnswers.push_back(QStringList{QString::fromStdString(app)});
        c.chooseImage(c.btn[2]);
        const std::string key = "03-" + app;
        QCOMPARE(f.services.panels.back().title, QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"));
        QVERIFY(!f.services.panels.back().allowsMultipleSelection);
        QVERIFY(!f.services.panels.back().canChooseDirectories);
        QCOMPARE(c.slotKeys[2], key);
        QCOMPARE(c.currentKey, std::optional<std::string>(key));
        QCOMPARE(c.txt[2]->text(), QStringLiteral("Editor 2.1"));
        QCOMPARE(c.txtsave[2]->text(), QStringLiteral("Editor 2.1"));
        QCOMPARE(c.slotNames[2], std::string("Name 3"));  // the stored name is untouched
        QCOMPARE(c.selectedApp->title(), QString::fromStdString(key));
        QVERIFY(c.preferenceLists.at(key).empty());
        QCOMPARE(f.onDisk().slotKeys[2], key);

        // The same application again empties its list.
        c.preferenceLists[key] = {"/a"};
        f.services.panelAnswers.push_back(QStringList{QString::fromStdString(app)});
        c.chooseImage(c.btn[2]);
        QVERIFY(c.preferenceLists.at(key).empty());

        // Another application: new key, the old list stays in the store.
        c.preferenceLists[key] = {"/kept"};
        const std::string other = f.dir / "Other.app";
        QVERIFY(QDir().mkpath(QString::fromStdString(other)));
        f.services.panelAnswers.push_back(QStringList{QString::fromStdString(other)});
        c.chooseImage(c.btn[2]);
        QCOMPARE(c.slotKeys[2], "03-" + other);
        QCOMPARE(c.preferenceLists.at(key), StringList{"/kept"});
        QCOMPARE(f.onDisk().preferenceLists.at(key), StringList{"/kept"});
    }

    void cancelledAssignmentStillRefreshes()
    {
        WindowFixture f;
        controller& c = f.start();
        c.tab->setCurrentIndex(3);
        tolva::drawer::close(c.drawerFF);
        c.txt[0]->setText(QStringLiteral("Typed"));
        c.excuteCmd(c.btn[0]);  // the Configure tab opens the drawer and the panel; it is cancelled
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));
        QVERIFY(f.services.alerts.empty());
        QCOMPARE(f.services.panels.size(), size_t(1));
        QCOMPARE(c.currentKey, std::optional<std::string>("Unassigned"));
        QCOMPARE(c.slotKeys, StringList(12, "Unassigned"));
        QCOMPARE(c.txtsave[0]->text(), QStringLiteral("Typed"));
        QCOMPARE(c.selectedApp->title(), QStringLiteral("Unassigned"));
        QVERIFY(f.window.findChild<QAbstractButton*>("btnAddPreferenceFile")->isEnabled());
    }

    void addingAndRemovingPreferenceItems()
    {
        WindowFixture f;
        f.seed(keysWith({{1, "01-/Applications/A.app"}}), names("N"));
        controller& c = f.start();

        // With no current slot key nothing can be added or removed.
        QVERIFY(!f.window.findChild<QAbstractButton*>("btnAddPreferenceFile")->isEnabled());
        c.btnAddPreferenceFile();
        c.btnDelPreferenceFile();
        QVERIFY(f.services.panels.empty());
        QVERIFY(c.preferenceLists.empty());

        c.currentKey = c.slotKeys[0];
        c.updateGui();
        f.services.panelAnswers.push_back(QStringList{"/p/a.plist", "/p/folder"});
        f.services.panelAnswers.push_back(QStringList{"/p/a.plist"});
        c.btnAddPreferenceFile();
        c.btnAddPreferenceFile();
        QCOMPARE(f.services.panels[0].title, QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"));
        QVERIFY(f.services.panels[0].allowsMultipleSelection && f.services.panels[0].canChooseDirectories);
        const StringList expected = {"/p/a.plist", "/p/folder", "/p/a.plist"};
        QCOMPARE(c.preferenceLists.at(*c.currentKey), expected);
        QCOMPARE(f.onDisk().preferenceLists.at(*c.currentKey), expected);
        QCOMPARE(c.elencoFiles->model()->rowCount(), 3);
        QCOMPARE(c.elencoFiles->model()->index(1, 0).data().toString(), QStringLiteral("/p/folder"));

        // No selection removes nothing; the selected row goes.
        c.btnDelPreferenceFile();
        QCOMPARE(c.preferenceLists.at(*c.currentKey), expected);
        c.elencoFiles->selectRow(1);
        c.btnDelPreferenceFile();
        QCOMPARE(c.preferenceLists.at(*c.currentKey), (StringList{"/p/a.plist", "/p/a.plist"}));
        QCOMPARE(f.onDisk().preferenceLists.at(*c.currentKey), (StringList{"/p/a.plist", "/p/a.plist"}));
        QCOMPARE(c.elencoFiles->model()->rowCount(), 2);

        // A cancelled panel changes nothing.
        c.btnAddPreferenceFile();
        QCOMPARE(c.preferenceLists.at(*c.currentKey).size(), size_t(2));
    }

    void desktopEntryShowsItsThemeIcon()
    {
        WindowFixture f;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(f.dir.path()));
        const std::string theme = f.dir / ".local/share/icons/hicolor";
        QVERIFY(QDir().mkpath(QString::fromStdString(theme + "/48x48/apps")));
        tolva::test::writeFile(theme + "/index.theme",
                               "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                               "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
        writePng(theme + "/48x48/apps/tolva-test-editor.png", Qt::green);
        tolva::test::writeFile(f.dir / "editor.desktop",
                               "# comment\n[Desktop Entry]\nType=Application\nName=Editor\n"
                               "Icon = tolva-test-editor\nExec=editor %F\n[Desktop Action new]\nIcon=other\n");
        f.seed(keysWith({{4, "04-" + (f.dir / "editor.desktop")}}), names("N"));
        controller& c = f.start();
        QVERIFY(!c.btn[3]->icon().isNull());
        QCOMPARE(QColor(centreOf(c.btn[3])), QColor(Qt::green));
        qputenv("HOME", oldHome);
    }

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
        controller& c = f.start();
        f.services.alertAnswers.push_back(tolva::kAlertOther);
        c.tab->setCurrentIndex(0);
        c.btnsave[2]->click();
        QCOMPARE(c.currentKey, std::optional<std::string>(key.toStdString()));
        // "&&" shows one "&"; a single "&" would underline the next letter
        // and make Alt with it a shortcut.
        QCOMPARE(c.selectedApp->title(), QString(key).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QVERIFY(QKeySequence::mnemonic(c.selectedApp->title()).isEmpty());
    }

    void drawerFollowsTheTabs()
    {
        WindowFixture f;
        controller& c = f.start();
        f.window.show();
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));  // opened at start on any tab
        c.tab->setCurrentIndex(3);
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));
        c.tab->setCurrentIndex(0);
        QVERIFY(!tolva::drawer::isOpen(c.drawerFF));
        c.tab->setCurrentIndex(3);
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));
        QVERIFY(c.drawerFF->widget()->minimumWidth() == 200 && c.drawerFF->widget()->maximumWidth() == 600);
    }

    void fitsA1280By800ScreenWithTheDrawerOpen()
    {
        WindowFixture f;
        controller& c = f.start();
        c.tab->setCurrentIndex(3);
        f.window.show();
        QVERIFY(tolva::drawer::isOpen(c.drawerFF));
        const QSize smallest = f.window.minimumSizeHint().expandedTo(f.window.minimumSize());
        // Less the room a desktop's panel and the title bar take.
        QVERIFY2(smallest.width() <= 1280 && smallest.height() <= 800 - 80,
                 qPrintable(QStringLiteral("needs %1 x %2").arg(smallest.width()).arg(smallest.height())));
        f.window.resize(1280, 720);
        QCOMPARE(f.window.size(), QSize(1280, 720));
    }

    void panelsStartWhereTheSettingsAre()
    {
        tolva::test::TempDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        WindowFixture f;
        f.seed(keysWith({{1, "01-/Applications/A.app"}}), names("N"));
        controller& c = f.start();
        c.currentKey = c.slotKeys[0];
        c.updateGui();
        c.chooseImage(c.btn[0]);
        c.btnAddPreferenceFile();
        QDir().mkpath(QString::fromStdString(home / "Library/Preferences"));
        c.btnAddPreferenceFile();
        qputenv("HOME", savedHome);
        QCOMPARE(f.services.panels.size(), size_t(3));
#ifdef Q_OS_MACOS
        QCOMPARE(f.services.panels[0].startFolder, QStringLiteral("/Applications"));
#else
        QCOMPARE(f.services.panels[0].startFolder, QStringLiteral("/usr/share/applications"));
#endif
        QCOMPARE(f.services.panels[1].startFolder, QString::fromStdString(home / ".config"));
        QCOMPARE(f.services.panels[2].startFolder, QString::fromStdString(home / "Library/Preferences"));
    }

    void keyboardAloneReachesAndPressesSlotButtons()
    {
        WindowFixture f;
        controller& c = f.start();
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.services.alertAnswers = {tolva::kAlertOther, tolva::kAlertOther};
        c.tab->setCurrentIndex(0);
        c.btnsave[0]->setFocus();
        QTest::keyClick(c.btnsave[0], Qt::Key_Return);
        QTRY_COMPARE(f.services.alerts.size(), size_t(1));
        QTest::keyClick(c.btnsave[0], Qt::Key_Space);
        QTRY_COMPARE(f.services.alerts.size(), size_t(2));
        // Tab moves from a slot button to its name field, then to the next slot.
        QVERIFY(c.btnsave[0]->focusPolicy() & Qt::TabFocus);
        QCOMPARE(c.btnsave[0]->nextInFocusChain(), static_cast<QWidget*>(c.txtsave[0]));
        QCOMPARE(c.txtsave[0]->nextInFocusChain(), static_cast<QWidget*>(c.btnsave[1]));
        QCOMPARE(c.btnsave[0]->accessibleName(), QStringLiteral("Save slot 1"));
        QCOMPARE(c.btn[11]->accessibleName(), QStringLiteral("Configure slot 12"));
        QCOMPARE(c.txtrestore[4]->accessibleName(), QStringLiteral("Name of slot 5"));
        QCOMPARE(c.elencoFiles->accessibleName(), QStringLiteral("Settings files and folders"));
    }

    void longWorkShowsAModalProgressDialog()
    {
        tolva::QtWindowServices services;
        QString seen;
        QTimer probe;
        probe.setInterval(100);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
                seen = dialog->labelText();
        });
        probe.start();
        services.runWithProgress(QStringLiteral("Saving preferences…"), [](const tolva::ProgressCallback& progress) {
            for (std::size_t i = 1; i <= 3; ++i) {
                progress(i, 3, "/items/" + std::to_string(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(350));
            }
        });
        QVERIFY2(seen.contains(QStringLiteral("of 3")), qPrintable(seen));
        QVERIFY(seen.contains(QStringLiteral("/items/")));
    }

    void inputDuringLongWorkIsDiscarded_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("mouse click on a slot button") << QStringLiteral("click");
        QTest::newRow("Space on a focused slot button") << QStringLiteral("space");
        QTest::newRow("closing the window") << QStringLiteral("close");
    }
    void inputDuringLongWorkIsDiscarded()
    {
        QFETCH(QString, input);
        WindowFixture f;
        controller& c = f.start();
        c.tab->setCurrentIndex(0);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        c.btnsave[0]->setFocus();
        f.services.alertAnswers = {tolva::kAlertOther, tolva::kAlertOther};  // a command that ran only asks
        QAbstractButton* button = c.btnsave[0];
        const auto give = [&] {
            if (input == QLatin1String("click")) {
                const QPointF at = QRectF(button->rect()).center();
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                         : Qt::NoButton,
                                                                        Qt::NoModifier));
            } else if (input == QLatin1String("space")) {
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
            } else {
                f.window.windowHandle()->close();  // as the window manager asks
            }
        };

        // Given both before the progress dialog shows and while it shows.
        tolva::QtWindowServices services;
        services.setParentWindow(&f.window);
        QTimer::singleShot(50, give);
        QTimer::singleShot(600, give);
        services.runWithProgress(QStringLiteral("Saving preferences…"), [](const tolva::ProgressCallback& progress) {
            progress(1, 1, "/items/1");
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        });
        QTest::qWait(200);  // whatever was only held back arrives now
        QVERIFY(f.services.alerts.empty());
        QVERIFY(f.window.isVisible());

        // Once the work is done the window takes input again.
        give();
        if (input == QLatin1String("close"))
            QTRY_VERIFY(!f.window.isVisible());
        else
            QTRY_COMPARE(f.services.alerts.size(), size_t(1));
    }

    void completionReportCanBeReadAndCopied()
    {
        tolva::QtWindowServices services;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<tolva::ReportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->detailsText(), QStringLiteral("/a: not there\n/b: failed (No space left on device)"));
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Copy"))
                    button->click();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        services.showReport(QStringLiteral("Information"), QStringLiteral("1 of 3 items saved."),
                            QStringLiteral("/a: not there\n/b: failed (No space left on device)"));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("No space left on device")));
    }

    void realDialogsAnswerAsTheAlertPanelAndOpenPanelDo()
    {
        tolva::QtWindowServices services;
        // The default button answers 1, "Exit" (the escape button) -1.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Are you sure to SAVE new preferences for 100% ?"));
            box->defaultButton()->click();
        });
        QCOMPARE(services.runAlertPanel(QStringLiteral("Are you sure to SAVE new preferences for 100% ?"),
                                        QStringLiteral("m"), QStringLiteral("SAVE"), std::nullopt,
                                        QStringLiteral("Exit")),
                 tolva::kAlertDefault);
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(services.runAlertPanel(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("SAVE"),
                                        std::nullopt, QStringLiteral("Exit")),
                 tolva::kAlertOther);

        // The add panel takes files and folders together.
        tolva::test::TempDir dir;
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / "folder")));
        tolva::test::writeFile(dir / "file.plist", "x");
        tolva::OpenPanelRequest request{QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"),
                                        QString::fromStdString(dir.path()), true, true};
        QTimer::singleShot(100, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("folder"));  // a typed folder, then the accept button
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
            buttons->button(QDialogButtonBox::Open)->click();
        });
        const auto chosen = services.runOpenPanel(request);
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, QStringList{QString::fromStdString(dir / "folder")});
    }

    // The add panel chooses what its views have selected, folders included,
    // unless the user typed a name.
    void addPanelTakesEverySelectedItem_data()
    {
        QTest::addColumn<QList<QStringList>>("selections");  // one after the other
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("a file and a folder together")
            << QList<QStringList>{{"file.plist", "folder"}} << QString() << QStringList{"file.plist", "folder"};
        QTest::newRow("a folder alone after a file")
            << QList<QStringList>{{"file.plist"}, {"folder"}} << QString() << QStringList{"folder"};
        QTest::newRow("two folders after a file")
            << QList<QStringList>{{"file.plist"}, {"folder", "other"}} << QString() << QStringList{"folder", "other"};
        QTest::newRow("a file alone") << QList<QStringList>{{"file.plist"}} << QString() << QStringList{"file.plist"};
        QTest::newRow("a folder typed over a selected file")
            << QList<QStringList>{{"file.plist"}} << QStringLiteral("other") << QStringList{"other"};
    }
    void addPanelTakesEverySelectedItem()
    {
        QFETCH(QList<QStringList>, selections);
        QFETCH(QString, typed);
        QFETCH(QStringList, chosen);
        tolva::test::TempDir dir;
        for (const char* folder : {"folder", "other"})
            QVERIFY(QDir().mkpath(QString::fromStdString(dir / folder)));
        tolva::test::writeFile(dir / "file.plist", "x");
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = shownPanel();
            const auto drive = [&] {
                QVERIFY(dialog);
                for (const QStringList& names : selections)
                    selectInPanel(dialog, names);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                if (selections.back().contains(QStringLiteral("file.plist")))
                    QCOMPARE(name->text(), QStringLiteral("file.plist"));  // the panel leaves folders out of it
                if (!typed.isEmpty()) {
                    name->setFocus();
                    name->selectAll();
                    QTest::keyClicks(name, typed);
                }
                pressOpen(dialog);
            };
            drive();
            if (auto* left = QApplication::activeModalWidget())
                left->close();
        });
        tolva::QtWindowServices services;
        const auto result = services.runOpenPanel(
            {QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"), QString::fromStdString(dir.path()), true, true});
        QStringList expected;
        for (const QString& name : chosen)
            expected << QString::fromStdString(dir / name.toStdString());
        QCOMPARE(result.value_or(QStringList{"(cancelled)"}), expected);
    }

    // The application panel chooses an application bundle as one item and
    // enters other folders.
    void applicationPanelChoosesABundle_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("entered");
        QTest::newRow("an application bundle") << QStringLiteral("Editor.app") << false;
        QTest::newRow("a desktop entry") << QStringLiteral("editor.desktop") << false;
        QTest::newRow("another folder") << QStringLiteral("Tools") << true;
    }
    void applicationPanelChoosesABundle()
    {
        QFETCH(QString, selected);
        QFETCH(bool, entered);
        tolva::test::TempDir dir;
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / "Editor.app/Contents")));
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / "Tools")));
        tolva::test::writeFile(dir / "Tools/inside.desktop", "[Desktop Entry]\n");
        tolva::test::writeFile(dir / "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
        QString shownAfterwards;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = shownPanel();
            const auto drive = [&] {
                QVERIFY(dialog);
                selectInPanel(dialog, {selected});
                pressOpen(dialog);
            };
            drive();
            if (dialog && dialog->isVisible())
                shownAfterwards = dialog->directory().absolutePath();
            if (auto* left = QApplication::activeModalWidget())
                left->close();
        });
        tolva::QtWindowServices services;
        const auto result = services.runOpenPanel({QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"),
                                                   QString::fromStdString(dir.path()), false, false});
        if (entered) {
            QVERIFY(!result);
            QCOMPARE(shownAfterwards, QString::fromStdString(dir / selected.toStdString()));
        } else {
            QVERIFY2(shownAfterwards.isEmpty(), qPrintable(shownAfterwards));
            QCOMPARE(result.value_or(QStringList()), QStringList{QString::fromStdString(dir / selected.toStdString())});
        }
    }
};

QTEST_MAIN(WindowBehaviour)
#include "window_test.moc"
