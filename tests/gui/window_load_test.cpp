// The main window builds every slot of every tab, the drawer and the menu,
// each widget found by its name.
#include <QAction>
#include <QtTest>

#include "support/window_fixture.h"

using namespace tolva::test;

// Checks the window as built: each widget looked up by name exists with its English default text,
// and a start with twelve valid keys shows the stored names without an alert.
class WindowLoad : public QObject {
    Q_OBJECT

private slots:
    void everyWidgetIsThereByName()
    {
        WindowFixture f;
        // Every accessor must return a widget before the loops dereference them, so a renamed
        // object fails here instead of crashing later.
        QVERIFY(f.tabs() && f.listBox() && f.drawer() && f.list() && f.addButton() && f.removeButton());
        QCOMPARE(f.listBox()->title(), QStringLiteral("Select Preferences files and folders for ..."));
        const QStringList titles = {QStringLiteral("Save"), QStringLiteral("Restore"), QStringLiteral("Delete"),
                                    QStringLiteral("Configure")};
        for (int t = 0; t < 4; ++t) {
            // The int is cast to Tab, so the enum must run 0 to 3 in the order of the titles list:
            // Save, Restore, Delete, Configure.
            const Tab tab = static_cast<Tab>(t);
            // Read as always; the first letter underlined, Alt with it the tab's key.
            QCOMPARE(f.tabs()->tabText(t), QLatin1Char('&') + titles[t]);
            for (int slot = 1; slot <= tolva::kSlotCount; ++slot) {
                QToolButton* button = f.button(tab, slot);
                QLineEdit* field = f.nameField(tab, slot);
                QVERIFY(button && field);
                QCOMPARE(button->text(), QString::number(slot));
                QVERIFY(button->icon().isNull());
                QCOMPARE(field->text(), QStringLiteral("Unassigned"));
                // Only the Configure tab's name fields take typing; on the other three tabs the
                // fields are read-only.
                QCOMPARE(field->isReadOnly(), tab != ConfigureTab);
                // Shown in an empty Configure field: the slot's index.
                QCOMPARE(field->placeholderText(), tab == ConfigureTab ? QString::number(slot - 1) : QString());
                // Each button must sit inside its own tab's page, not just anywhere in the window.
                QVERIFY(f.tabs()->widget(t)->isAncestorOf(button));
            }
        }
        // The drawer is the program's to open and close, not the user's.
        QCOMPARE(f.drawer()->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(f.window->dockWidgetArea(f.drawer()), Qt::LeftDockWidgetArea);
        QCOMPARE(f.drawer()->windowTitle(), QStringLiteral("Settings files and folders"));
        // Menu actions are found by object name, so renaming one makes this lookup return null.
        auto* reset = f.window->findChild<QAction*>(QStringLiteral("actionResetAllButtons"));
        auto* quit = f.window->findChild<QAction*>(QStringLiteral("actionQuit"));
        QVERIFY(reset && quit);
        // The ellipsis is the single character "…", not three dots.
        QCOMPARE(reset->text(), QStringLiteral("Reset &All Buttons…"));
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    }

    void startUpWithTwelveKeysShowsNamesOnEveryTab()
    {
        WindowFixture f;
        // Only slot 3 is assigned; its key sits at index 2 and carries the slot's own number as
        // its "03-" prefix.
        tolva::StringList keys(12, "Unassigned");
        keys[2] = "03-/Applications/Safari.app";
        tolva::StringList names;
        for (int i = 1; i <= 12; ++i)
            names.push_back("Name " + std::to_string(i));
        f.seed(keys, names);
        f.start();
        // A full, valid set of twelve keys loads without any alert and is held exactly as seeded.
        QVERIFY(f.dialogs.alerts.empty());
        QCOMPARE(f.held().slotKeys, keys);
        QCOMPARE(f.nameField(ConfigureTab, 3)->text(), QStringLiteral("Name 3"));
        QCOMPARE(f.nameField(SaveTab, 3)->text(), QStringLiteral("Name 3"));
        QCOMPARE(f.nameField(DeleteTab, 12)->text(), QStringLiteral("Name 12"));
        // Loading the keys makes no slot current.
        QVERIFY(!f.held().currentKey.has_value());
    }
};

QTEST_MAIN(WindowLoad)
#include "window_load_test.moc"
