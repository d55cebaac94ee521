// Undo, earlier saves, verification and the number of saves kept, driven
// through the window's menus on real temporary trees.
#include <QAccessible>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

#include "core/backup/history/history.h"
#include "core/base/log.h"
#include "support/running_program.h"
#include "support/window_fixture.h"

using tolva::StringList;
using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

const std::string kSafari = "03-/Applications/Safari.app";

// The accessible names of a menu's items, as a screen reader reads them.
QStringList accessibleItems(QMenu* menu)
{
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; face && i < face->childCount(); ++i)
        names << face->child(i)->text(QAccessible::Name);
    return names;
}

// Slot 3 with one settings file, saved once as "v1" and, when asked, again
// as "v2"; the live file then holds `live`.
struct SavedSlot {
    std::string file;
    SavedSlot(WindowFixture& f, const std::vector<std::string>& saves, const std::string& live)
        : file(f.dir / "live/safari/prefs.plist")
    {
        QDir().mkpath(QString::fromStdString(f.dir / "live/safari"));
        writeFile(file, "none");
        f.seedSlot(kSafari, {file});
        f.start();
        for (const std::string& content : saves) {
            writeFile(file, content);
            f.click(SaveTab, 3);
        }
        writeFile(file, live);
        f.dialogs.alerts.clear();
        f.dialogs.reports.clear();
    }
};

}  // namespace

