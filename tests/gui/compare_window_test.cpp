// Compare with Backup: the slot buttons' context menus open it, it lists a
// real tree's differences since the save with the diff of a changed text
// file, and it restores one entry alone, then lists what is left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

#include "core/backup/history/history.h"
#include "core/base/log.h"
#include "core/platform/platform.h"
#include "gui/compare_window.h"
#include "gui/date_text.h"
#include "gui/diff_highlighter.h"
#include "support/running_program.h"
#include "support/scoped_variable.h"
#include "support/window_fixture.h"

using tolva::ChangeKind;
using tolva::CompareWindow;
using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

const std::string kSafari = "03-/Applications/Safari.app";

// The window's rows as "change | what changed | path".
QStringList rowsOf(CompareWindow* window)
{
    QStringList rows;
    auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        rows << row->text(0) + u" | "_s + row->text(1) + u" | "_s + row->text(2);
    }
    return rows;
}

// Waits until the window shows a finished comparison and any diff asked for.
bool settled(CompareWindow* window)
{
    auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
    return QTest::qWaitFor([&] { return !window->busy() && list->isEnabled(); }, 20000);
}

QTreeWidgetItem* rowOf(CompareWindow* window, const std::string& path)
{
    auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
    const QList<QTreeWidgetItem*> found = list->findItems(QString::fromStdString(path), Qt::MatchExactly, 2);
    return found.value(0);
}

// Opens the button's context menu as the Menu key does and answers its items
// with whether each is enabled.
QList<std::pair<QString, bool>> contextMenuOf(QToolButton* button)
{
    QList<std::pair<QString, bool>> items;
    QTimer::singleShot(0, [&items] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                items.append({action->text(), action->isEnabled()});
            menu->close();
        }
    });
    const QPoint center = button->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, center, button->mapToGlobal(center));
    QCoreApplication::sendEvent(button, &event);
    return items;
}

// Slot 3 lists a folder of settings; a save is made, then the folder changes.
struct ChangedTree {
    std::string folder;
    explicit ChangedTree(WindowFixture& f) : folder(f.dir / "live/safari")
    {
        QDir().mkpath(QString::fromStdString(folder + "/kind"));
        writeFile(folder + "/a.txt", "one\ntwo\n");
        writeFile(folder + "/b.txt", "b\n");
        writeFile(folder + "/gone.txt", "gone\n");
        writeFile(folder + "/kind/inner", "inner\n");
        QVERIFY(::symlink("a.txt", (folder + "/link").c_str()) == 0);
        f.seedSlot(kSafari, {folder});
        f.start();
        f.click(SaveTab, 3);
        f.dialogs.alerts.clear();

        writeFile(folder + "/a.txt", "one\n2\n");
        QVERIFY(::chmod((folder + "/b.txt").c_str(), 0600) == 0);
        QVERIFY(::unlink((folder + "/gone.txt").c_str()) == 0);
        writeFile(folder + "/new.txt", "new\n");
        QVERIFY(::unlink((folder + "/link").c_str()) == 0);
        writeFile(folder + "/link", "a file now\n");
        QVERIFY(::unlink((folder + "/kind/inner").c_str()) == 0);
        QVERIFY(::rmdir((folder + "/kind").c_str()) == 0);
        writeFile(folder + "/kind", "was a folder\n");
    }
};

