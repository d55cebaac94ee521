// What the completion of a save, restore or delete says, from its report.
#include <QtTest>

#include "gui/completion.h"
#include "support/scripted_dialogs.h"

using namespace Qt::StringLiterals;

// Registers Report with Qt's meta-type system, which the Report columns below and QFETCH need in
// order to store it and read it back.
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
        // Each row holds a report, the summary expected for it and the detail text expected, split
        // into lines.
        QTest::addColumn<tolva::Report>("report");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("details");
        // One report grows from row to row: each newRow takes the report as it stands, so later
        // add calls reach only the rows after it.
        tolva::Report device;
        device.add("/h/app", Outcome::Copied);
        // The expected summary still says one item, so this entry is not counted; it shows only as
        // its own skipped line, with its reason in parentheses.
        device.add("/h/app/tty", Outcome::SkippedSpecial, "a device can only be recreated by root; not copied", true);
        QTest::newRow("a device inside the only item")
            << device
            << QStringLiteral("The item was saved. Some special files inside it were left out; they are listed below.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s};
        // The counted items are now two, with the tty entry still aside, which gives the plural
        // summary; /h/two went through with no note, so it adds no line.
        device.add("/h/two", Outcome::Copied);
        QTest::newRow("a device inside one of two")
            << device
            << QStringLiteral("All 2 items saved. Some special files inside them were left out; they are listed below.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s};
        // There are three counted items and two were copied, which gives 2 of 3. The detail lines
        // keep the order the entries were added in, so the tty line comes before /h/gone.
        device.add("/h/gone", Outcome::Missing, "left out of the backup");
        QTest::newRow("a device inside and a missing item")
            << device
            << QStringLiteral("2 of 3 items saved. The others are listed below, each with the reason, "
                              "and so are special files left out of folders.")
            << QStringList{u"/h/app/tty: skipped (a device can only be recreated by root; not copied)"_s,
                           u"/h/gone: not there (left out of the backup)"_s};
        // Here the clean-up note hangs on the item itself, not on the report.
        tolva::Report cleanup;
        cleanup.add("/h/app", Outcome::Copied);
        // The item then gets a line of its own even with no note, and its clean-up problem follows
        // it, indented by four spaces.
        cleanup.items.back().cleanup.push_back(
            "removing the previous version: /h/app.tolva-leftover: not removed entirely");
        QTest::newRow("one item with a clean-up problem")
            << cleanup << QStringLiteral("The item was saved. See the notes below.")
            << QStringList{u"/h/app: copied"_s,
                           u"    removing the previous version: /h/app.tolva-leftover: not removed entirely"_s};
        tolva::Report link;
        // A copied item's note shows after it in parentheses; /h/app below has no note and gets no
        // line.
        link.add("/h/.vimrc", Outcome::Copied, "the backup holds a link to /d/vimrc, not /d/vimrc's content");
        link.add("/h/app", Outcome::Copied);
        // A report-level clean-up line stands unindented after all the item lines.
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
        // Every row here is described as a save with the same completion message; only the report
        // changes.
        const tolva::Completion completion =
            tolva::describeCompletion(report, QStringLiteral("Preferences saved."), QStringLiteral("saved"));
        // Each row has some detail to show, and the flag is expected false in all of them, even
        // where every counted item was copied.
        QVERIFY(!completion.everyItemWentThrough);
        QCOMPARE(completion.summary, summary);
        // The lines are joined by single newlines with none after the last; a trailing newline
        // would make the split end in an empty string and fail the comparison.
        QCOMPARE(completion.details.split(QLatin1Char('\n')), details);
    }

    // Where items failed, the heading says what failed and of which slot,
    // and every count agrees with its noun; where every item went through
    // with notes, the heading is the command's own completion message.
    void headingSaysWhatFailed_data()
    {
        using tolva::Outcome;
        // Verb and slot name are what describeCompletion is given; the three columns after them
        // are the expected flag, heading and summary.
        QTest::addColumn<tolva::Report>("report");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("slotName");
        QTest::addColumn<bool>("itemsFailed");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("summary");
        tolva::Report one;
        one.add("/h/.vimrc", Outcome::Failed, "Permission denied");
        // One failed item of one keeps the noun and pronoun singular, and the heading names both
        // the slot and the verb.
        QTest::newRow("the only item, restored")
            << one << u"restored"_s << u"vim"_s << true << u"vim could not be restored"_s
            << u"0 of 1 item restored. It is listed below with the reason."_s;
        // An empty slot name makes the heading speak of the preferences instead.
        QTest::newRow("the only item, of no slot")
            << one << u"deleted"_s << QString() << true << u"The preferences could not be deleted"_s
            << u"0 of 1 item deleted. It is listed below with the reason."_s;
        tolva::Report six;
        // Items 1 and 2 fail with the same reason, and items 3 to 6 are copied with an empty note,
        // so two of the six fail.
        for (int i = 1; i <= 6; ++i)
            six.add("/h/item" + std::to_string(i), i <= 2 ? Outcome::Failed : Outcome::Copied,
                    i <= 2 ? "No space left on device" : "");
        // The heading counts the failures, 2 of 6, while the summary counts what went through, 4
        // of 6.
        QTest::newRow("two of six, saved")
            << six << u"saved"_s << u"vim"_s << true << u"2 of 6 items of vim could not be saved"_s
            << u"4 of 6 items saved. The others are listed below, each with the reason."_s;
        tolva::Report none;
        // Missing items count as failures too; with none through and no slot, the heading becomes
        // the general one.
        none.add("/h/a", Outcome::Missing, "left out of the backup");
        none.add("/h/b", Outcome::Missing, "left out of the backup");
        QTest::newRow("none of two, put back")
            << none << u"put back"_s << QString() << true << u"Nothing went through"_s
            << u"0 of 2 items put back. They are listed below, each with the reason."_s;
        // This report has a report-level note and every item copied: nothing failed, so the
        // heading is the message passed in.
        tolva::Report noted;
        noted.add("/h/app", Outcome::Copied);
        noted.cleanup.push_back("after an earlier interrupted operation: /h/x: kept");
        QTest::newRow("every item with a note") << noted << u"saved"_s << u"vim"_s << false << u"Preferences saved."_s
                                                << u"The item was saved. See the notes below."_s;
    }
    void headingSaysWhatFailed()
    {
        QFETCH(tolva::Report, report);
        QFETCH(QString, verb);
        QFETCH(QString, slotName);
        const tolva::Completion completion =
            tolva::describeCompletion(report, QStringLiteral("Preferences saved."), verb, slotName);
        // QTEST reads the expected value from the named column itself, so these three need no
        // QFETCH.
        QTEST(completion.itemsFailed, "itemsFailed");
        QTEST(completion.heading, "heading");
        QTEST(completion.summary, "summary");
    }

    // The report warns where items failed and offers the next step; a
    // report of notes alone is no warning and offers nothing.
    void reportWarnsAndOffersTheNextStep()
    {
        using tolva::Outcome;
        // The scripted dialogs record each report shown and answer it from reportAnswers, one
        // answer per report, in order.
        tolva::test::ScriptedDialogs dialogs;
        tolva::Report failed;
        failed.add("/h/.vimrc", Outcome::Failed, "Permission denied");
        dialogs.reportAnswers = {tolva::Answer::Alternate, tolva::Answer::Confirm};
        // Answered with Alternate, this call returns true; answered with Confirm, the next call
        // returns false.
        QVERIFY(tolva::showCompletion(dialogs, failed, u"Preferences restored."_s, u"restored"_s, u"vim"_s,
                                      u"Restore an &Earlier Save…"_s));
        QVERIFY(!tolva::showCompletion(dialogs, failed, u"Preferences restored."_s, u"restored"_s, u"vim"_s,
                                       u"Restore an &Earlier Save…"_s));
        // One report is recorded per call; the first is checked for its severity, its title and
        // the next step it offered.
        QCOMPARE(dialogs.reports.size(), size_t(2));
        QCOMPARE(dialogs.reports[0].severity, tolva::Severity::Warning);
        QCOMPARE(dialogs.reports[0].title, u"vim could not be restored"_s);
        QCOMPARE(dialogs.reports[0].nextStep, std::optional<QString>(u"Restore an &Earlier Save…"_s));

        tolva::Report noted;
        noted.add("/h/app", Outcome::Copied, "the backup holds a link to /d/vimrc, not /d/vimrc's content");
        // Even when answered with Alternate, this call returns false, since a report of notes
        // alone offers no next step.
        dialogs.reportAnswers = {tolva::Answer::Alternate};
        QVERIFY(!tolva::showCompletion(dialogs, noted, u"Preferences restored."_s, u"restored"_s, u"vim"_s,
                                       u"Restore an &Earlier Save…"_s));
        // This is the third report shown in this test, after the two above.
        QCOMPARE(dialogs.reports[2].severity, tolva::Severity::Information);
        QVERIFY(!dialogs.reports[2].nextStep);
        QCOMPARE(dialogs.reports[2].title, u"Preferences restored."_s);
    }
};

QTEST_MAIN(CompletionText)
#include "completion_test.moc"
