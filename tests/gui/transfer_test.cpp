// File › Export Slots… and File › Import…: the questions the window asks,
// the files it writes off its thread, and what it says, on real temporary
// trees: an export made by one window (its own data folder and home) is
// imported by another.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/backup/history/history.h"
#include "core/base/log.h"
#include "gui/export_dialog.h"
#include "gui/import_preview.h"
#include "gui/qt_dialogs.h"
#include "gui/slot_list_model.h"
#include "support/window_fixture.h"

using namespace tolva::test;
using namespace Qt::StringLiterals;

namespace {

// The key joins a two-digit slot number and a dash to the application's path, the same form the
// full-slots case builds with zero padding; slot 3 sits at index 2 of the key lists.
const std::string kSafari = "03-/Applications/Safari.app";

// Slot 3 with one settings file saved twice.
std::string seedSavedSlot(WindowFixture& f)
{
    // The live file sits under the fixture's temporary folder, not under its home, so its path is
    // kept as it is.
    const std::string file = f.dir / "live/safari/prefs.plist";
    QDir().mkpath(QString::fromStdString(f.dir / "live/safari"));
    writeFile(file, "v1");
    f.seedSlot(kSafari, {file});
    f.start();
    // Each click saves slot 3, and the file changes between the two clicks, so callers that ask
    // for two saves get them.
    f.click(SaveTab, 3);
    writeFile(file, "v2");
    f.click(SaveTab, 3);
    // The saves raise alerts of their own; clearing them lets each test count only the alerts of
    // the action it runs.
    f.dialogs.alerts.clear();
    return file;
}

// Reads the whole file into memory and checks its first four bytes against a fixed signature; a
// shorter or missing file gives false.
bool isZstd(const std::string& path)
{
    return QByteArray::fromStdString(readFile(path)).startsWith(QByteArray::fromHex("28b52ffd"));
}

// Used both to seal the export and to open it again; a passphrase that differs by one letter is
// what the wrong-passphrase case types.
const char* const kPassphrase = "correct horse";

// Slot 3, "Browser" with Safari, saved twice and exported with both saves
// from another window, its own data folder and home: a folder under that
// home whose file names the home, and a file outside it.
// The export is made plain and encrypted; the files outlive that window.
struct MadeExport {
    // Declared first because the paths below are built from it when the members are set up in
    // order; the files stay until this struct goes, long after the exporting window has closed.
    TempDir files;
    std::string plain = files / "safari.tar.zst";
    std::string sealed = files / "safari.tar.zst.enc";
    std::string outside = files / "safari.conf";
    // Set by makeExport to the exporting window's home; the preview has to report it as the file's
    // home.
    std::string fromHome;
};

// The exporting window is a local, so its data folder and home disappear on return and only what
// lies in made.files is left. A failed QVERIFY here only leaves this function, so each caller
// checks QTest::currentTestFailed before going on.
void makeExport(MadeExport& made)
{
    WindowFixture other;
    made.fromHome = other.dir / "home";
    const std::string folder = made.fromHome + "/.config/safari";
    QDir().mkpath(QString::fromStdString(folder));
    // The file names its own folder, which lies under the exporting home, so an import under
    // another home has to rewrite that path.
    writeFile(folder + "/prefs.conf", "cache=" + folder + "/cache\n");
    // This file lies outside the exporting home, so its path is expected to come through
    // unchanged.
    writeFile(made.outside, "outside");
    // Every slot starts unassigned, and the names list starts as a copy of the keys.
    tolva::StringList keys(tolva::kSlotCount, tolva::kUnassigned), names = keys;
    keys[2] = kSafari;
    names[2] = "Browser";
    // Slot 3 gets the folder under the home and the file outside it, in that order; the imported
    // list keeps that order.
    other.seed(keys, names, {{kSafari, {folder, made.outside}}});
    other.start();
    other.click(SaveTab, 3);
    // Changing the content between the two saves gives two saves that both hold the file; the
    // preview must still name the rewritten path only once.
    writeFile(folder + "/prefs.conf", "cache=" + folder + "/cache2\n");
    other.click(SaveTab, 3);
    // The answer is queued before the action runs and is taken by its export question; with no
    // answer queued the export counts as cancelled.
    other.dialogs.exportAnswers.push_back(tolva::ExportAnswer{{3}, true, QString::fromStdString(made.plain)});
    other.action("actionExportSlots")->trigger();
    // The second export is the same slot with a passphrase, written to the path that ends in .enc.
    other.dialogs.exportAnswers.push_back(
        tolva::ExportAnswer{{3}, true, QString::fromStdString(made.sealed), QByteArray(kPassphrase)});
    other.action("actionExportSlots")->trigger();
    QVERIFY(exists(made.plain));
    QVERIFY(exists(made.sealed));
}

// File › Import… of `file`, the preview answered Import or Cancel.
void importInto(WindowFixture& f, const std::string& file, bool import)
{
    // The chosen file and the preview's answer are both queued before the action runs; the checks
    // that follow each call run right away, so the action has finished by the time trigger
    // returns.
    f.dialogs.choices.push_back(QStringList{QString::fromStdString(file)});
    f.dialogs.importAnswers.push_back(import);
    f.action("actionImport")->trigger();
}

// Every path under a folder, with each file's size and time: what "nothing
// was written" is checked against.
QStringList treeOf(const std::string& folder)
{
    // Each entry joins a path, its size and its modification time in milliseconds, so a new,
    // removed, resized or rewritten entry changes the list.
    QStringList entries;
    // Hidden and system entries are included because the data folders and the home hold
    // dot-folders; the . and .. entries are left out.
    QDirIterator it(QString::fromStdString(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes the list independent of the order in which the iterator walks the tree, so two
    // snapshots can be compared directly.
    entries.sort();
    return entries;
}

size_t savesOf(const WindowFixture& f, const std::string& key)
{
    // Counts the saves listed in the store's install folder, in the backup folder whose name is
    // derived from the slot key.
    return tolva::listSaves(f.store->installFolder(), tolva::slotBackupFolderName(key)).size();
}

// A preview built by hand lets the dialog be tested without a real file; `saves` alone decides
// whether Import can be offered.
tolva::ImportPreview twoSlotPreview(int saves)
{
    tolva::ImportPreview preview;
    preview.file = u"/tmp/safari.tar.zst"_s;
    preview.machine = u"laptop"_s;
    preview.user = u"alice"_s;
    preview.home = u"/home/alice"_s;
    preview.date = u"Sunday, 13 December 2026, 10:25"_s;
    preview.saves = saves;
    // This row's name matches its application, it has two saves, lands in slot 5, and has two
    // items: one under the home, mapped to another path, and one marked outside the home.
    preview.exportedSlots.push_back({u"Safari"_s,
                                     u"Safari"_s,
                                     2,
                                     u"Sunday, 13 December 2026, 10:20"_s,
                                     u"1.2 KB"_s,
                                     5,
                                     u"Slot 5, which gets the application"_s,
                                     {{u"~/.config/safari"_s, u"/home/bob/.config/safari"_s, false, {}},
                                      {u"/etc/safari.conf"_s, u"/etc/safari.conf"_s, true, {}}}});
    // This row has no saves and slot 0, the same pair the full-slots import reports for a slot
    // that cannot land; its empty latest-save text is shown as "never saved".
    preview.exportedSlots.push_back(
        {u"Notes"_s, u"Gnote"_s, 0, {}, {}, 0, u"Not imported: every slot here has an application already"_s, {}});
    // One entry in each list, so the dialog shows both lists; the last preview case clears them to
    // check that they are left out.
    preview.rewritten << u"/home/bob/.config/safari/prefs.conf"_s;
    preview.refused << u"Not imported: slot 5, save of 2026-12-13T10:20:00.000+01:00 (the file does not hold it)"_s;
    return preview;
}

}  // namespace

class Transfer : public QObject {
    Q_OBJECT

private slots:
    // Installed once, before any test function runs.
    void initTestCase() { tolva::installLogFormat(u"transfer_test"_s); }

    void exportWritesTheChosenSlotsAndSaysSo()
    {
        WindowFixture f;
        seedSavedSlot(f);
        const std::string path = f.dir / "export.tar.zst";
        // Only slot 3 is chosen, and the file is written to a path inside the fixture's folder.
        f.dialogs.exportAnswers.push_back(tolva::ExportAnswer{{3}, true, QString::fromStdString(path)});
        f.action("actionExportSlots")->trigger();

        // Exactly one question is asked, and it offers only the one assigned slot, with its name
        // and both saves.
        QCOMPARE(f.dialogs.exportQuestions.size(), size_t(1));
        const tolva::ExportQuestion& question = f.dialogs.exportQuestions[0];
        QCOMPARE(question.offers.size(), size_t(1));
        QCOMPARE(question.offers[0].slot, 3);
        QCOMPARE(question.offers[0].name, u"Safari"_s);
        QCOMPARE(question.offers[0].saves, 2);
        QVERIFY(question.suggestedPath.endsWith(u".tar.zst"_s));
        // The written file has to begin with the expected signature.
        QVERIFY(isZstd(path));
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].title, u"Slots exported"_s);
        // The message starts with the slot count and the full path; anything after that is not
        // checked.
        QVERIFY2(f.dialogs.alerts[0].message.startsWith(u"1 slot exported to "_s + QString::fromStdString(path)),
                 qPrintable(f.dialogs.alerts[0].message));
    }

