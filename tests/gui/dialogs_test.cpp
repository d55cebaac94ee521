// The real dialogs: progress during long work, the report, questions and
// the two file choosers.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <chrono>
#include <thread>

#include "gui/file_chooser.h"
#include "gui/qt_dialogs.h"
#include "gui/report_dialog.h"
#include "gui/save_chooser.h"
#include "gui/slot_status_text.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// The open panel shown now, its rows loaded.
QFileDialog* shownPanel()
{
    // activeModalWidget is the window now taking modal input; the cast yields null when nothing
    // modal is up or when it is some other kind of dialog, so callers get null in either case.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return nullptr;
    // "listView" is the object name of the list view inside the widget-based QFileDialog. qWaitFor
    // keeps processing events for up to its default timeout, because the model fills its rows only
    // as the folder is read. A panel that stays empty also returns null.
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
    // The panel's view mode decides which of the two views is visible. Focus must go to the
    // visible one, so the tree view is used whenever the list view is hidden.
    if (!view->isVisible())
        view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    view->setFocus();
    // The first name uses ClearAndSelect, as a plain click would. Every later name uses Select and
    // is added, as a Ctrl-click would add it.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    for (const QString& name : names) {
        // The search starts at the first row under the view's root and matches the display text
        // exactly. It stops after one hit, so the check below fails both on an absent name and on
        // an unexpected match count.
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                           Qt::DisplayRole, name, 1, Qt::MatchExactly);
        // On failure, QVERIFY2 returns from this helper with the remaining names unselected; the
        // failing name is printed as the message.
        QVERIFY2(found.size() == 1, qPrintable(name));
        // setCurrentIndex moves the current row as well as the selection, as a click does. The
        // Rows flag selects every column of that row, which matters in the detail view.
        view->selectionModel()->setCurrentIndex(found.front(), flags | QItemSelectionModel::Rows);
        flags = QItemSelectionModel::Select;
    }
}

// Clicks the panel's own accept button rather than sending Return, so the focus within the panel
// has no effect. If the button box or its Open button is missing, QVERIFY returns without
// clicking.
void pressOpen(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
    buttons->button(QDialogButtonBox::Open)->click();
}

// Two slots' saves: Safari's latest and an earlier one still being checked,
// Mail's only one.
tolva::SaveChoice twoSlots()
{
    // Slots 3, 7 and 9 are offered; savesOf returns nothing for slot 9, which the keyboard test
    // uses as the slot with no saves.
    tolva::SaveChoice choice;
    choice.offered = {{3, QStringLiteral("Safari")}, {7, QStringLiteral("Mail")}, {9, QStringLiteral("Notes")}};
    // Slot 3 is preselected and the slot list can be changed, so the chooser opens on slot 3's two
    // saves.
    choice.slot = 3;
    choice.slotChoosable = true;
    choice.savesOf = [](int slot) {
        // A fixed UTC time, so the newest save's time and the earlier one's (a day before) do not
        // depend on when the test runs.
        const QDateTime noon(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
        std::vector<tolva::SaveListing> saves;
        if (slot == 3) {
            // The newest save has an empty path; the chooser is still expected to mark this row
            // "(latest)" and to show its size 2048 in the third column.
            saves.push_back({"", noon, 2, 2048, {}, true, {}, false});
            // Only this listing's last field is true and it carries one missing name; the test
            // expects its first cell to end in " (being checked)" and its fourth to read
            // "gone.conf".
            saves.push_back({"/h/03-Safari/earlier",
                             noon.addDays(-1),
                             1,
                             10,
                             {QStringLiteral("/home/u/.config/gone.conf")},
                             true,
                             {},
                             true});
        } else if (slot == 7) {
            // Slot 7's single listing has no missing names and its sixth field is false; the test
            // expects its fourth cell to read "Not recorded".
            saves.push_back({"/h/07-Mail/only", noon, 1, 1, {}, false, {}, false});
        }
        return saves;
    };
    return choice;
}

// The chooser shown now, once it has the focus.
tolva::SaveChooser* shownChooser()
{
    // The cast is assigned inside the predicate, so the chooser found on the last poll is the one
    // returned. A timeout leaves null.
    tolva::SaveChooser* chooser = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (chooser = qobject_cast<tolva::SaveChooser*>(QApplication::activeModalWidget())); }))
        return nullptr;
    return chooser;
}

}  // namespace

