// What the completion of a save, restore or delete says, from its report.
#include <QtTest>

#include "gui/completion.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(tolva::Report)

class CompletionText : public QObject {
    Q_OBJECT

private slots:
    // What the completion says: listed items are counted, nothing else; a
    // special file left out of a folder, a note on an item that went through,
    // and a clean-up problem are lines of their own, the last under its item.
    void completionCountsListedItemsOnly_data()
    {
        using tolva::Outcome;
        QTest::addColumn<tolva::Report>("report");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("details");
        tolva::Report device;
        device.add("/h/app", Outcome::Copied);
        device.add("/h/app/tty", Outcome::SkippedSpecial, "a device can only be recreated by root; not copied", true);
        QTest::newRow("a device inside the only item")
            << device << QStringLiteral("The item was saved. Some special files inside it were left out; they are listed below.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s};
        device.add("/h/two", Outcome::Copied);
        QTest::newRow("a device inside one of two")
            << device << QStringLiteral("All 2 items saved. Some special files inside them were left out; they are listed below.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s};
        device.add("/h/gone", Outcome::Missing, "left out of the backup");
        QTest::newRow("a device inside and a missing item")
            << device
            << QStringLiteral("2 of 3 items saved. The others are listed below, each with the reason, "
                              "and so are special files left out of folders.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s,
                           u"/h/gone: not there (left out of the backup)"_s};
        tolva::Report cleanup;
        cleanup.add("/h/app", Outcome::Copied);
        cleanup.items.back().cleanup.push_back("removing the previous version: /h/app.tolva-leftover: not removed entirely");
        QTest::newRow("one item with a clean-up problem")
            << cleanup << QStringLiteral("The item was saved. See the notes below.")
            << QStringList{u"/h/app: copied"_s, u"    removing the previous version: /h/app.tolva-leftover: not removed entirely"_s};
        tolva::Report link;
        link.add("/h/.vimrc", Outcome::Copied, "the backup holds a link to /d/vimrc, not /d/vimrc's content");
        link.add("/h/app", Outcome::Copied);
        link.cleanup.push_back("after an earlier interrupted operation: /h/x: kept");
        QTest::newRow("a link item and an earlier operation's leftover")
            << link << QStringLiteral("All 2 items saved. See the notes below.")
            << QStringList{u"/h/.vimrc: copied (the backup holds a link to /d/vimrc, not /d/vimrc's content)"_s,
                           u"after an earlier interrupted operation: /h/x: kept"_s};
    }
    void completionCountsListedItemsOnly()
    {
        QFETCH(tolva::Report, report);
        QFETCH(QString, summary);
        QFETCH(QStringList, details);
        const tolva::Completion completion =
            tolva::describeCompletion(report, QStringLiteral("Preferences saved."), QStringLiteral("saved"));
        QVERIFY(!completion.everyItemWentThrough);
        QCOMPARE(completion.summary, summary);
        QCOMPARE(completion.details.split(QLatin1Char('\n')), details);
    }

};

QTEST_MAIN(CompletionText)
#include "completion_test.moc"
