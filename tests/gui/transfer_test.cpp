// File › Export Slots…: the question the window asks, the file it writes off
// its thread, and what it says, on real temporary trees.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "core/base/log.h"
#include "gui/export_dialog.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

const std::string kSafari = "03-/Applications/Safari.app";

// Slot 3 with one settings file saved twice.
std::string seedSavedSlot(WindowFixture& f)
{
    const std::string file = f.dir / "live/safari/prefs.plist";
    QDir().mkpath(QString::fromStdString(f.dir / "live/safari"));
    writeFile(file, "v1");
    f.seedSlot(kSafari, {file});
    f.start();
    f.click(SaveTab, 3);
    writeFile(file, "v2");
    f.click(SaveTab, 3);
    f.dialogs.alerts.clear();
    return file;
}

bool isZstd(const std::string& path)
{
    return QByteArray::fromStdString(readFile(path)).startsWith(QByteArray::fromHex("28b52ffd"));
}

}  // namespace

class Transfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolva::installLogFormat(u"transfer_test"_s); }

    void exportWritesTheChosenSlotsAndSaysSo()
    {
        WindowFixture f;
        seedSavedSlot(f);
        const std::string path = f.dir / "export.tar.zst";
        f.dialogs.exportAnswers.push_back(tolva::ExportAnswer{{3}, true, QString::fromStdString(path)});
        f.action("actionExportSlots")->trigger();

        QCOMPARE(f.dialogs.exportQuestions.size(), size_t(1));
        const tolva::ExportQuestion& question = f.dialogs.exportQuestions[0];
        QCOMPARE(question.offers.size(), size_t(1));
        QCOMPARE(question.offers[0].slot, 3);
        QCOMPARE(question.offers[0].name, u"Safari"_s);
        QCOMPARE(question.offers[0].saves, 2);
        QVERIFY(question.suggestedPath.endsWith(u".tar.zst"_s));
        QVERIFY(isZstd(path));
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].title, u"Slots exported"_s);
        QVERIFY2(f.dialogs.alerts[0].message.startsWith(u"1 slot exported to "_s + QString::fromStdString(path)),
                 qPrintable(f.dialogs.alerts[0].message));
    }

    void cancelledNothingToExportOrAFileInTheWay()
    {
        {
            WindowFixture f;
            f.start();
            f.action("actionExportSlots")->trigger();
            QVERIFY(f.dialogs.exportQuestions.empty());
            QCOMPARE(f.dialogs.alerts.at(0).title, u"Nothing to export"_s);
        }
        WindowFixture f;
        seedSavedSlot(f);
        const std::string path = f.dir / "export.tar.zst";
        f.action("actionExportSlots")->trigger();  // cancelled
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
        QVERIFY(f.dialogs.alerts.empty());

        writeFile(path, "the user's file");
        f.dialogs.exportAnswers.push_back(tolva::ExportAnswer{{3}, false, QString::fromStdString(path)});
        f.action("actionExportSlots")->trigger();
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        QCOMPARE(f.dialogs.reports[0].title, u"The slots could not be exported"_s);
        QCOMPARE(f.dialogs.reports[0].severity, tolva::Severity::Warning);
        QCOMPARE(readFile(path), std::string("the user's file"));
    }

    // The dialog offers Export only for a whole answer, and names the file
    // after what it holds.
    void dialogAsksForAWholeAnswer()
    {
        tolva::ExportQuestion question{{{3, u"Safari"_s, 2}, {5, u"Vim"_s, 0}}, u"/tmp/x/tolva.tar.zst"_s};
        tolva::ExportDialog dialog(question);
        auto* list = dialog.findChild<QListWidget*>();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QPushButton* exportButton = nullptr;
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                exportButton = qobject_cast<QPushButton*>(button);
        QVERIFY(list && exportButton);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(1)->text().contains(u"never saved"_s));
        QVERIFY(exportButton->isEnabled());
        QCOMPARE(dialog.answer().chosenSlots, (std::vector<int>{3, 5}));

        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!exportButton->isEnabled());
        list->item(1)->setCheckState(Qt::Checked);
        QVERIFY(exportButton->isEnabled());

        QCheckBox* encrypt = nullptr;
        for (auto* box : dialog.findChildren<QCheckBox*>())
            if (box->text().contains(u"ncrypt"_s))
                encrypt = box;
        QVERIFY(encrypt);
        encrypt->setChecked(true);
        QVERIFY2(!exportButton->isEnabled(), "no passphrase yet");
        QList<QLineEdit*> secrets;
        for (auto* field : dialog.findChildren<QLineEdit*>())
            if (field->echoMode() == QLineEdit::Password)
                secrets << field;
        QCOMPARE(secrets.size(), qsizetype(2));
        secrets[0]->setText(u"correct horse"_s);
        secrets[1]->setText(u"correct hose"_s);
        QVERIFY(!exportButton->isEnabled());
        secrets[1]->setText(u"correct horse"_s);
        QVERIFY(exportButton->isEnabled());
        const tolva::ExportAnswer answer = dialog.answer();
        QCOMPARE(answer.path, u"/tmp/x/tolva.tar.zst.enc"_s);
        QCOMPARE(answer.passphrase.value_or(QByteArray()), QByteArray("correct horse"));
        encrypt->setChecked(false);
        QCOMPARE(dialog.answer().path, u"/tmp/x/tolva.tar.zst"_s);
        QVERIFY(!dialog.answer().passphrase);
    }
};

QTEST_MAIN(Transfer)
#include "transfer_test.moc"