    void cancelledNothingToExportOrAFileInTheWay()
    {
        {
            // A window with no assigned slots asks nothing and says there is nothing to export.
            WindowFixture f;
            f.start();
            f.action("actionExportSlots")->trigger();
            QVERIFY(f.dialogs.exportQuestions.empty());
            QCOMPARE(f.dialogs.alerts.at(0).title, u"Nothing to export"_s);
        }
        WindowFixture f;
        seedSavedSlot(f);
        const std::string path = f.dir / "export.tar.zst";
        // No answer is queued, so the question counts as cancelled: no file is written and nothing
        // is said.
        f.action("actionExportSlots")->trigger();  // cancelled
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
        QVERIFY(f.dialogs.alerts.empty());

        // A file already at the path, with the answer's flag false, gives one warning report and
        // leaves the file's content as it was.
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
        // One offer has two saves and the other none, which the list has to mark as never saved.
        tolva::ExportQuestion question{{{3, u"Safari"_s, 2}, {5, u"Vim"_s, 0}}, u"/tmp/x/tolva.tar.zst"_s};
        tolva::ExportDialog dialog(question);
        auto* list = dialog.findChild<QListWidget*>();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // The Export button is found by its accept role, not by its text.
        QPushButton* exportButton = nullptr;
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                exportButton = qobject_cast<QPushButton*>(button);
        QVERIFY(list && exportButton);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(1)->text().contains(u"never saved"_s));
        QVERIFY(exportButton->isEnabled());
        // Both offers start ticked, so a fresh dialog already gives a whole answer.
        QCOMPARE(dialog.answer().chosenSlots, (std::vector<int>{3, 5}));

