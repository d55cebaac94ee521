// The drawer's suggested settings locations: offered while an assigned
// slot's list is empty, nothing added without the button, exactly the ticked
// ones added, those not added yet kept until the user hides them or another
// slot becomes current.
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

#include "support/scoped_variable.h"
#include "support/window_fixture.h"

using tolva::StringList;
using namespace tolva::test;

namespace {

using tolva::test::ScopedVariable;

void makeFolder(const std::string& path)
{
    QDir().mkpath(QString::fromStdString(path));
    writeFile(path + "/settings.ini", std::string(1500, 's'));
}

// A window whose test home holds the settings of "notetaker", a cache of it,
// and an assigned slot 3 for its desktop entry with an empty list.
struct SuggestionFixture : WindowFixture {
    ScopedVariable config{"XDG_CONFIG_HOME", dir / "home/.config"};
    ScopedVariable state{"XDG_STATE_HOME", dir / "home/.local/state"};
    ScopedVariable cache{"XDG_CACHE_HOME", dir / "home/.cache"};
    std::string key;

    SuggestionFixture()
    {
        QDir().mkpath(QString::fromStdString(dir / "apps"));
        const std::string entry = dir / "apps/notetaker.desktop";
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Note Taker\nExec=notetaker %U\n");
        makeFolder(dir / "home/.config/notetaker");
        writeFile(dir / "home/.notetakerrc", "a=1\n");
        makeFolder(dir / "home/.cache/notetaker");
        key = "03-" + entry;
    }

    QWidget* suggestions() const { return find<QWidget>(QStringLiteral("suggestions")); }
    QListWidget* suggestionList() const { return find<QListWidget>(QStringLiteral("suggestionList")); }
    QAbstractButton* addSuggestions() const { return find<QAbstractButton>(QStringLiteral("addSuggestionsButton")); }
    QAbstractButton* hideSuggestions() const { return find<QAbstractButton>(QStringLiteral("hideSuggestionsButton")); }
    QString pathAt(int row) const { return suggestionList()->item(row)->data(Qt::UserRole).toString(); }
    // The rows offered now, by path.
    QStringList shownPaths() const
    {
        QStringList paths;
        for (int row = 0; row < suggestionList()->count(); ++row)
            if (!suggestionList()->isRowHidden(row))
                paths << pathAt(row);
        return paths;
    }
    StringList currentList() const { return store->currentList(); }
};

// What a screen reader is told of a row: its name and its description.
QString accessibleDescription(QListWidget* list, int row)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    if (!view)
        return QStringLiteral("(no interface)");
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* cell = view->child(i);
        if (cell && cell->text(QAccessible::Name) == list->item(row)->data(Qt::AccessibleTextRole).toString())
            return cell->text(QAccessible::Description);
    }
    return QStringLiteral("(no row)");
}

}  // namespace