// The label of the modal progress dialog, read every 100 ms while it shows.
class ProgressLabel {
public:
    // The timer runs on the GUI thread, so it fires only while the event loop spins, for example
    // inside the progress dialog's modal loop. seen_ keeps the last label read, not necessarily
    // the final one.
    ProgressLabel()
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Both the cast and isVisible are checked, so text is taken only from a progress
            // dialog that is actually on screen, not from one that is merely built.
            if (auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible())
                seen_ = dialog->labelText();
        });
        timer_.start();
    }
    QString seen() const { return seen_; }

private:
    QTimer timer_;
    QString seen_;
};

// Each test queues a zero-delay or short timer before calling a blocking dialog method. The timer
// fires inside that call's modal loop and drives the dialog. A QVERIFY inside such a lambda
// returns only from the lambda, but it still marks the test as failed.
class RealDialogs : public QObject {
    Q_OBJECT

private slots:
    // Three steps of 350 ms each keep the dialog up for about a second, long enough for several
    // 100 ms reads of its label.
    void longWorkShowsAModalProgressDialog()
    {
        tolva::QtDialogs dialogs;
        ProgressLabel label;
        dialogs.runWithProgress(QStringLiteral("Saving preferences…"), [](const tolva::ProgressCallback& progress) {
            for (std::size_t i = 1; i <= 3; ++i) {
                // Each step reports (done, total, item), so the label is expected to include the
                // total as "of 3" and the item's path.
                progress(i, 3, "/items/" + std::to_string(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(350));
            }
        });
        // runWithProgress returns only after the work has finished, so the label is read once the
        // dialog is gone.
        const QString seen = label.seen();
        QVERIFY2(seen.contains(QStringLiteral("of 3")), qPrintable(seen));
        QVERIFY(seen.contains(QStringLiteral("/items/")));
    }

    // Three rows cover three kinds of input: a mouse click, the Space key and a close request from
    // the window manager.
    void inputDuringLongWorkIsDiscarded_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("mouse click on a slot button") << QStringLiteral("click");
        QTest::newRow("Space on a focused slot button") << QStringLiteral("space");
        QTest::newRow("closing the window") << QStringLiteral("close");
    }
    // The fixture's window records an alert whenever a command on its slot button runs. The input
    // is given twice during 900 ms of work and then once more after it. Only the last one may take
    // effect: an alert is recorded, or the window closes.
    void inputDuringLongWorkIsDiscarded()
    {
        QFETCH(QString, input);
        WindowFixture f;
        f.start();
        f.tabs()->setCurrentIndex(0);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.button(SaveTab, 1)->setFocus();
        // With both answers set to Cancel, a command that does run stops at its question, and that
        // question is the alert counted below.
        f.dialogs.answers = {tolva::Answer::Cancel, tolva::Answer::Cancel};  // a command that ran only asks
        QAbstractButton* button = f.button(SaveTab, 1);
        // Input is posted rather than sent. It therefore waits in the event queue like real input
        // and is delivered whenever a loop next runs, which is where it must be held back or
        // dropped.
        const auto give = [&] {
            if (input == QLatin1String("click")) {
                // The click lands at the button's center. The press carries LeftButton as the held
                // button; the release carries NoButton, since nothing is held after it.
                const QPointF at = QRectF(button->rect()).center();
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(button,
                                                new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                 : Qt::NoButton,
                                                                Qt::NoModifier));
            } else if (input == QLatin1String("space")) {
                // The Space key goes to the button that was given the focus above, with " " as the
                // text a real key press would carry.
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier,
                                                                      QStringLiteral(" ")));
            } else {
                f.window->windowHandle()->close();  // as the window manager asks
            }
        };

        // Given both before the progress dialog shows and while it shows.
        tolva::QtDialogs dialogs;
        // The work runs under this second QtDialogs. Its progress dialog is parented to the
        // fixture's window, so the window is the one that must refuse input while it shows.
        dialogs.setParentWindow(f.window.get());
        // At 50 ms the progress dialog may not be up yet; at 600 ms it falls within the 900 ms of
        // work.
        QTimer::singleShot(50, give);
        QTimer::singleShot(600, give);
        dialogs.runWithProgress(QStringLiteral("Saving preferences…"), [](const tolva::ProgressCallback& progress) {
            progress(1, 1, "/items/1");
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        });
        QTest::qWait(200);  // whatever was only held back arrives now
        // No alert means that neither the click nor the key reached the button. A visible window
        // means that the close request was refused.
        QVERIFY(f.dialogs.alerts.empty());
        QVERIFY(f.window->isVisible());

        // Once the work is done the window takes input again.
        give();
        if (input == QLatin1String("close"))
            QTRY_VERIFY(!f.window->isVisible());
        else
            QTRY_COMPARE(f.dialogs.alerts.size(), size_t(1));
    }

    // The list of saves is read and answered from the keyboard alone: the
    // newest save is selected, Down and Return restore the one below, the
    // slot list changes the saves shown, Escape cancels.
    void saveChooserFromTheKeyboard()
    {
        // The chooser is opened three times. Each time the lambda is queued first and runs inside
        // chooseSave's modal loop.
        tolva::QtDialogs dialogs;
        QString latest, earlier, earlierMissing, mailMissing;
        QTimer::singleShot(0, [&] {
            tolva::SaveChooser* chooser = shownChooser();
            QVERIFY(chooser);
            auto* table = chooser->findChild<QTableWidget*>(QStringLiteral("saveList"));
            // The list, the slot box and the restore button must each carry an accessible name for
            // screen readers.
            QVERIFY(table && !table->accessibleName().isEmpty());
            QCOMPARE(chooser->findChild<QComboBox*>(QStringLiteral("saveSlot"))->accessibleName(),
                     QStringLiteral("Slot"));
            QVERIFY(!chooser->findChild<QPushButton*>(QStringLiteral("restoreSaveButton"))->accessibleName().isEmpty());
            QCOMPARE(table->rowCount(), 2);
            // Row 0, the newest save, starts selected.
            QCOMPARE(table->selectionModel()->selectedRows().front().row(), 0);
            // Focus can arrive a little after the dialog shows, so this check is retried until it
            // holds.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
            // Joins the first and third cells with '|', so a single endsWith check covers both the
            // "(latest)" mark and the formatted size.
            latest = table->item(0, 0)->text() + QLatin1Char('|') + table->item(0, 2)->text();
            earlier = table->item(1, 0)->text();
            earlierMissing = table->item(1, 3)->text();
            // Down moves the selection to row 1; Return accepts the dialog with that row.
            QTest::keyClick(table, Qt::Key_Down);
            QTest::keyClick(table, Qt::Key_Return);
        });
        std::optional<tolva::ChosenSave> chosen = dialogs.chooseSave(twoSlots());
        QVERIFY(chosen);
        QCOMPARE(chosen->slot, 3);
        QCOMPARE(chosen->path, std::string("/h/03-Safari/earlier"));
        // The size is formatted with the default locale, so the check holds in any language the
        // test runs in.
        QVERIFY2(latest.endsWith(QStringLiteral("(latest)|") + QLocale().formattedDataSize(2048)), qPrintable(latest));
        // Only the file's name appears, not its full path under the home folder.
        QCOMPARE(earlierMissing, QStringLiteral("gone.conf"));
        QVERIFY2(earlier.endsWith(QStringLiteral(" (being checked)")), qPrintable(earlier));
        QVERIFY(!latest.contains(QStringLiteral("being checked")));

        QTimer::singleShot(0, [&] {
            tolva::SaveChooser* chooser = shownChooser();
            QVERIFY(chooser);
            auto* slotList = chooser->findChild<QComboBox*>(QStringLiteral("saveSlot"));
            auto* table = chooser->findChild<QTableWidget*>(QStringLiteral("saveList"));
            // With the focus on the closed combo box, Down moves from slot 3 to slot 7 without
            // opening the popup, and the table is refilled with that slot's saves.
            slotList->setFocus();
            QTest::keyClick(slotList, Qt::Key_Down);
            QCOMPARE(table->rowCount(), 1);
            mailMissing = table->item(0, 3)->text();
            // Return in the combo box accepts the chooser with slot 7's only save, which must
            // already be selected.
            QTest::keyClick(slotList, Qt::Key_Return);
        });
        chosen = dialogs.chooseSave(twoSlots());
        QVERIFY(chosen);
        QCOMPARE(chosen->slot, 7);
        QCOMPARE(chosen->path, std::string("/h/07-Mail/only"));
        QCOMPARE(mailMissing, QStringLiteral("Not recorded"));

        // A slot without saves: nothing to restore, Return does nothing.
        QTimer::singleShot(0, [&] {
            tolva::SaveChooser* chooser = shownChooser();
            QVERIFY(chooser);
            auto* slotList = chooser->findChild<QComboBox*>(QStringLiteral("saveSlot"));
            // Index 2 is slot 9, for which savesOf returns an empty list.
            slotList->setCurrentIndex(2);
            QVERIFY(!chooser->findChild<QPushButton*>(QStringLiteral("restoreSaveButton"))->isEnabled());
            // Return goes to the chooser itself. With the restore button disabled, it must leave
            // the dialog open.
            QTest::keyClick(chooser, Qt::Key_Return);
            QVERIFY(chooser->isVisible());
            // Escape rejects the dialog, so chooseSave returns an empty optional.
            QTest::keyClick(chooser, Qt::Key_Escape);
        });
        QVERIFY(!dialogs.chooseSave(twoSlots()));
    }

    // The request lists the title, the prompt, the start value 10 and the bounds 1 and 100. The
    // test finds the title again as the spin box's accessible name.
    void numberIsAskedWithinItsBounds()
    {
        tolva::QtDialogs dialogs;
        int shown = 0;
        QTimer::singleShot(0, [&] {
            QDialog* dialog = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] { return (dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())); }));
            auto* box = dialog->findChild<QSpinBox*>();
            QVERIFY(box);
            QCOMPARE(box->accessibleName(), QStringLiteral("Keep Earlier Saves"));
            shown = box->value();
            QCOMPARE(box->maximum(), 100);
            // QSpinBox clamps setValue to its range, so 500 becomes 100; Return then accepts, and
            // askNumber returns that 100.
            box->setValue(500);  // beyond the bounds: held at the maximum
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QCOMPARE(dialogs.askNumber({QStringLiteral("Keep Earlier Saves"), QStringLiteral("Saves:"), 10, 1, 100}),
                 std::optional<int>(100));
        QCOMPARE(shown, 10);
    }

    // The loop reports 1, 2 and 3 GiB of 3 GiB. The total, 3 << 30 = 3221225472, exceeds the int
    // maximum of 2147483647, so the reported sizes must travel as 64-bit values all the way to the
    // label.
    void dataProgressNamesTheSizes()
    {
        tolva::QtDialogs dialogs;
        ProgressLabel label;
        dialogs.runWithDataProgress(QStringLiteral("Verifying backups…"),
                                    [](const tolva::DataProgressCallback& progress) {
                                        for (std::uint64_t i = 1; i <= 3; ++i) {
                                            progress(i << 30, std::uint64_t(3) << 30);  // beyond an int
                                            std::this_thread::sleep_for(std::chrono::milliseconds(350));
                                        }
                                    });
        const QLocale locale;
        const QString seen = label.seen();
        // The label starts with the title and a line break; the sizes follow on the next line.
        QVERIFY2(seen.startsWith(QStringLiteral("Verifying backups…\n")), qPrintable(seen));
        QVERIFY2(seen.endsWith(QStringLiteral(" of ") + locale.formattedDataSize(qint64(3) << 30)), qPrintable(seen));
    }

    // The report receives a title, a summary and the details text. The details must reach the
    // dialog unchanged, and the Copy button must put them on the clipboard.
    void completionReportCanBeReadAndCopied()
    {
        tolva::QtDialogs dialogs;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<tolva::ReportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->detailsText(), QStringLiteral("/a: not there\n/b: failed (No space left on device)"));
            // Buttons are matched by their text, which includes the mnemonic ampersand.
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Copy"))
                    button->click();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        dialogs.showReport(QStringLiteral("Information"), QStringLiteral("1 of 3 items saved."),
                           QStringLiteral("/a: not there\n/b: failed (No space left on device)"));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("No space left on device")));
    }

    // A failure's report: the warning sign beside its heading, and the next
    // step's button, which closes it answering Alternate.
    void failureReportWarnsAndOffersTheNextStep()
    {
        // This ReportNotice gives a heading, a summary, details, a Warning severity and a
        // next-step label. Clicking the next-step button must make presentReport return Alternate.
        tolva::QtDialogs dialogs;
        QString heading;
        bool warned = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<tolva::ReportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            heading = dialog->findChild<QLabel*>(u"reportHeading"_s)->text();
            auto* sign = dialog->findChild<QLabel*>(u"warningSign"_s);
            // A sign label with no pixmap does not count as a warning.
            warned = sign && !sign->pixmap().isNull();
            dialog->findChild<QPushButton*>(u"nextStepButton"_s)->click();
        });
        const tolva::ReportNotice failed{u"vim could not be restored"_s, u"0 of 1 item restored."_s, u"/a: failed"_s,
                                         tolva::Severity::Warning, u"Restore an &Earlier Save…"_s};
        QCOMPARE(dialogs.presentReport(failed), tolva::Answer::Alternate);
        QCOMPARE(heading, u"vim could not be restored"_s);
        QVERIFY(warned);

        // Without a failure: no sign, no next step; OK answers Confirm.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<tolva::ReportDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // This time warned records whether the sign label exists at all, a stricter check than
            // the pixmap test above.
            warned = dialog->findChild<QLabel*>(u"warningSign"_s) != nullptr;
            QVERIFY(!dialog->findChild<QPushButton*>(u"nextStepButton"_s));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        // With only the three texts given, severity and next step are left at their defaults,
        // which must show no sign and no next-step button.
        QCOMPARE(dialogs.presentReport(
                     {u"Preferences saved."_s, u"All 2 items saved. See the notes below."_s, u"/a: copied (a note)"_s}),
                 tolva::Answer::Confirm);
        QVERIFY(!warned);
    }

    // A short notice is still wide enough for its window title beside the
    // title bar's icon and three buttons (squares three lines high) and a
    // line's padding at either end, so that the title does not read "…"; a
    // warning shows its sign.
    void messageBoxIsWideEnoughForItsTitle()
    {
        // The width needed is the title's advance plus 14 line heights. The icon and three
        // buttons, each three lines square, take 12; a line of padding at each end adds 2.
        tolva::QtDialogs dialogs;
        int width = 0;
        int needed = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The width is read only once the box is exposed, after its layout has settled.
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // Qt's own title bar font stands in for the window manager's.
            const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
            needed = titleFont.horizontalAdvance(box->windowTitle()) + 14 * titleFont.height();
            width = box->width();
            icon = box->icon();
            box->defaultButton()->click();
        });
        // The severity is set after the braces, and a Warning must show QMessageBox's warning
        // icon.
        tolva::Alert notice{u"Information"_s, u"Saved."_s, u"OK"_s};
        notice.severity = tolva::Severity::Warning;
        dialogs.ask(notice);
        QVERIFY2(width >= needed, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
        QCOMPARE(icon, QMessageBox::Warning);

        // A long bold heading is measured as drawn: its label holds it whole.
        const QString heading = u"Are you sure to SAVE new preferences for Weather Forecast and Radar Maps ?"_s;
        int labelWidth = 0;
        int headingWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // "qt_msgbox_label" is the object name of QMessageBox's main text label. The heading
            // is measured in that label's bold font, since the application font would measure it
            // too narrow.
            auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
            QVERIFY(label && label->font().bold());
            labelWidth = label->width();
            headingWidth = QFontMetrics(label->font()).horizontalAdvance(heading);
            box->defaultButton()->click();
        });
        dialogs.ask({heading, u"Please close the application, if it's currently open."_s, u"SAVE"_s});
        // A label at least as wide as the text neither wraps nor elides the heading.
        QVERIFY2(labelWidth >= headingWidth, qPrintable(u"%1 < %2"_s.arg(labelWidth).arg(headingWidth)));
    }

    // One time reads the same in the list of saves and in a slot's status.
    void datesReadAlikeInTheSaveListAndTheStatus()
    {
        // The 40 seconds let the check below detect shown seconds through ":40".
        const QDateTime moment(QDate(2026, 12, 13), QTime(10, 25, 40), Qt::UTC);
        tolva::SaveChoice choice;
        choice.offered = {{3, u"Safari"_s}};
        choice.slot = 3;
        // The listing ignores the slot it is asked for and always returns the same single save.
        choice.savesOf = [moment](int) {
            return std::vector<tolva::SaveListing>{{"/h/03-Safari/earlier", moment, 1, 10, {}, true, {}, false}};
        };
        // The chooser is only built, never shown; its table is filled on construction, so row 0
        // can be read at once.
        tolva::SaveChooser chooser(nullptr, choice);
        const QString listed = chooser.findChild<QTableWidget*>(u"saveList"_s)->item(0, 0)->text();
        tolva::SlotStatus status;
        status.saved = true;
        // SlotStatus takes the time as milliseconds since the epoch, while the listing takes a
        // QDateTime; both must print the same text.
        status.saveTime = moment.toMSecsSinceEpoch();
        const QString details = tolva::statusDetails(status);
        QVERIFY2(details.startsWith(u"Saved on "_s + listed + u".\n"_s), qPrintable(details + u" | "_s + listed));
        // Local, to the minute: neither seconds nor a time zone's name.
        QVERIFY2(!listed.contains(u":40"_s) && !listed.contains(u"UTC"_s), qPrintable(listed));
        // The year comes from the local date, since the listing shows local time.
        QVERIFY2(listed.contains(QString::number(moment.toLocalTime().date().year())), qPrintable(listed));
    }

    // The request gives the text, the message, the confirm label, an empty fourth field and "Exit"
    // as the escape label. The '%' in the text must come through to the box unchanged.
    void realDialogsAnswerAsAsked()
    {
        tolva::QtDialogs dialogs;
        // The confirm button answers Confirm; "Exit" (the escape button) Cancel.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Are you sure to SAVE new preferences for 100% ?"));
            box->defaultButton()->click();
        });
        QCOMPARE(dialogs.ask({QStringLiteral("Are you sure to SAVE new preferences for 100% ?"), QStringLiteral("m"),
                              QStringLiteral("SAVE"), std::nullopt, QStringLiteral("Exit")}),
                 tolva::Answer::Confirm);
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Escape triggers the escape button, "Exit", which answers Cancel.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(dialogs.ask({QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("SAVE"), std::nullopt,
                              QStringLiteral("Exit")}),
                 tolva::Answer::Cancel);

        // The add panel takes files and folders together.
        tolva::test::TempDir dir;
        // The temporary folder holds one subfolder and one file, so the panel offers both kinds.
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / "folder")));
        tolva::test::writeFile(dir / "file.plist", "x");
        tolva::FileChoice request{QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"),
                                  QString::fromStdString(dir.path()), true, true};
        // The lambda waits a fixed 100 ms instead of calling shownPanel, and types the folder's
        // name into the panel's "fileNameEdit" line edit.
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
        const auto chosen = dialogs.chooseFiles(request);
        QVERIFY(chosen.has_value());
        // The folder comes back as a single absolute path under the temporary folder.
        QCOMPARE(*chosen, QStringList{QString::fromStdString(dir / "folder")});
    }

    // The add panel chooses what its views have selected, folders included,
    // unless the user typed a name.
    void addPanelTakesEverySelectedItem_data()
    {
        // Each entry is one selection step that replaces the one before it, so the last step
        // decides what is chosen.
        QTest::addColumn<QList<QStringList>>("selections");  // one after the other
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("a file and a folder together") << QList<QStringList>{{u"file.plist"_s, u"folder"_s}} << QString()
                                                      << QStringList{u"file.plist"_s, u"folder"_s};
        QTest::newRow("a folder alone after a file")
            << QList<QStringList>{{u"file.plist"_s}, {u"folder"_s}} << QString() << QStringList{u"folder"_s};
        QTest::newRow("two folders after a file") << QList<QStringList>{{u"file.plist"_s}, {u"folder"_s, u"other"_s}}
                                                  << QString() << QStringList{u"folder"_s, u"other"_s};
        QTest::newRow("a file alone") << QList<QStringList>{{u"file.plist"_s}} << QString()
                                      << QStringList{u"file.plist"_s};
        // Typed text wins over a selected file: only "other" is chosen.
        QTest::newRow("a folder typed over a selected file")
            << QList<QStringList>{{u"file.plist"_s}} << QStringLiteral("other") << QStringList{u"other"_s};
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
        // Failures inside drive return from drive only. Any modal left open is then closed, so
        // chooseFiles returns instead of waiting forever.
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = shownPanel();
            const auto drive = [&] {
                QVERIFY(dialog);
                for (const QStringList& names : selections)
                    selectInPanel(dialog, names);
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                // Checked only when the file is selected last. Because the line edit holds just
                // the file's name, any folder in the result must come from the views' selection.
                if (selections.back().contains(QStringLiteral("file.plist")))
                    QCOMPARE(name->text(), QStringLiteral("file.plist"));  // the panel leaves folders out of it
                if (!typed.isEmpty()) {
                    name->setFocus();
                    // selectAll lets the typed name replace the selected file's name instead of
                    // being appended to it.
                    name->selectAll();
                    QTest::keyClicks(name, typed);
                }
                pressOpen(dialog);
            };
            drive();
            if (auto* left = QApplication::activeModalWidget())
                left->close();
        });
        tolva::QtDialogs dialogs;
        const auto result = dialogs.chooseFiles(
            {QStringLiteral("SELECT PREFERENCES FILES & FOLDERS"), QString::fromStdString(dir.path()), true, true});
        // The expected paths are absolute and kept in the order the data row lists them.
        QStringList expected;
        for (const QString& name : chosen)
            expected << QString::fromStdString(dir / name.toStdString());
        // The placeholder turns a cancelled panel into a readable mismatch.
        QCOMPARE(result.value_or(QStringList{u"(cancelled)"_s}), expected);
    }

    // The add panel lists dotfiles and dot folders when asked to: most
    // settings live there.
    void panelListsHiddenEntriesWhenAsked_data()
    {
        // The flag becomes the fifth FileChoice field.
        QTest::addColumn<bool>("showHidden");
        QTest::newRow("asked") << true;
        QTest::newRow("not asked") << false;
    }
    void panelListsHiddenEntriesWhenAsked()
    {
        QFETCH(bool, showHidden);
        tolva::test::TempDir dir;
        // The folder holds one hidden folder, one hidden file and one visible file.
        QVERIFY(QDir().mkpath(QString::fromStdString(dir / ".config")));
        tolva::test::writeFile(dir / ".settingsrc", "x");
        tolva::test::writeFile(dir / "visible.txt", "x");
        QStringList listed;
        QTimer::singleShot(0, [&] {
            // Without a panel, listed stays empty and the comparison below fails.
            if (QFileDialog* dialog = shownPanel()) {
                auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
                // Rows come in as the folder is read.
                (void)QTest::qWaitFor(
                    [&] { return view->model()->rowCount(view->rootIndex()) >= (showHidden ? 3 : 1); }, 2000);
                // The extra 100 ms lets any rows beyond the expected count, such as hidden entries
                // when they were not asked for, arrive before the rows are read.
                QTest::qWait(100);
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
            if (auto* left = QApplication::activeModalWidget())
                left->close();
        });
        tolva::FileChoice choice{u"SELECT PREFERENCES FILES & FOLDERS"_s, QString::fromStdString(dir.path()), true,
                                 true, showHidden};
        // The result is not used; only the rows the panel listed are checked.
        tolva::QtDialogs().chooseFiles(choice);
        // The list is sorted, so the view's own order has no effect on the comparison.
        listed.sort();
        const QStringList expected = showHidden ? QStringList{u".config"_s, u".settingsrc"_s, u"visible.txt"_s}
                                                : QStringList{u"visible.txt"_s};
        QCOMPARE(listed, expected);
    }

    // The application panel chooses an application bundle as one item and
    // enters other folders.
    void applicationPanelChoosesABundle_data()
    {
        // The rows cover a folder named like a bundle, a desktop entry file and an ordinary
        // folder.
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
        // Editor.app is a real folder with a Contents subfolder; Tools holds a desktop entry, so
        // it too is a non-empty folder.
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
            // A panel still visible after Open has entered a folder, so its directory is recorded.
            // Once an item has been chosen the panel is closed and the string stays empty.
            if (dialog && dialog->isVisible())
                shownAfterwards = dialog->directory().absolutePath();
            if (auto* left = QApplication::activeModalWidget())
                left->close();
        });
        tolva::QtDialogs dialogs;
        // Both flags are false in this FileChoice, unlike in the add panel tests.
        const auto result = dialogs.chooseFiles({QStringLiteral("SELECT APPLICATION ASSIGNED TO THE BUTTON"),
                                                 QString::fromStdString(dir.path()), false, false});
        // After entering Tools nothing was chosen: the lambda's close cancels the panel, so result
        // is empty and the panel's directory is Tools itself.
        if (entered) {
            QVERIFY(!result);
            QCOMPARE(shownAfterwards, QString::fromStdString(dir / selected.toStdString()));
        } else {
            QVERIFY2(shownAfterwards.isEmpty(), qPrintable(shownAfterwards));
            // The bundle or desktop entry is chosen as one absolute path, without entering it.
            QCOMPARE(result.value_or(QStringList()), QStringList{QString::fromStdString(dir / selected.toStdString())});
        }
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot in turn, feeding every test the
// rows of its _data slot.
QTEST_MAIN(RealDialogs)
#include "dialogs_test.moc"
