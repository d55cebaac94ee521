// The status line under each slot on real trees: when it was saved, how many
// files changed since, worked out after the window shows and again after
// each command; the words for each age and count.
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "core/base/log.h"
#include "gui/slot_status_text.h"
#include "gui/slot_status_watcher.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// Slot 3's seeded key: the two-digit slot number, a dash, then the application's path.
const std::string kSafari = "03-/Applications/Safari.app";

// Each tab has its own status label for each slot, found by the name slotWidgetName builds from
// the tab and slot.
QLabel* statusLine(WindowFixture& f, Tab tab, int slot)
{
    return f.find<QLabel>(slotWidgetName("status", tab, slot));
}

void waitForStatuses(WindowFixture& f)
{
    auto* watcher = f.window->findChild<tolva::SlotStatusWatcher*>();
    QVERIFY(watcher);
    // The spy starts counting only here, so an allKnown emitted before the call is missed. The
    // wait needs a fresh emission, which is why each caller first starts or triggers new work. It
    // fails after 10 seconds.
    QSignalSpy known(watcher, &tolva::SlotStatusWatcher::allKnown);
    QVERIFY(known.wait(10000));
}

}  // namespace

class Status : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolva::installLogFormat(u"status_test"_s); }

    // One item, a folder of two files: the save stores both, and the counts below come from edits
    // made inside that folder.
    void statusFollowsSavesAndChanges()
    {
        WindowFixture f;
        const std::string folder = f.dir / "live/safari";
        QDir().mkpath(QString::fromStdString(folder));
        writeFile(folder + "/prefs.plist", "v1");
        writeFile(folder + "/other.plist", "o1");
        f.seedSlot(kSafari, {folder});
        f.start();
        // Worked out after the window shows, never before it.
        QCOMPARE(statusLine(f, RestoreTab, 3)->text(), QString());
        waitForStatuses(f);
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab, ConfigureTab})
            QCOMPARE(statusLine(f, tab, 3)->text(), u"Never saved"_s);
        // Slot 1 has no application, so it gets no status at all, not even "Never saved".
        QCOMPARE(statusLine(f, SaveTab, 1)->text(), QString());  // unassigned

        f.click(SaveTab, 3);
        waitForStatuses(f);
        QCOMPARE(statusLine(f, SaveTab, 3)->text(), u"Saved just now"_s);
        // The Save tab shows only when the slot was saved. The Restore tab also shows what changed
        // since.
        QCOMPARE(statusLine(f, RestoreTab, 3)->text(), u"Saved just now\nUnchanged since"_s);

        writeFile(folder + "/prefs.plist", "v2, longer");
        writeFile(folder + "/new.plist", "n");
        f.tabs()->setCurrentIndex(SaveTab);
        // Leaving the tab and coming back starts the work again; without it the edits above would
        // go unseen.
        f.tabs()->setCurrentIndex(RestoreTab);  // looked at again: worked out again
        waitForStatuses(f);
        QCOMPARE(statusLine(f, RestoreTab, 3)->text(), u"Saved just now\n2 files changed since"_s);
        QCOMPARE(statusLine(f, SaveTab, 3)->text(), u"Saved just now"_s);
        // new.plist is added and prefs.plist changed; other.plist is untouched, so 2 of the 3
        // files count.
        QVERIFY(statusLine(f, RestoreTab, 3)->toolTip().contains(u"1 added, 0 removed, 1 changed (2 files)"_s));

        // The button keeps its name; a screen reader hears the status as its description.
        QToolButton* button = f.button(RestoreTab, 3);
        QCOMPARE(button->accessibleName(), u"Restore slot 3"_s);
        // The two status lines joined by a comma instead of a line break.
        QCOMPARE(button->accessibleDescription(), u"Saved just now, 2 files changed since"_s);

        f.click(RestoreTab, 3);
        waitForStatuses(f);
        // The folder is put back whole: the new file goes too.
        QCOMPARE(statusLine(f, RestoreTab, 3)->text(), u"Saved just now\nUnchanged since"_s);
    }

    void wordsForEachAgeAndCount_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("savedWords");
        QTest::addColumn<QString>("changeWords");
        // The unsaved row expects no change words at all, not "Unchanged since".
        QTest::newRow("never") << false << qint64(0) << 0 << u"Never saved"_s << QString();
        QTest::newRow("now") << true << qint64(20) << 0 << u"Saved just now"_s << u"Unchanged since"_s;
        QTest::newRow("a minute") << true << qint64(61) << 1 << u"Saved 1 minute ago"_s << u"1 file changed since"_s;
        // 3 hours and 5 seconds still reads as 3 hours; 61 seconds reads as the singular "1
        // minute".
        QTest::newRow("hours") << true << qint64(3 * 3600 + 5) << 2 << u"Saved 3 hours ago"_s
                               << u"2 files changed since"_s;
        QTest::newRow("days") << true << qint64(3 * 86400 + 7) << 0 << u"Saved 3 days ago"_s << u"Unchanged since"_s;
    }

    void wordsForEachAgeAndCount()
    {
        QFETCH(bool, saved);
        QFETCH(qint64, secondsAgo);
        QFETCH(int, files);
        const QDateTime now = QDateTime::currentDateTime();
        tolva::SlotStatus status;
        status.saved = saved;
        // The same now goes to savedText, so the age is exactly secondsAgo. The time is in
        // milliseconds since the epoch.
        status.saveTime = now.addSecs(-secondsAgo).toMSecsSinceEpoch();
        status.changedFiles = std::size_t(files);
        // Both counts get the same number, so the expected words hold whichever of the two
        // changesText reads.
        status.changed = std::size_t(files);
        QTEST(tolva::savedText(status, now), "savedWords");
        QTEST(tolva::changesText(status), "changeWords");
    }

    void oldOrFutureSavesShowTheirDate()
    {
        const QDateTime now = QDateTime::currentDateTime();
        tolva::SlotStatus status;
        status.saved = true;
        // Forty days back and one hour ahead both fall outside the relative words, so each shows a
        // date.
        for (qint64 offset : {-40 * 86400LL, 3600LL}) {
            status.saveTime = now.addSecs(offset).toMSecsSinceEpoch();
            QVERIFY(tolva::savedText(status, now).startsWith(u"Saved on "_s));
        }
    }
};

QTEST_MAIN(Status)
#include "status_test.moc"