CompareWindow* openFromMenu(WindowFixture& f, Tab tab, int slot)
{
    const QString name = u"actionCompareWithBackup%1%2"_s.arg(slot, 2, 10, QLatin1Char('0'))
                             .arg(QLatin1String(tab == SaveTab      ? "save"
                                                : tab == RestoreTab ? "restore"
                                                                    : "delete"));
    auto* action = f.button(tab, slot)->findChild<QAction*>(name);
    if (!action)
        return nullptr;
    action->trigger();
    QCoreApplication::processEvents();
    return f.window->findChild<CompareWindow*>();
}

}  // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolva::installLogFormat(u"compare_window_test"_s); }

    // Each command tab's buttons offer the comparison from their context
    // menu, held there only; an unassigned slot's item is off.
    void contextMenusOfferTheComparison()
    {
        WindowFixture f;
        writeFile(f.dir / "prefs", "v1");
        f.seedSlot(kSafari, {f.dir / "prefs"});
        f.start();
        const QString compare = u"Compare with Backup…"_s;
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab}) {
            f.tabs()->setCurrentIndex(tab);
            QToolButton* button = f.button(tab, 3);
            QCOMPARE(button->contextMenuPolicy(), Qt::CustomContextMenu);
            QVERIFY(button->actions().isEmpty());
            const QList<std::pair<QString, bool>> expected =
                tab == RestoreTab
                    ? QList<std::pair<QString, bool>>{{u"Restore an Earlier Save…"_s, true}, {compare, true}}
                    : QList<std::pair<QString, bool>>{{compare, true}};
            QCOMPARE(contextMenuOf(button), expected);
            const QList<std::pair<QString, bool>> unassigned = contextMenuOf(f.button(tab, 5));
            QVERIFY(!unassigned.isEmpty());
            QCOMPARE(unassigned.back(), std::make_pair(compare, false));
        }
        // The Configure tab's offer it too, and the clearing of the slot.
        QCOMPARE(contextMenuOf(f.button(ConfigureTab, 3)),
                 (QList<std::pair<QString, bool>>{{compare, true}, {QString(), true}, {u"Clear Slot"_s, true}}));
        QCOMPARE(contextMenuOf(f.button(ConfigureTab, 5)),
                 (QList<std::pair<QString, bool>>{{compare, false}, {QString(), true}, {u"Clear Slot"_s, false}}));

        CompareWindow* window = openFromMenu(f, DeleteTab, 3);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Compare with Backup"_s);
        QVERIFY(window->isVisible());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(settled(window));
        QCOMPARE(window->findChild<QLabel*>(u"compareEmpty"_s)->text(), u"This slot has never been saved."_s);
        QCOMPARE(window->findChild<QLabel*>(u"compareHeading"_s)->text(), u"Safari"_s);
        window->close();
    }

    // A real tree: every kind of difference is listed with what changed,
    // and a changed text file's unified diff shows below.
    void listsTheDifferencesOfARealTree()
    {
        WindowFixture f;
        ChangedTree tree(f);
        CompareWindow* window = openFromMenu(f, SaveTab, 3);
        QVERIFY(window);
        QVERIFY(settled(window));
        const std::string& d = tree.folder;
        const QStringList rows = rowsOf(window);
        auto rowFor = [&](const std::string& path) {
            for (const QString& row : rows)
                if (row.endsWith(u" | "_s + QString::fromStdString(path)))
                    return row;
            return QString();
        };
        QCOMPARE(rows.size(), 6);
        QVERIFY2(rowFor(d + "/a.txt").startsWith(u"Changed | size 8 bytes → 6 bytes"_s),
                 qPrintable(rowFor(d + "/a.txt")));
        QVERIFY2(rowFor(d + "/b.txt").startsWith(u"Changed | mode 644 → 600"_s), qPrintable(rowFor(d + "/b.txt")));
        QVERIFY2(rowFor(d + "/gone.txt").startsWith(u"Removed | file, "_s), qPrintable(rowFor(d + "/gone.txt")));
        QVERIFY2(rowFor(d + "/new.txt").startsWith(u"Added | file, "_s), qPrintable(rowFor(d + "/new.txt")));
        QVERIFY2(rowFor(d + "/link").startsWith(u"Changed | link → file"_s), qPrintable(rowFor(d + "/link")));
        QVERIFY2(rowFor(d + "/kind").startsWith(u"Changed | folder → file"_s), qPrintable(rowFor(d + "/kind")));

        // Return on a changed text file shows its diff and moves there.
        auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
        auto* diff = window->findChild<QPlainTextEdit*>(u"unifiedDiff"_s);
        // The list holds the focus once the comparison is in, so arrows work at once.
        QCOMPARE(window->focusWidget(), list);
        window->activateWindow();
        list->setFocus();
        list->setCurrentItem(rowOf(window, d + "/a.txt"));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(settled(window));
        const QString expected = QString::fromStdString("--- " + d + "/a.txt (saved)\n+++ " + d
                                                        + "/a.txt (now)\n@@ -1,2 +1,2 @@\n one\n-two\n+2\n");
        QCOMPARE(diff->toPlainText(), expected);
        QVERIFY(diff->isReadOnly());
        QCOMPARE(diff->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));

        // An added entry has nothing to restore; a removed one has.
        auto* restore = window->findChild<QPushButton*>(u"restoreThisItem"_s);
        list->setCurrentItem(rowOf(window, d + "/new.txt"));
        QVERIFY(!restore->isEnabled());
        list->setCurrentItem(rowOf(window, d + "/gone.txt"));
        QVERIFY(restore->isEnabled());
        QCOMPARE(restore->text(), u"&Restore This Item"_s);
        QVERIFY(!list->accessibleName().isEmpty() && !diff->accessibleName().isEmpty()
                && !restore->accessibleName().isEmpty());

        // A change that kept the size and time is found once contents are checked too.
        writeFile(d + "/a.txt", "one\nTWO\n");
        const std::string copy = f.store->installFolder() + "/SavedPrefs/03-Safari" + d + "/a.txt";
        struct stat saved {};
        QVERIFY(::stat(copy.c_str(), &saved) == 0);
        const tolva::platform::FileStat facts = tolva::platform::fileStatOf(saved);
        const timespec times[2] = {facts.accessed, facts.modified};
        QVERIFY(::utimensat(AT_FDCWD, (d + "/a.txt").c_str(), times, 0) == 0);
        window->refresh();
        QVERIFY(settled(window));
        QVERIFY(!rowOf(window, d + "/a.txt"));
        window->findChild<QCheckBox*>(u"checkContents"_s)->setChecked(true);
        QVERIFY(settled(window));
        QVERIFY(rowOf(window, d + "/a.txt"));
        QCOMPARE(rowOf(window, d + "/a.txt")->text(1), u"content"_s);
    }

    // A diff still being worked out when another row is chosen never shows
    // under that row.
    void aLateDiffNeverShowsUnderAnotherRow()
    {
        WindowFixture f;
        ChangedTree tree(f);
        const std::string slowDiff = f.dir / "bin/diff";
        QDir().mkpath(QString::fromStdString(f.dir / "bin"));
        writeFile(slowDiff, "#!/bin/sh\n/bin/sleep 0.5\necho late diff\nexit 1\n");  // PATH holds only bin
        QVERIFY(::chmod(slowDiff.c_str(), 0755) == 0);
        const ScopedVariable path("PATH", f.dir / "bin");
        CompareWindow* window = openFromMenu(f, SaveTab, 3);
        QVERIFY(window);
        QVERIFY(settled(window));
        auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
        auto* diff = window->findChild<QPlainTextEdit*>(u"unifiedDiff"_s);
        list->setCurrentItem(rowOf(window, tree.folder + "/new.txt"));
        QVERIFY(settled(window));
        list->setCurrentItem(rowOf(window, tree.folder + "/a.txt"));  // its diff takes half a second
        list->setCurrentItem(rowOf(window, tree.folder + "/new.txt"));
        QVERIFY(settled(window));
        QVERIFY2(diff->toPlainText().startsWith(u"Added since the save"_s), qPrintable(diff->toPlainText()));
        window->close();
    }

    // Restoring one file from the window: only it comes back, the list is
    // compared again, and Edit › Undo takes it back.
    void restoresOneEntryAndListsWhatIsLeft()
    {
        WindowFixture f;
        ChangedTree tree(f);
        const std::string& d = tree.folder;
        // The Restore tab looked at again works out the slot's status.
        auto* status = f.find<QLabel>(slotWidgetName("status", RestoreTab, 3));
        auto changedSince = [status] {
            const QString line = status->text().section(QLatin1Char('\n'), 1);
            return line.endsWith(u" changed since"_s) ? line.section(QLatin1Char(' '), 0, 0).toInt() : -1;
        };
        f.tabs()->setCurrentIndex(SaveTab);
        f.tabs()->setCurrentIndex(RestoreTab);
        QTRY_VERIFY(changedSince() > 1);
        const int filesBefore = changedSince();
        CompareWindow* window = openFromMenu(f, RestoreTab, 3);
        QVERIFY(window && settled(window));
        const qsizetype before = rowsOf(window).size();
        auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
        list->setCurrentItem(rowOf(window, d + "/link"));
        window->findChild<QPushButton*>(u"restoreThisItem"_s)->click();
        QVERIFY(settled(window));

        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QVERIFY2(f.dialogs.alerts[0].title.startsWith(u"Are you sure to RESTORE link from the save of "_s),
                 qPrintable(f.dialogs.alerts[0].title));
        QCOMPARE(f.dialogs.alerts[1].title, u"Information"_s);
        QCOMPARE(f.dialogs.alerts[1].message, u"Preferences restored."_s);
        char target[16] = {};
        QCOMPARE(::readlink((d + "/link").c_str(), target, sizeof target - 1), ssize_t(5));
        QCOMPARE(QByteArray(target), QByteArray("a.txt"));
        QCOMPARE(readFile(d + "/a.txt"), std::string("one\n2\n"));
        QVERIFY(!rowOf(window, d + "/link"));
        QCOMPARE(rowsOf(window).size(), before - 1);
        QCOMPARE(f.action("actionUndo")->text(), u"&Undo Restore of link"_s);
        // The slot's status is worked out again: one file fewer differs.
        QTRY_COMPARE(changedSince(), filesBefore - 1);

        // The removed file comes back the same way; Exit leaves it gone.
        list->setCurrentItem(rowOf(window, d + "/gone.txt"));
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        window->findChild<QPushButton*>(u"restoreThisItem"_s)->click();
        QVERIFY(settled(window));
        QVERIFY(!QFile::exists(QString::fromStdString(d + "/gone.txt")));
        window->findChild<QPushButton*>(u"restoreThisItem"_s)->click();
        QVERIFY(settled(window));
        QCOMPARE(readFile(d + "/gone.txt"), std::string("gone\n"));
        QCOMPARE(rowsOf(window).size(), before - 2);
    }

    // Restore This Item asks first when the application runs, as every
    // restore does; its questions and reports belong to the Compare window,
    // and the window's own dialogs go back to the main window after.
    void restoreOfOneItemMindsTheRunningApplicationAndItsWindow()
    {
        WindowFixture f;
        const auto [program, entry] = desktopApplication(f.dir.path(), "GuardPad", "Guard Pad");
        const std::string file = f.dir / "prefs.txt";
        writeFile(file, "one\ntwo\n");
        f.seedSlot("06-" + entry, {file});
        f.start();
        f.dialogs.setParentWindow(f.window.get());
        f.click(SaveTab, 6);
        writeFile(file, "one\n2\n");
        f.store->makeCurrent(6);
        f.action("actionCompareWithBackup")->trigger();  // from the menu bar too
        QCoreApplication::processEvents();
        auto* window = f.window->findChild<CompareWindow*>();
        QVERIFY(window && settled(window));
        // The save is dated as everywhere in the window.
        const QString saved = tolva::shownDate(
            QDateTime::fromMSecsSinceEpoch(tolva::saveTimeOf(f.dir / "SavedPrefs/06-GuardPad"), Qt::UTC));
        QVERIFY2(window->findChild<QLabel*>(u"compareHeading"_s)->text().endsWith(u"the save of "_s + saved),
                 qPrintable(window->findChild<QLabel*>(u"compareHeading"_s)->text()));
        auto* list = window->findChild<QTreeWidget*>(u"differences"_s);
        list->setCurrentItem(rowOf(window, file));
        QVERIFY(settled(window));

        // The diff's added and removed lines are coloured.
        auto* diff = window->findChild<QPlainTextEdit*>(u"unifiedDiff"_s);
        QTRY_VERIFY(diff->toPlainText().contains(u"+2"_s));
        const auto backgroundOf = [diff](const QString& line) {
            for (QTextBlock block = diff->document()->begin(); block.isValid(); block = block.next())
                if (block.text() == line && !block.layout()->formats().isEmpty())
                    return block.layout()->formats().front().format.background().color();
            return QColor();
        };
        QCOMPARE(backgroundOf(u"+2"_s), tolva::DiffHighlighter::addedBackground());
        QCOMPARE(backgroundOf(u"-two"_s), tolva::DiffHighlighter::removedBackground());

        RunningProgram application(program);
        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Cancel};
        window->findChild<QPushButton*>(u"restoreThisItem"_s)->click();
        QVERIFY(settled(window));
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QVERIFY2(f.dialogs.alerts[0].title.contains(u"running"_s), qPrintable(f.dialogs.alerts[0].title));
        QCOMPARE(readFile(file), std::string("one\n2\n"));

        f.dialogs.alerts.clear();
        f.dialogs.alertParents.clear();
        window->findChild<QPushButton*>(u"restoreThisItem"_s)->click();  // Continue, RESTORE
        QVERIFY(settled(window));
        QCOMPARE(readFile(file), std::string("one\ntwo\n"));
        QCOMPARE(f.dialogs.alerts.size(), size_t(3));
        for (QWidget* parent : f.dialogs.alertParents)
            QCOMPARE(parent, static_cast<QWidget*>(window));
        QCOMPARE(f.dialogs.parentWindow(), static_cast<QWidget*>(f.window.get()));
        window->close();
    }

    // The window alone on a hand-made comparison: its empty states.
    void emptyStatesNameTheSave()
    {
        ScriptedDialogs dialogs;
        tolva::Comparison none;
        none.saved = true;
        none.saveTime = QDateTime(QDate(2026, 3, 4), QTime(10, 30)).toMSecsSinceEpoch();
        CompareWindow window({"/nowhere", kSafari, {"/nowhere/x"}, "/nowhere"}, dialogs, nullptr,
                             [none](const tolva::SlotContext&, tolva::CompareDepth, const std::atomic_bool*) {
                                 return none;
                             });
        QVERIFY(settled(&window));
        const QString date = QLocale().toString(QDate(2026, 3, 4), QLocale::LongFormat);
        QVERIFY2(window.findChild<QLabel*>(u"compareEmpty"_s)
                     ->text()
                     .startsWith(u"No differences since the save of "_s + date),
                 qPrintable(window.findChild<QLabel*>(u"compareEmpty"_s)->text()));
        QVERIFY(!window.findChild<QPushButton*>(u"restoreThisItem"_s)->isEnabled());
    }
};

QTEST_MAIN(CompareWindowTest)
#include "compare_window_test.moc"
