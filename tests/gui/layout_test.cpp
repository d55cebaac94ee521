// The window's layout: it fits a small screen with its slots scrolling,
// keeps its size as the drawer opens and closes, and its slots read whole
// and are reached from the keyboard.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include "gui/slot_list_model.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// Shown, laid out, and the drawer relaxed to its narrowest.
void showWindow(WindowFixture& f)
{
    f.window->show();
    f.start();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTRY_COMPARE(f.drawer()->widget()->minimumWidth(), 200);
}

QChar accessKey(const QString& text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QChar() : QChar(key[0].key()).toLower();
}

}  // namespace

class Layout : public QObject {
    Q_OBJECT

private slots:
    // At twice the scale a 1280 x 800 screen holds 640 x 400: each tab's
    // slots scroll within the window, which needs no more than that.
    void fitsAScaledSmallScreen()
    {
        WindowFixture f;
        f.tabs()->setCurrentIndex(ConfigureTab);
        showWindow(f);
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab, ConfigureTab}) {
            auto* area = qobject_cast<QScrollArea*>(f.tabs()->widget(tab));
            QVERIFY(area);
            QVERIFY(area->widgetResizable());
            QVERIFY(area->widget()->isAncestorOf(f.button(tab, 12)));
        }
        QVERIFY(f.drawer()->isVisible());
        const QSize smallest = f.window->minimumSizeHint().expandedTo(f.window->minimumSize());
        // Less the room a desktop's panel and the title bar take.
        QVERIFY2(smallest.width() <= 640 && smallest.height() <= 400 - 80,
                 qPrintable(u"needs %1 x %2"_s.arg(smallest.width()).arg(smallest.height())));
        f.window->resize(640, 320);
        QApplication::processEvents();
        QCOMPARE(f.window->size(), QSize(640, 320));
        // Opened again, the drawer gives the slots all the room it can.
        f.tabs()->setCurrentIndex(SaveTab);
        f.tabs()->setCurrentIndex(ConfigureTab);
        QTRY_COMPARE(f.drawer()->width(), 200);
        // The last slot is reached by scrolling.
        auto* area = qobject_cast<QScrollArea*>(f.tabs()->widget(ConfigureTab));
        area->ensureWidgetVisible(f.button(ConfigureTab, 12));
        QApplication::processEvents();
        const QRect shown = area->viewport()->rect();
        const QRect last(f.button(ConfigureTab, 12)->mapTo(area->viewport(), QPoint()),
                         f.button(ConfigureTab, 12)->size());
        QVERIFY(shown.contains(last));
    }

    // However large the window would like to be, it opens within its screen.
    void opensWithinTheScreen()
    {
        WindowFixture f;
        QFont large = f.window->font();
        large.setPointSizeF(large.pointSizeF() * 2.5);
        f.window->setFont(large);
        showWindow(f);
        const QSize available = f.window->screen()->availableGeometry().size();
        QVERIFY2(f.window->width() <= available.width() && f.window->height() <= available.height(),
                 qPrintable(u"%1 x %2 on %3 x %4"_s.arg(f.window->width())
                                .arg(f.window->height())
                                .arg(available.width())
                                .arg(available.height())));
    }

    // The tabs open and close the drawer; the window keeps its size, even at
    // its smallest: the slots give the drawer its room.
    void keepsItsSizeAsTheDrawerOpensAndCloses()
    {
        WindowFixture f;
        showWindow(f);
        f.tabs()->setCurrentIndex(RestoreTab);
        QVERIFY(f.drawer()->isHidden());
        QApplication::processEvents();
        // As small as it goes.
        const QSize before = f.window->minimumSizeHint().expandedTo(f.window->minimumSize());
        f.window->resize(before);
        QTRY_COMPARE(f.window->size(), before);
        for (Tab tab : {ConfigureTab, RestoreTab, ConfigureTab, DeleteTab, SaveTab}) {
            f.tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            QCOMPARE(f.drawer()->isVisible(), tab == ConfigureTab);
            QCOMPARE(f.window->size(), before);
        }
    }

    // A name too long for its field shows its start; the whole name is in
    // the tool tip. A name that fits has none.
    void longNamesReadWholeInTheirToolTip()
    {
        WindowFixture f;
        const std::string longName = "A settings keeper for a long-named application, version two thousand";
        tolva::StringList keys;
        for (int slot = 1; slot <= tolva::kSlotCount; ++slot)
            keys.push_back(QStringLiteral("%1-/apps/app%1.desktop").arg(slot, 2, 10, QLatin1Char('0')).toStdString());
        tolva::StringList names(tolva::kSlotCount, "Unassigned");
        names[1] = longName;
        names[2] = "Vim";
        f.seed(keys, names);
        showWindow(f);
        f.tabs()->setCurrentIndex(RestoreTab);
        QApplication::processEvents();
        QLineEdit* field = f.nameField(RestoreTab, 2);
        QCOMPARE(field->text(), QString::fromStdString(longName));
        QCOMPARE(field->toolTip(), QString::fromStdString(longName));
        QVERIFY(f.nameField(RestoreTab, 3)->toolTip().isEmpty());
        // What shows ends in "…": the end of the name is not drawn over the frame.
        QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) > field->width());
    }

    // The arrow keys move between the slot buttons in the grid's order; at
    // an edge the focus stays.
    void arrowKeysMoveBetweenSlots()
    {
        WindowFixture f;
        showWindow(f);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.tabs()->setCurrentIndex(RestoreTab);
        f.button(RestoreTab, 1)->setFocus();
        const std::pair<Qt::Key, int> moves[] = {{Qt::Key_Left, 1}, {Qt::Key_Up, 1},    {Qt::Key_Right, 2},
                                                 {Qt::Key_Down, 6}, {Qt::Key_Down, 10}, {Qt::Key_Down, 10},
                                                 {Qt::Key_Left, 9}, {Qt::Key_Up, 5},    {Qt::Key_Left, 4},
                                                 {Qt::Key_Right, 5}};
        for (const auto& [key, slot] : moves) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.button(RestoreTab, slot)));
        }
        QVERIFY(f.dialogs.alerts.empty());  // moved, not pressed
    }

    // Every menu and every item in it has an access key of its own there.
    void everyMenuItemHasItsOwnAccessKey()
    {
        WindowFixture f;
        f.start();
        QSet<QChar> menuKeys;
        for (QAction* entry : f.window->menuBar()->actions()) {
            const QChar menuKey = accessKey(entry->text());
            QVERIFY2(!menuKey.isNull() && !menuKeys.contains(menuKey), qPrintable(entry->text()));
            menuKeys << menuKey;
            QSet<QChar> itemKeys;
            for (QAction* item : entry->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                const QChar key = accessKey(item->text());
                QVERIFY2(!key.isNull() && !itemKeys.contains(key), qPrintable(item->text()));
                itemKeys << key;
            }
        }
    }

    // The status under a slot keeps each phrase on one line ("Saved 3
    // minutes ago"), however narrow the window.
    void statusPhrasesAreNeverBroken()
    {
        WindowFixture f;
        f.seedSlot("03-/Applications/Safari.app", {});
        // A larger font than the buttons' fixed width was made for, as a
        // user's setting or a longer language gives.
        QFont large = f.window->font();
        large.setPointSizeF(large.pointSizeF() * 1.6);
        f.window->setFont(large);
        showWindow(f);
        tolva::SlotStatus status;
        status.saved = true;
        status.saveTime = QDateTime::currentDateTime().addSecs(-3 * 60 - 5).toMSecsSinceEpoch();
        status.changedFiles = status.changed = 12;
        f.window->findChild<tolva::SlotListModel*>()->setStatus(3, status);
        f.tabs()->setCurrentIndex(RestoreTab);
        QApplication::processEvents();
        f.window->resize(f.window->minimumSizeHint().expandedTo(f.window->minimumSize()));
        QApplication::processEvents();
        auto* line = f.find<QLabel>(slotWidgetName("status", RestoreTab, 3));
        QCOMPARE(line->text(), u"Saved 3 minutes ago\n12 files changed since"_s);
        for (const QString& phrase : line->text().split(QLatin1Char('\n')))
            QVERIFY2(line->fontMetrics().horizontalAdvance(phrase) <= line->contentsRect().width(), qPrintable(phrase));
    }
};

QTEST_MAIN(Layout)
#include "layout_test.moc"