class History : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolva::installLogFormat(u"history_test"_s); }

    void menusHoldTheNewItemsWithShortcutsAndNames()
    {
        WindowFixture f;
        f.start();
        QAction* undo = f.action("actionUndo");
        QVERIFY(undo);
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        auto* edit = f.find<QMenu>(u"menuEdit"_s);
        auto* tolvaMenu = f.find<QMenu>(u"menuTolva"_s);
        QVERIFY(edit && tolvaMenu);
        // Tolva, File, Edit, then Help last, as desktops place it.
        QCOMPARE(f.window->menuBar()->actions().size(), qsizetype(4));
        QCOMPARE(f.window->menuBar()->actions()[1], f.find<QMenu>(u"menuFile"_s)->menuAction());
        QCOMPARE(f.window->menuBar()->actions()[2], edit->menuAction());
        QCOMPARE(f.window->menuBar()->actions()[3], f.find<QMenu>(u"menuHelp"_s)->menuAction());
        QCOMPARE(accessibleItems(edit), QStringList({u"Undo"_s, u"Redo"_s, QString(), u"Restore an Earlier Save…"_s,
                                                     u"Compare with Backup…"_s}));
        QCOMPARE(f.action("actionRedo")->shortcuts().value(0), QKeySequence(u"Ctrl+Shift+Z"_s));
        QCOMPARE(accessibleItems(tolvaMenu), QStringList({u"Verify Backups"_s, u"Keep Earlier Saves…"_s, QString(),
                                                          u"Reset All Buttons…"_s, QString(), u"Quit"_s}));
    }

    // Undo reads "Undo" + what the latest restore or delete was, and is off
    // while there is none; taking it back puts the live item back as it was.
    void undoFollowsTheLatestEntry()
    {
        WindowFixture f;
        SavedSlot slot(f, {"v1"}, "edited");
        QAction* undo = f.action("actionUndo");
        QCOMPARE(undo->text(), u"&Undo"_s);
        QVERIFY(!undo->isEnabled());

        f.click(RestoreTab, 3);
        QCOMPARE(readFile(slot.file), std::string("v1"));
        QCOMPARE(undo->text(), u"&Undo Restore of Safari"_s);
        QVERIFY(undo->isEnabled());

        f.dialogs.alerts.clear();
        undo->trigger();
        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[0].title, u"Are you sure to UNDO Restore of Safari ?"_s);
        QCOMPARE(f.dialogs.alerts[0].confirmButton, u"UNDO"_s);
        QCOMPARE(f.dialogs.alerts[0].cancelButton, std::optional<QString>(u"Exit"_s));
        QCOMPARE(f.dialogs.alerts[1].message, u"Restore of Safari undone."_s);
        QCOMPARE(readFile(slot.file), std::string("edited"));
        // What the undo took back is redone, and says so.
        QAction* redo = f.action("actionRedo");
        QCOMPARE(undo->text(), u"&Undo"_s);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), u"Re&do Restore of Safari"_s);
        QVERIFY(redo->isEnabled());

        // Exit leaves everything as it is.
        f.dialogs.alerts.clear();
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        redo->trigger();
        QCOMPARE(f.dialogs.alerts[0].title, u"Are you sure to REDO Restore of Safari ?"_s);
        QCOMPARE(readFile(slot.file), std::string("edited"));
        QCOMPARE(redo->text(), u"Re&do Restore of Safari"_s);

        f.dialogs.alerts.clear();
        redo->trigger();
        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[0].confirmButton, u"REDO"_s);
        QCOMPARE(f.dialogs.alerts[1].message, u"Restore of Safari redone."_s);
        QCOMPARE(readFile(slot.file), std::string("v1"));
        QCOMPARE(undo->text(), u"&Undo Restore of Safari"_s);
        QVERIFY(!redo->isEnabled());
    }

    // An assignment, a rename, items added or removed: each taken back by
    // Undo and made again by Redo, in the order they were made among the
    // restores.
    void configurationChangesAreUndoneAndRedoneInTurn()
    {
        WindowFixture f;
        SavedSlot slot(f, {"v1"}, "edited");
        QAction* undo = f.action("actionUndo");
        QAction* redo = f.action("actionRedo");
        const StringList list{slot.file};

        // The same application chosen again empties the list, as ever.
        f.dialogs.choices.push_back(QStringList{u"/Applications/Safari.app"_s});
        f.click(ConfigureTab, 3);
        QCOMPARE(f.held().preferenceLists.at(kSafari), StringList{});
        QCOMPARE(undo->text(), u"&Undo Assignment of Safari to Slot 3"_s);
        undo->trigger();
        QCOMPARE(f.held().preferenceLists.at(kSafari), list);
        QCOMPARE(f.onDisk().preferenceLists.at(kSafari), list);
        QCOMPARE(redo->text(), u"Re&do Assignment of Safari to Slot 3"_s);
        redo->trigger();
        QCOMPARE(f.onDisk().preferenceLists.at(kSafari), StringList{});
        undo->trigger();
        QCOMPARE(f.onDisk().preferenceLists.at(kSafari), list);

        f.rename(3, u"Browser"_s);
        QCOMPARE(undo->text(), u"&Undo Rename of Slot 3"_s);
        QVERIFY(!redo->isEnabled());  // a new change forgets what was undone
        // A restore after the rename is taken back first.
        f.click(RestoreTab, 3);
        QCOMPARE(undo->text(), u"&Undo Restore of Safari"_s);
        f.dialogs.alerts.clear();
        undo->trigger();
        QCOMPARE(f.dialogs.alerts[0].title, u"Are you sure to UNDO Restore of Safari ?"_s);
        QCOMPARE(readFile(slot.file), std::string("edited"));
        QCOMPARE(undo->text(), u"&Undo Rename of Slot 3"_s);
        QCOMPARE(redo->text(), u"Re&do Restore of Safari"_s);
        undo->trigger();
        QCOMPARE(f.onDisk().slotNames[2], tolva::kUnassigned);
        QCOMPARE(f.nameField(ConfigureTab, 3)->text(), u"Safari"_s);

        // Removed items come back.
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.list()->selectRow(0);
        f.removeButton()->click();
        QCOMPARE(f.held().preferenceLists.at(kSafari), StringList{});
        QCOMPARE(undo->text(), u"&Undo Removal of 1 Item"_s);
        undo->trigger();
        QCOMPARE(f.onDisk().preferenceLists.at(kSafari), list);
        QVERIFY(f.dialogs.reports.empty());
    }

    // An undo and the restore of an earlier save write the application's
    // settings too: each first says when it runs.
    void runningApplicationIsToldOfBeforeUndoAndEarlierRestore()
    {
        WindowFixture f;
        const auto [program, entry] = desktopApplication(f.dir.path(), "GuardPad", "Guard Pad");
        const std::string file = f.dir / "prefs";
        writeFile(file, "v1");
        f.seedSlot("06-" + entry, {file});
        f.start();
        f.click(SaveTab, 6);
        writeFile(file, "edited");
        f.click(RestoreTab, 6);
        QCOMPARE(readFile(file), std::string("v1"));
        QCOMPARE(f.action("actionUndo")->text(), u"&Undo Restore of GuardPad"_s);

        RunningProgram application(program);
        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Cancel};
        f.action("actionUndo")->trigger();
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        // The application by its desktop entry's name, not its file's.
        QCOMPARE(f.dialogs.alerts[0].title, u"Guard Pad is running."_s);
        QCOMPARE(f.dialogs.alerts[0].message, u"Its settings may be written over when it quits."_s);
        QCOMPARE(readFile(file), std::string("v1"));
        QCOMPARE(f.action("actionUndo")->text(), u"&Undo Restore of GuardPad"_s);

        f.dialogs.alerts.clear();
        f.action("actionUndo")->trigger();  // Continue, then UNDO
        QCOMPARE(f.dialogs.alerts.size(), size_t(3));
        QCOMPARE(f.dialogs.alerts[0].confirmButton, u"Continue"_s);
        QCOMPARE(f.dialogs.alerts[1].title, u"Are you sure to UNDO Restore of GuardPad ?"_s);
        QCOMPARE(readFile(file), std::string("edited"));

        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Cancel};
        f.store->makeCurrent(6);
        f.dialogs.saveAnswers.push_back(SaveAnswer{0});
        f.action("actionRestoreEarlierSave")->trigger();
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].title, u"Guard Pad is running."_s);
        QCOMPARE(readFile(file), std::string("edited"));
    }

    void undoTextShowsAnAmpersandAsItIs()
    {
        WindowFixture f;
        const std::string key = "04-/Applications/Salt & Pepper.app";
        const std::string file = f.dir / "prefs";
        writeFile(file, "v1");
        f.seedSlot(key, {file});
        f.start();
        f.click(SaveTab, 4);
        f.click(DeleteTab, 4);
        QCOMPARE(f.action("actionUndo")->text(), u"&Undo Delete of Salt && Pepper"_s);
    }

    // Only the Restore tab's buttons offer the earlier saves, each for its slot.
    void restoreButtonsOfferEarlierSaves()
    {
        WindowFixture f;
        SavedSlot slot(f, {"v1"}, "edited");
        for (Tab tab : {SaveTab, DeleteTab, ConfigureTab})
            QVERIFY(f.button(tab, 3)->actions().isEmpty());
        QToolButton* button = f.button(RestoreTab, 3);
        QCOMPARE(button->contextMenuPolicy(), Qt::CustomContextMenu);
        // Held in the menu only: on the button it would draw a menu arrow.
        QVERIFY(button->actions().isEmpty());
        auto* offer = button->findChild<QAction*>(u"actionRestoreEarlierSave03"_s);
        QVERIFY(offer);
        QCOMPARE(offer->text(), u"Restore an Earlier Save…"_s);
        // The menu opens from the mouse, the Menu key (both a context menu
        // event) and Shift+F10; it holds the one action.
        for (const bool byShortcut : {false, true}) {
            QString shown;
            QTimer::singleShot(0, [&shown] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    shown = menu->actions().value(0)->text();
                    menu->close();
                }
            });
            if (byShortcut) {
                f.tabs()->setCurrentIndex(RestoreTab);
                f.window->activateWindow();
                button->setFocus();
                QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                const QPoint center = button->rect().center();
                QContextMenuEvent event(QContextMenuEvent::Keyboard, center, button->mapToGlobal(center));
                QCoreApplication::sendEvent(button, &event);
            }
            QVERIFY2(shown == offer->text(), byShortcut ? "by Shift+F10" : "by a context menu event");
        }
        offer->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(f.dialogs.saveChoices.size(), size_t(1));
        QCOMPARE(f.dialogs.saveChoices[0].slot, 3);
        QVERIFY(!f.dialogs.saveChoices[0].slotChoosable);
        QVERIFY(f.dialogs.alerts.empty());  // cancelled: nothing asked, nothing restored
        QCOMPARE(readFile(slot.file), std::string("edited"));
    }

    // The earlier save chosen goes back to the live item by the Restore
    // button's road: its confirmation, its completion.
    void earlierSaveRestoresItsContent()
    {
        WindowFixture f;
        SavedSlot slot(f, {"v1", "v2"}, "edited");
        f.store->makeCurrent(3);
        f.dialogs.saveAnswers.push_back(SaveAnswer{1});
        f.action("actionRestoreEarlierSave")->trigger();

        QCOMPARE(f.dialogs.saveChoices.size(), size_t(1));
        const tolva::SaveChoice& choice = f.dialogs.saveChoices[0];
        QVERIFY(choice.slotChoosable);
        QCOMPARE(choice.slot, 3);
        QCOMPARE(choice.offered.size(), size_t(1));  // the one assigned slot
        QCOMPARE(choice.offered[0].name, u"Safari"_s);
        const std::vector<tolva::SaveListing>& saves = f.dialogs.saveListings[0];
        QCOMPARE(saves.size(), size_t(2));
        QVERIFY(saves[0].path.empty());  // the latest first
        QVERIFY(!saves[1].path.empty());
        QVERIFY(saves[0].time >= saves[1].time);
        QCOMPARE(saves[1].itemCount, size_t(1));
        QCOMPARE(saves[1].bytes, std::uint64_t(2));

        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[0].title, u"Are you sure to RESTORE old preferences for Safari ?"_s);
        QCOMPARE(f.dialogs.alerts[0].confirmButton, u"RESTORE"_s);
        QCOMPARE(f.dialogs.alerts[1].message, u"Preferences restored."_s);
        QCOMPARE(readFile(slot.file), std::string("v1"));
        // The latest save is untouched by it.
        QCOMPARE(readFile(f.dir / "SavedPrefs/03-Safari" + slot.file), std::string("v2"));
    }

    void earlierSavesOfferOnlyAssignedSlots()
    {
        WindowFixture f;
        StringList keys(12, "Unassigned");
        keys[2] = kSafari;
        keys[6] = "07-/Applications/Mail.app";
        f.seed(keys, StringList(12, "Unassigned"));
        f.start();
        f.store->makeCurrent(9);  // unassigned: the first assigned slot is shown
        f.action("actionRestoreEarlierSave")->trigger();
        QCOMPARE(f.dialogs.saveChoices.size(), size_t(1));
        QCOMPARE(f.dialogs.saveChoices[0].slot, 3);
        QCOMPARE(f.dialogs.saveChoices[0].offered.size(), size_t(2));
        QCOMPARE(f.dialogs.saveChoices[0].offered[1].slot, 7);
        QVERIFY(f.dialogs.saveListings[0].empty());

        // With no slot assigned, a notice instead of the list.
        WindowFixture empty;
        empty.start();
        empty.action("actionRestoreEarlierSave")->trigger();
        QVERIFY(empty.dialogs.saveChoices.empty());
        QCOMPARE(empty.dialogs.alerts.size(), size_t(1));
        QCOMPARE(empty.dialogs.alerts[0].title, u"No slot has an application yet"_s);
    }

    void verifyTellsIntactAndDamagedSaves()
    {
        WindowFixture f;
        SavedSlot slot(f, {"v1", "v2"}, "edited");
        f.action("actionVerifyBackups")->trigger();
        QVERIFY(f.dialogs.reports.empty());
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].message, u"All 2 saves are intact."_s);

        const std::string copy = f.dir / "SavedPrefs/03-Safari" + slot.file;
        writeFile(copy, "v9");
        writeFile(f.dir / "SavedPrefs/03-Safari/stray", "x");
        f.rename(3, u"Web Browser"_s);
        f.action("actionVerifyBackups")->trigger();
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        const ShownReport& report = f.dialogs.reports[0];
        QCOMPARE(report.severity, tolva::Severity::Warning);
        QVERIFY2(report.summary.startsWith(u"1 of 2 saves is not intact."_s), qPrintable(report.summary));
        // The slot by the name the window shows, not its backup folder's.
        QVERIFY2(report.details.startsWith(u"Web Browser\n  Save of "_s), qPrintable(report.details));
        QVERIFY2(report.details.contains(u"(latest)"_s), qPrintable(report.details));
        QVERIFY2(report.details.contains(u"    Damaged: "_s + QString::fromStdString(slot.file) + u" (content"_s),
                 qPrintable(report.details));
        QVERIFY2(report.details.contains(u"    Extra: /stray"_s), qPrintable(report.details));
    }

    void verifyWithoutSaves()
    {
        WindowFixture f;
        f.start();
        f.action("actionVerifyBackups")->trigger();
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].message, u"There is no save to verify yet."_s);
    }

    void keepEarlierSavesShowsAndKeepsTheNumber()
    {
        WindowFixture f;
        f.start();
        QAction* keep = f.action("actionKeepEarlierSaves");
        f.dialogs.numbers = {3, std::nullopt};
        keep->trigger();
        QCOMPARE(f.dialogs.numberQuestions.size(), size_t(1));
        QCOMPARE(f.dialogs.numberQuestions[0].value, tolva::kDefaultHistoryLength);
        QCOMPARE(f.dialogs.numberQuestions[0].minimum, 1);
        QCOMPARE(f.dialogs.numberQuestions[0].maximum, 100);
        QCOMPARE(tolva::historyLength(f.store->installFolder()), 3);
        keep->trigger();  // cancelled: kept as it was, and shown as it is
        QCOMPARE(f.dialogs.numberQuestions[1].value, 3);
        QCOMPARE(tolva::historyLength(f.store->installFolder()), 3);
    }
};

QTEST_MAIN(History)
#include "history_test.moc"
