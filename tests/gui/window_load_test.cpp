// The main interface file loads, and every outlet is found by its name.
#include <QAbstractButton>
#include <QDockWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "core/backup/bundle.h"
#include "gui/controller.h"
#include "support/scripted_services.h"
#include "support/temp_dir.h"
#include "ui_main_window.h"

class WindowLoad : public QObject {
    Q_OBJECT

private slots:
    void outletsAreConnectedByName()
    {
        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        tolva::test::ScriptedServices services;
        controller owner(services);
        owner.connectOutlets(&window);

        QVERIFY(owner.tab);
        QVERIFY(owner.selectedApp);
        QVERIFY(owner.drawerFF);
        QVERIFY(owner.elencoFiles);
        QCOMPARE(owner.selectedApp->title(), QStringLiteral("Select Preferences files and folders for ..."));
        const std::array<const SlotButtons*, 4> buttons = {&owner.btnsave, &owner.btnrestore, &owner.btndelete, &owner.btn};
        const std::array<const SlotFields*, 4> fields = {&owner.txtsave, &owner.txtrestore, &owner.txtdelete, &owner.txt};
        for (int t = 0; t < 4; ++t) {
            // Each tab's identifier reads as its number, wherever the tab sits.
            owner.tab->setCurrentIndex(t);
            QCOMPARE(owner.tabIdentifier(), t + 1);
            for (int i = 0; i < tolva::kSlotCount; ++i) {
                QAbstractButton* button = (*buttons[t])[i];
                QLineEdit* field = (*fields[t])[i];
                QVERIFY(button && field);
                QCOMPARE(button->property("tag").toInt(), i + 1);
                QVERIFY(button->icon().isNull());
                QCOMPARE(field->text(), QStringLiteral("Unassigned"));
                QCOMPARE(field->isReadOnly(), t != 3);
                QCOMPARE(button->parentWidget()->parentWidget(), owner.tab->widget(t));
            }
        }
        for (int i = 0; i < tolva::kSlotCount; ++i)
            QCOMPARE(owner.txt[i]->placeholderText(), QString::number(i));
        // The drawer is the program's to open and close, not the user's.
        QCOMPARE(owner.drawerFF->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(window.dockWidgetArea(owner.drawerFF), Qt::LeftDockWidgetArea);
    }

    void startUpWithTwelveKeysShowsNamesOnEveryTab()
    {
        tolva::test::TempDir dir;
        tolva::overrideBundlePath(dir / "Tolva.app");
        tolva::StoreData seed;
        seed.slotFile = dir / "Tolvane.plist";
        seed.preferenceListFile = dir / "TolvaneFiles.plist";
        seed.slotNameFile = dir / "TolvaneBtnNames.plist";
        seed.slotKeys.assign(12, "Unassigned");
        seed.slotKeys[2] = "03-/Applications/Safari.app";
        for (int i = 1; i <= 12; ++i)
            seed.slotNames.push_back("Name " + std::to_string(i));
        QVERIFY(tolva::writeStore(seed).empty());

        QMainWindow window;
        Ui::MainWindow ui;
        ui.setupUi(&window);
        tolva::test::ScriptedServices services;
        controller owner(services);
        owner.connectOutlets(&window);
        owner.awakeFromNib();
        QVERIFY(services.alerts.empty());
        QCOMPARE(owner.slotKeys, seed.slotKeys);
        QCOMPARE(owner.txt[2]->text(), QStringLiteral("Name 3"));
        QCOMPARE(owner.txtsave[2]->text(), QStringLiteral("Name 3"));
        QCOMPARE(owner.txtdelete[11]->text(), QStringLiteral("Name 12"));
        QVERIFY(!owner.currentKey.has_value());
        tolva::overrideBundlePath("");
    }
};

QTEST_MAIN(WindowLoad)
#include "window_load_test.moc"