        // With no slot ticked Export is disabled; ticking any one slot enables it again.
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!exportButton->isEnabled());
        list->item(1)->setCheckState(Qt::Checked);
        QVERIFY(exportButton->isEnabled());

        // The checkbox is matched on a piece of its text that is the same whether or not the first
        // letter is capitalised.
        QCheckBox* encrypt = nullptr;
        for (auto* box : dialog.findChildren<QCheckBox*>())
            if (box->text().contains(u"ncrypt"_s))
                encrypt = box;
        QVERIFY(encrypt);
        encrypt->setChecked(true);
        QVERIFY2(!exportButton->isEnabled(), "no passphrase yet");
        // Two password fields, an entry and a confirmation; Export stays disabled until both hold
        // the same text.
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
        // Encrypting adds .enc to the suggested path, and turning it off removes the suffix and
        // the passphrase.
        QCOMPARE(answer.path, u"/tmp/x/tolva.tar.zst.enc"_s);
        QCOMPARE(answer.passphrase.value_or(QByteArray()), QByteArray("correct horse"));
        encrypt->setChecked(false);
        QCOMPARE(dialog.answer().path, u"/tmp/x/tolva.tar.zst"_s);
        QVERIFY(!dialog.answer().passphrase);
    }

    // The export lands in the first free slot, which gets its application,
    // name and list under this home; its save is made and listed, no live
    // item is touched, and the window shows the slot and its status.
    void importLandsTheSlotAndMakesItsSaves()
    {
        MadeExport made;
        makeExport(made);
        // makeExport's own QVERIFY only leaves makeExport, so the test stops here if the export
        // failed.
        if (QTest::currentTestFailed())
            return;
        WindowFixture f;
        f.start();
        const QString home = QString::fromStdString(f.dir / "home");
        importInto(f, made.plain, true);

        // The file is picked through one file dialog whose filters accept both plain and encrypted
        // exports.
        QCOMPARE(f.dialogs.fileChoices.size(), size_t(1));
        QVERIFY(f.dialogs.fileChoices[0].nameFilters.contains(u"Exports (*.tar.zst *.tar.zst.enc)"_s));
        QVERIFY2(f.dialogs.passphraseTitles.empty(), "a plain file asks no passphrase");
        // A plain file asks for no passphrase; the checking step and the import step each show
        // their own progress title, in that order.
        QCOMPARE(f.dialogs.progressTitles, (std::vector<QString>{u"Checking the file…"_s, u"Importing…"_s}));
        QCOMPARE(f.dialogs.importPreviews.size(), size_t(1));
        const tolva::ImportPreview& preview = f.dialogs.importPreviews[0];
        QCOMPARE(preview.home, QString::fromStdString(made.fromHome));
        QVERIFY(!preview.date.isEmpty());
        QCOMPARE(preview.saves, 2);
        QCOMPARE(preview.exportedSlots.size(), size_t(1));
        const tolva::ImportPreviewSlot& row = preview.exportedSlots[0];
        QCOMPARE(row.name, u"Browser"_s);
        QCOMPARE(row.application, u"Safari"_s);
        QCOMPARE(row.saves, 2);
        QVERIFY(!row.latest.isEmpty() && !row.size.isEmpty());
        // A fresh window has every slot free, so the first free one is slot 1.
        QCOMPARE(row.slot, 1);
        QCOMPARE(row.landing, u"Slot 1, which gets the application"_s);
        QCOMPARE(row.items.size(), size_t(2));
        QCOMPARE(row.items[0].exported, u"~/.config/safari"_s);
        // The path under the exporting home is mapped under this home; the path outside it is kept
        // unchanged.
        QCOMPARE(row.items[0].here, home + u"/.config/safari"_s);
        QVERIFY(!row.items[0].outsideHome);
        QCOMPARE(row.items[1].here, QString::fromStdString(made.outside));
        QVERIFY(row.items[1].outsideHome);
        // Rewritten in both saves, named once.
        QCOMPARE(preview.rewritten, QStringList{home + u"/.config/safari/prefs.conf"_s});
        QVERIFY(preview.refused.isEmpty());

        // The stored key takes the landing slot's number in place of the exported one.
        const std::string key = "01-/Applications/Safari.app";
        const tolva::StoreData stored = f.onDisk();
        QCOMPARE(stored.slotKeys[0], key);
        QCOMPARE(stored.slotNames[0], std::string("Browser"));
        QCOMPARE(stored.preferenceLists.at(key),
                 (tolva::StringList{home.toStdString() + "/.config/safari", made.outside}));
        QCOMPARE(savesOf(f, key), size_t(2));
        // Importing writes saves only: the live folder is not created until a slot is restored.
        QVERIFY2(!exists(home.toStdString() + "/.config/safari"), "the live item is left to a restore");

        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        const ShownReport& report = f.dialogs.reports[0];
        QCOMPARE(report.title, u"Saves imported"_s);
        QCOMPARE(report.summary, u"2 saves imported. Restore a slot to put its settings in place; Edit › Undo can "
                                 u"take that back."_s);
        QCOMPARE(report.severity, tolva::Severity::Information);
        QVERIFY2(report.details.contains(u"Rewritten: "_s + home + u"/.config/safari/prefs.conf"_s),
                 qPrintable(report.details));
        // The rewritten path is named once in the details even though both saves hold it.
        QCOMPARE(report.details.count(u"Rewritten: "_s), qsizetype(1));

        // The window shows the slot and works its status out again.
        QCOMPARE(f.nameField(ConfigureTab, 1)->text(), u"Browser"_s);
        auto* model = f.window->findChild<tolva::SlotListModel*>();
        // The slot's status is worked out after the import returns, so the test waits for it
        // instead of checking once.
        QTRY_VERIFY(!model->index(0).data(tolva::SlotListModel::SavedRole).toString().isEmpty());

        // Edit › Undo takes the slot's change back; the save stays in its history.
        QAction* undo = f.action("actionUndo");
        // The undo text counts the slots; undoing unassigns slot 1 but leaves its two saves in the
        // history.
        QCOMPARE(undo->text(), u"&Undo Import of 1 Slot"_s);
        undo->trigger();
        QCOMPARE(f.onDisk().slotKeys[0], tolva::kUnassigned);
        QCOMPARE(savesOf(f, key), size_t(2));
    }

    // Where the slot lands follows the slots here: the slot that holds its
    // application already takes the save, its list kept (here it holds the
    // items already, so only the new save changes its status); with every
    // slot taken, nothing can be imported and nothing is.
    void importLandsWhereTheSlotsHereLeaveRoom()
    {
        MadeExport made;
        makeExport(made);
        if (QTest::currentTestFailed())
            return;
        {
            WindowFixture f;
            const std::string home = f.dir / "home";
            // Slot 5 already holds the application, with an extra item ahead of the two exported
            // paths.
            const std::string key = "05-/Applications/Safari.app";
            const tolva::StringList list{home + "/.safari-extra", home + "/.config/safari", made.outside};
            f.seedSlot(key, list);
            f.start();
            auto* model = f.window->findChild<tolva::SlotListModel*>();
            // Row 4 of the model is slot 5; its status text is read before and after the import to
            // see it change.
            const auto saved = [model] { return model->index(4).data(tolva::SlotListModel::SavedRole).toString(); };
            // The first status is worked out after start, so the test waits for it before taking
            // it as the never-saved value.
            QTRY_VERIFY(!saved().isEmpty());
            const QString neverSaved = saved();
            importInto(f, made.plain, true);
            QCOMPARE(f.dialogs.importPreviews.size(), size_t(1));
            QCOMPARE(f.dialogs.importPreviews[0].exportedSlots[0].slot, 5);
            QCOMPARE(f.dialogs.importPreviews[0].exportedSlots[0].landing, u"Slot 5, which holds it already"_s);
            const tolva::StoreData stored = f.onDisk();
            QCOMPARE(stored.slotKeys[4], key);
            QCOMPARE(stored.slotKeys[0], tolva::kUnassigned);
            // The existing list is kept exactly, extra item and order included, while the two
            // saves are added.
            QCOMPARE(stored.preferenceLists.at(key), list);
            QCOMPARE(savesOf(f, key), size_t(2));
            QTRY_VERIFY(saved() != neverSaved);
        }
        WindowFixture f;
        tolva::StringList keys;
        // Every slot gets a distinct key, for example "07-/usr/bin/tool7" for slot 7, so no slot
        // is free.
        for (int slot = 1; slot <= tolva::kSlotCount; ++slot)
            keys.push_back(
                QStringLiteral("%1-/usr/bin/tool%2").arg(slot, 2, 10, QLatin1Char('0')).arg(slot).toStdString());
        f.seed(keys, tolva::StringList(tolva::kSlotCount, tolva::kUnassigned));
        f.start();
        const QStringList before = treeOf(f.dir.path());
        // Import is answered yes, yet with no slot free there are zero saves to make, so nothing
        // may change on disk and no report is shown.
        importInto(f, made.plain, true);  // answered Import, though the preview offers none
        QCOMPARE(f.dialogs.importPreviews.size(), size_t(1));
        const tolva::ImportPreview& preview = f.dialogs.importPreviews[0];
        QCOMPARE(preview.saves, 0);
        QCOMPARE(preview.exportedSlots[0].slot, 0);
        QCOMPARE(preview.exportedSlots[0].landing, u"Not imported: every slot here has an application already"_s);
        QCOMPARE(f.onDisk().slotKeys, keys);
        QCOMPARE(treeOf(f.dir.path()), before);
        QVERIFY(f.dialogs.reports.empty());
    }

    // Cancelled at the file or at the preview: nothing is written.
    void cancelledImportWritesNothing()
    {
        MadeExport made;
        makeExport(made);
        if (QTest::currentTestFailed())
            return;
        WindowFixture f;
        f.start();
        const QStringList before = treeOf(f.dir.path());
        // No file is queued, so the choice comes back empty and the action stops before any
        // progress or preview.
        f.action("actionImport")->trigger();  // no file chosen
        QVERIFY(f.dialogs.progressTitles.empty());
        QVERIFY(f.dialogs.importPreviews.empty());

        // Cancelling at the preview leaves only the checking step's progress, with no write and
        // nothing said.
        importInto(f, made.plain, false);
        QCOMPARE(f.dialogs.importPreviews.size(), size_t(1));
        QCOMPARE(f.dialogs.progressTitles, std::vector<QString>{u"Checking the file…"_s});
        QCOMPARE(treeOf(f.dir.path()), before);
        // held() reads the store kept in memory, so this also shows that nothing changed before
        // any write.
        QCOMPARE(f.held().slotKeys, tolva::StringList(tolva::kSlotCount, tolva::kUnassigned));
        QVERIFY(f.dialogs.reports.empty());
        QVERIFY(f.dialogs.alerts.empty());
    }

    // An encrypted file asks its passphrase: a wrong one is said so and
    // imports nothing, a cancelled one stops there, the right one imports.
    void encryptedImportAsksThePassphrase()
    {
        MadeExport made;
        makeExport(made);
        if (QTest::currentTestFailed())
            return;
        WindowFixture f;
        f.start();
        const QStringList before = treeOf(f.dir.path());

        // A wrong passphrase ends the import before any preview, with one warning report and an
        // unchanged tree.
        f.dialogs.passphrases.push_back(QByteArray("correct hose"));
        importInto(f, made.sealed, true);
        QCOMPARE(f.dialogs.passphraseTitles.size(), size_t(1));
        QVERIFY(f.dialogs.importPreviews.empty());
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        QCOMPARE(f.dialogs.reports[0].title, u"Nothing was imported"_s);
        QCOMPARE(f.dialogs.reports[0].severity, tolva::Severity::Warning);
        QVERIFY2(f.dialogs.reports[0].summary.startsWith(u"The passphrase is not the one "_s),
                 qPrintable(f.dialogs.reports[0].summary));
        QCOMPARE(treeOf(f.dir.path()), before);

        // The first attempt never reached the preview, so its queued answer is still there;
        // clearing it keeps the queues lined up. No passphrase is queued for the next try, so that
        // prompt is cancelled.
        f.dialogs.importAnswers.clear();
        importInto(f, made.sealed, true);  // the passphrase cancelled
        QCOMPARE(f.dialogs.passphraseTitles.size(), size_t(2));
        QVERIFY(f.dialogs.importPreviews.empty());
        // A cancelled passphrase prompt adds no report, so the count stays at one.
        QCOMPARE(f.dialogs.reports.size(), size_t(1));

        f.dialogs.importAnswers.clear();
        f.dialogs.passphrases.push_back(QByteArray(kPassphrase));
        importInto(f, made.sealed, true);
        QCOMPARE(f.dialogs.importPreviews.size(), size_t(1));
        // The right passphrase imports like the plain file: slot 1 and both saves.
        QCOMPARE(f.dialogs.importPreviews[0].exportedSlots[0].slot, 1);
        QCOMPARE(f.dialogs.reports.back().title, u"Saves imported"_s);
        QCOMPARE(savesOf(f, "01-/Applications/Safari.app"), size_t(2));
    }

    // A file that is no export is said so, and nothing is asked or written.
    void aFileThatIsNoExportIsRefused()
    {
        WindowFixture f;
        f.start();
        const std::string file = f.dir / "notes.tar.zst";
        // The name matches the export filters, but the content is not an export.
        writeFile(file, "a shopping list, not an export\n");
        const QStringList before = treeOf(f.dir.path());
        importInto(f, file, true);
        QVERIFY(f.dialogs.passphraseTitles.empty());
        QVERIFY(f.dialogs.importPreviews.empty());
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        QCOMPARE(f.dialogs.reports[0].title, u"Nothing was imported"_s);
        QCOMPARE(f.dialogs.reports[0].severity, tolva::Severity::Warning);
        // The refusal names the file and gives details, and it asks no passphrase and shows no
        // preview.
        QVERIFY(f.dialogs.reports[0].summary.contains(QString::fromStdString(file)));
        QVERIFY(!f.dialogs.reports[0].details.isEmpty());
        QCOMPARE(treeOf(f.dir.path()), before);
    }

    // The preview: a row per exported slot with its items beneath it, the
    // lists shown only when they hold something, names for screen readers,
    // and Import only when a save can be made.
    void previewShowsWhereSlotsLandAndOffersImportOnlyWhenItCan()
    {
        // The same preview with and without saves: Import is enabled and default only when there
        // are saves.
        for (const int saves : {2, 0}) {
            tolva::ImportPreviewDialog dialog(twoSlotPreview(saves));
            QCOMPARE(dialog.windowTitle(), u"Import Slots"_s);
            QTreeWidget* table = dialog.slotTable();
            QCOMPARE(table->accessibleName(), u"Slots in the file"_s);
            QCOMPARE(table->topLevelItemCount(), 2);
            QTreeWidgetItem* safari = table->topLevelItem(0);
            QCOMPARE(safari->text(0), u"Safari"_s);
            QCOMPARE(safari->text(1), u"2"_s);
            QCOMPARE(safari->text(4), u"Slot 5, which gets the application"_s);
            QCOMPARE(safari->childCount(), 2);
            QCOMPARE(safari->child(0)->text(0), u"~/.config/safari"_s);
            QCOMPARE(safari->child(0)->text(4), u"/home/bob/.config/safari"_s);
            QCOMPARE(safari->child(1)->text(4), u"The same path (outside the home)"_s);
            QTreeWidgetItem* notes = table->topLevelItem(1);
            // A row whose name differs from its application shows both, the application in
            // parentheses.
            QCOMPARE(notes->text(0), u"Notes (Gnote)"_s);
            QCOMPARE(notes->text(2), u"never saved"_s);
            QVERIFY(notes->text(4).startsWith(u"Not imported: "_s));

            QStringList names;
            for (QWidget* widget : dialog.findChildren<QWidget*>())
                if (!widget->accessibleName().isEmpty())
                    names << widget->accessibleName();
            // Each header field of the preview and both lists must carry a non-empty accessible
            // name matching these texts.
            for (const QString& name : {u"Machine: laptop"_s, u"User: alice"_s, u"Home: /home/alice"_s,
                                        u"Exported: Sunday, 13 December 2026, 10:25"_s, u"Files to be rewritten"_s,
                                        u"What cannot be imported"_s})
                QVERIFY2(names.contains(name), qPrintable(name));

            QPushButton* import = dialog.importButton();
            QCOMPARE(import->text(), u"&Import"_s);
            QCOMPARE(import->isEnabled(), saves > 0);
            QCOMPARE(import->isDefault(), saves > 0);
        }
        // One save but both lists emptied: the dialog then holds no list widget at all.
        tolva::ImportPreview plain = twoSlotPreview(1);
        plain.rewritten.clear();
        plain.refused.clear();
        tolva::ImportPreviewDialog dialog(plain);
        QVERIFY2(dialog.findChildren<QListWidget*>().isEmpty(), "empty lists are left out");
    }

    // The passphrase is typed unseen; OK waits for one; Escape cancels.
    void passphraseIsAskedUnseen()
    {
        // Here the real dialogs are used, not the queued test answers.
        tolva::QtDialogs dialogs;
        const auto answer = [](const QString& typed) {
            // askPassphrase blocks in a modal loop, so the answer is scheduled to run from that
            // loop; it waits until the active modal widget is the input dialog.
            QTimer::singleShot(0, [typed] {
                QInputDialog* dialog = nullptr;
                QVERIFY(QTest::qWaitFor(
                    [&] { return (dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())); }));
                auto* field = dialog->findChild<QLineEdit*>();
                QVERIFY(field);
                QCOMPARE(field->echoMode(), QLineEdit::Password);
                QCOMPARE(field->accessibleName(), u"Passphrase"_s);
                QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                // OK stays disabled while the field is empty; an empty answer presses Escape to
                // cancel.
                QVERIFY(!ok->isEnabled());
                if (typed.isEmpty())
                    return QTest::keyClick(dialog, Qt::Key_Escape);
                QTest::keyClicks(field, typed);
                QVERIFY(ok->isEnabled());
                QTest::keyClick(field, Qt::Key_Return);
            });
        };
        answer(u"correct horse"_s);
        // The typed text comes back as bytes, and a cancelled prompt gives an empty optional.
        QCOMPARE(dialogs.askPassphrase(u"Encrypted Export"_s, u"Passphrase:"_s),
                 std::optional(QByteArray(kPassphrase)));
        answer({});
        QCOMPARE(dialogs.askPassphrase(u"Encrypted Export"_s, u"Passphrase:"_s), std::optional<QByteArray>());
    }
};

QTEST_MAIN(Transfer)
#include "transfer_test.moc"