class SuggestionBehaviour : public QObject {
    Q_OBJECT

private slots:
    void emptyListOfAnAssignedSlotShowsUntickedSuggestionsWithTheirSizes()
    {
        SuggestionFixture f;
        f.seedSlot(f.key, {});
        f.start();
        QVERIFY(f.suggestions()->isHidden());  // no current slot yet
        f.store->makeCurrent(3);
        QVERIFY(!f.suggestions()->isHidden());
        QListWidget* list = f.suggestionList();
        QCOMPARE(list->count(), 2);
        QCOMPARE(f.pathAt(0), QString::fromStdString(f.dir / "home/.config/notetaker"));
        QCOMPARE(f.pathAt(1), QString::fromStdString(f.dir / "home/.notetakerrc"));
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
        QVERIFY(!f.addSuggestions()->isEnabled());
        // "…" until the size is known, then the bytes they hold.
        QTRY_VERIFY(!list->item(0)->text().contains(QStringLiteral("…")));
        QTRY_VERIFY(!list->item(1)->text().contains(QStringLiteral("…")));
        QVERIFY2(list->item(0)->text().endsWith(QLocale().formattedDataSize(1500)), qPrintable(list->item(0)->text()));
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("~/.config/notetaker")));
        QVERIFY(list->item(1)->text().endsWith(QLocale().formattedDataSize(4)));
        // A screen reader reads the path as the name, the size as the description.
        QCOMPARE(accessibleDescription(list, 0), QStringLiteral("Size %1").arg(QLocale().formattedDataSize(1500)));
        QCOMPARE(accessibleDescription(list, 1), QStringLiteral("Size %1").arg(QLocale().formattedDataSize(4)));
        QVERIFY(!f.suggestionList()->accessibleName().isEmpty());
        QVERIFY(!f.suggestionList()->accessibleDescription().isEmpty());
        QVERIFY(!f.addSuggestions()->accessibleName().isEmpty());
        QVERIFY(!f.addSuggestions()->accessibleDescription().isEmpty());
    }

    // A well-known application's documented place is offered before it exists.
    void aDocumentedPlaceNotThereYetIsOfferedAsSuch()
    {
        SuggestionFixture f;
        const std::string entry = f.dir / "apps/firefox.desktop";
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox %u\n");
        f.seedSlot("03-" + entry, {});
        f.start();
        f.store->makeCurrent(3);
        QCOMPARE(f.suggestionList()->count(), 1);
        QCOMPARE(f.pathAt(0), QString::fromStdString(f.dir / "home/.mozilla/firefox"));
        QVERIFY(f.suggestionList()->item(0)->text().endsWith(QStringLiteral("not there yet")));
        QVERIFY(f.suggestionList()->item(0)->toolTip().contains(QStringLiteral("https://support.mozilla.org/")));
        QCOMPARE(accessibleDescription(f.suggestionList(), 0), QStringLiteral("Not there yet"));
    }

    void onlyTheTickedAreAddedAndOnlyOnTheButton()
    {
        SuggestionFixture f;
        f.seedSlot(f.key, {});
        f.start();
        f.store->makeCurrent(3);
        f.suggestionList()->item(1)->setCheckState(Qt::Checked);
        QVERIFY(f.addSuggestions()->isEnabled());
        QVERIFY(f.currentList().empty());  // ticking adds nothing
        f.addSuggestions()->click();
        QCOMPARE(f.currentList(), StringList{f.dir / "home/.notetakerrc"});
        QCOMPARE(f.onDisk().preferenceLists.at(f.key), StringList{f.dir / "home/.notetakerrc"});
        QVERIFY(f.dialogs.alerts.empty());
        // The one not added yet stays offered; the added one leaves.
        QVERIFY(!f.suggestions()->isHidden());
        QCOMPARE(f.shownPaths(), QStringList{QString::fromStdString(f.dir / "home/.config/notetaker")});
        QVERIFY(!f.addSuggestions()->isEnabled());

        // Taken off the list, it is offered again, unticked.
        f.list()->selectRow(0);
        f.removeButton()->click();
        QVERIFY(f.currentList().empty());
        QVERIFY(!f.suggestions()->isHidden());
        QCOMPARE(f.shownPaths().size(), 2);
        QCOMPARE(f.suggestionList()->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(!f.addSuggestions()->isEnabled());

        // Once every one is added, nothing is left to offer.
        f.suggestionList()->item(0)->setCheckState(Qt::Checked);
        f.suggestionList()->item(1)->setCheckState(Qt::Checked);
        f.addSuggestions()->click();
        QCOMPARE(f.currentList().size(), size_t(2));
        QVERIFY(f.suggestions()->isHidden());
    }

    // Added by hand or by the panel, the list's first item leaves the
    // suggestions in place; the user hides them, or another slot does.
    void offeredUntilHiddenOrAnotherSlotBecomesCurrent()
    {
        SuggestionFixture f;
        StringList keys(12, "Unassigned");
        keys[2] = f.key;
        keys[4] = "05-" + (f.dir / "apps/notetaker.desktop");
        f.seed(keys, StringList(12, "Unassigned"), {{f.key, {}}, {keys[4], {}}});
        f.start();
        f.store->makeCurrent(3);
        f.suggestionList()->item(0)->setCheckState(Qt::Checked);
        f.store->setCurrentList({"/p/added-by-hand"});
        QVERIFY(!f.suggestions()->isHidden());
        QCOMPARE(f.shownPaths().size(), 2);
        QCOMPARE(f.suggestionList()->item(0)->checkState(), Qt::Checked);  // the tick stays too

        f.hideSuggestions()->click();
        QVERIFY(f.suggestions()->isHidden());
        f.store->setCurrentList({"/p/added-by-hand", "/p/another"});
        QVERIFY(f.suggestions()->isHidden());

        // Another slot with an empty list offers its own; back on slot 3,
        // whose list holds something, none.
        f.store->makeCurrent(5);
        QVERIFY(!f.suggestions()->isHidden());
        f.store->setCurrentList({"/p/five"});
        QVERIFY(!f.suggestions()->isHidden());
        f.store->makeCurrent(3);
        QVERIFY(f.suggestions()->isHidden());
        QVERIFY(!f.hideSuggestions()->accessibleName().isEmpty());
    }

    void notOfferedForAListThatHoldsSomethingOrAnUnassignedSlot()
    {
        SuggestionFixture f;
        StringList keys(12, "Unassigned");
        keys[2] = f.key;
        keys[4] = "05-" + (f.dir / "apps/notetaker.desktop");
        f.seed(keys, StringList(12, "Unassigned"), {{f.key, {}}, {keys[4], {"/kept"}}});
        f.start();
        f.store->makeCurrent(5);
        QVERIFY(f.suggestions()->isHidden());
        f.store->makeCurrent(1);
        QVERIFY(f.suggestions()->isHidden());
        f.store->makeCurrent(3);
        QVERIFY(!f.suggestions()->isHidden());
    }

    void keyboardTicksAndAdds()
    {
        SuggestionFixture f;
        f.seedSlot(f.key, {});
        f.start();
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.store->makeCurrent(3);
        QListWidget* list = f.suggestionList();
        // The removal button leads to the suggestions, then their button.
        f.removeButton()->setFocus();
        QTest::keyClick(f.removeButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.addSuggestions()));
        QVERIFY(f.currentList().empty());
        QTest::keyClick(f.addSuggestions(), Qt::Key_Return);  // an animated click: it lands from the event loop
        QTRY_COMPARE(f.currentList(), StringList{f.dir / "home/.config/notetaker"});
    }

    // At the drawer's default width, rows and button fit without a
    // horizontal scroll bar or a cut button.
    void fitsTheDrawerAtItsDefaultWidth()
    {
        SuggestionFixture f;
        f.seedSlot(f.key, {});
        f.start();
        f.tabs()->setCurrentIndex(ConfigureTab);
        f.window->resize(1280, 720);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.store->makeCurrent(3);
        QTRY_COMPARE(f.drawer()->width(), 440);
        QVERIFY(f.suggestions()->isVisible());
        QVERIFY(!f.suggestionList()->horizontalScrollBar()->isVisible());
        QVERIFY(f.addSuggestions()->width() >= f.addSuggestions()->sizeHint().width());
        QVERIFY(f.suggestions()->geometry().right() <= f.drawer()->widget()->width());
    }
};

QTEST_MAIN(SuggestionBehaviour)
#include "suggestions_test.moc"
