// Slot buttons on the Save, Restore and Delete tabs, end to end on real
// temporary trees, and the reset of all buttons.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "core/backup/journal.h"
#include "core/backup/log.h"
#include "core/store/keys.h"
#include "gui/completion.h"
#include "support/window_fixture.h"
#include "ui_main_window.h"
#include "gui/drawer.h"

using tolva::StringList;
using tolva::test::exists;
using tolva::test::readFile;
using tolva::test::writeFile;
using tolva::test::WindowFixture;

Q_DECLARE_METATYPE(tolva::Report)

namespace {

const QString kSaveMessage =
    QStringLiteral("Please close the application, if it's currently open.\nPress SAVE to make a backup of preferences.");

// Standard error captured into a file for the life of the object.
class CapturedLog {
public:
    CapturedLog() : path_(dir_ / "log")
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedLog() { restore(); }
    std::string text()
    {
        restore();
        return readFile(path_);
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }
    tolva::test::TempDir dir_;
    std::string path_;
    int saved_ = -1;
};

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A slot's live items: a settings file and a settings folder.
struct LiveItems {
    std::string file, folder;
    explicit LiveItems(const tolva::test::TempDir& dir, const std::string& app)
        : file(dir / ("live/" + app + "/prefs.plist")), folder(dir / ("live/" + app + "/Support"))
    {
        QVERIFY(QDir().mkpath(QString::fromStdString(folder + "/deep")));
        writeFile(file, app + " settings v1");
        writeFile(folder + "/deep/state", app + " state v1");
    }
    StringList list() const { return {file, folder}; }
};

}  // namespace

class Commands : public QObject {
    Q_OBJECT

    // Clicks a slot's button on a tab (0 Save, 1 Restore, 2 Delete, 3 Configure).
    static void click(controller& c, int tabIndex, int slot)
    {
        c.tab->setCurrentIndex(tabIndex);
        const SlotButtons* buttons[] = {&c.btnsave, &c.btnrestore, &c.btndelete, &c.btn};
        (*buttons[tabIndex])[slot - 1]->click();
    }

private slots:
    // Log lines go to standard error as the application writes them, not into the test's log.
    void initTestCase() { tolva::installLogFormat(QStringLiteral("commands_test")); }

    void saveRestoreDeleteOfSlotThree()
    {
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        StringList keys(12, "Unassigned");
        keys[2] = key;
        f.seed(keys, StringList(12, "Unassigned"), {{key, items.list()}});
        controller& c = f.start();

        // Save: the confirmation names the application; the copy nests the
        // item's whole path under the slot backup folder.
        CapturedLog log;
        click(c, 0, 3);
        const std::string logged = log.text();
        QCOMPARE(f.services.alerts.size(), size_t(2));
        QCOMPARE(f.services.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for Safari ?"));
        QCOMPARE(f.services.alerts[0].message, kSaveMessage);
        QCOMPARE(f.services.alerts[0].defaultButton, QStringLiteral("SAVE"));
        QVERIFY(!f.services.alerts[0].alternateButton);
        QCOMPARE(f.services.alerts[0].otherButton, std::optional<QString>(QStringLiteral("Exit")));
        QCOMPARE(f.services.alerts[1].title, QStringLiteral("Information"));
        QCOMPARE(f.services.alerts[1].message, QStringLiteral("Preferences saved."));
        QCOMPARE(f.services.alerts[1].defaultButton, QStringLiteral("OK"));
        QVERIFY(!f.services.alerts[1].otherButton);
        const std::string slotFolder = f.dir / "SavedPrefs/03-Safari";
        QCOMPARE(readFile(slotFolder + items.file), std::string("safari settings v1"));
        QCOMPARE(readFile(slotFolder + items.folder + "/deep/state"), std::string("safari state v1"));
        QCOMPARE(count(logged, "Copy operation.\n"), 2);
        QCOMPARE(c.currentKey, std::optional<std::string>(key));
        QCOMPARE(c.selectedApp->title(), QString::fromStdString(key));

        // Restore brings back a changed file and a removed folder.
        writeFile(items.file, "changed");
        QVERIFY(QDir(QString::fromStdString(items.folder)).removeRecursively());
        CapturedLog restoreLog;
        click(c, 1, 3);
        QCOMPARE(f.services.alerts[2].title, QStringLiteral("Are you sure to RESTORE old preferences for Safari ?"));
        QCOMPARE(f.services.alerts[2].message,
                 QStringLiteral("Please close the application, if it's currently open.\nPress RESTORE to overwrite "
                                "current preferences."));
        QCOMPARE(f.services.alerts[3].message, QStringLiteral("Preferences restored."));
        QCOMPARE(readFile(items.file), std::string("safari settings v1"));
        QCOMPARE(readFile(items.folder + "/deep/state"), std::string("safari state v1"));
        QCOMPARE(count(restoreLog.text(), "Restore operation.\n"), 2);

        // Delete removes the live items and leaves the backup alone.
        click(c, 2, 3);
        QCOMPARE(f.services.alerts[4].title, QStringLiteral("Are you sure to DELETE preferences for Safari ?"));
        QCOMPARE(f.services.alerts[4].message,
                 QStringLiteral("Please close the application, if it's currently open.\nPress DELETE to delete."));
        QCOMPARE(f.services.alerts[5].message, QStringLiteral("Preferences deleted."));
        QVERIFY(!exists(items.file) && !exists(items.folder));
        QVERIFY(exists(slotFolder + items.file));
        QVERIFY(f.services.reports.empty());
    }

    void exitCancelsButStillMakesTheSlotCurrent()
    {
        for (int tabIndex : {0, 1, 2}) {
            WindowFixture f;
            const std::string key = "05-/Applications/Mail.app";
            LiveItems items(f.dir, "mail");
            StringList keys(12, "Unassigned");
            keys[4] = key;
            f.seed(keys, StringList(12, "Unassigned"), {{key, items.list()}});
            controller& c = f.start();
            // A backup of v1 and a live v2: any of the three commands run
            // in spite of "Exit" would change one of them.
            f.services.alertAnswers.push_back(tolva::kAlertDefault);
            click(c, 0, 5);
            writeFile(items.file, "mail settings v2");
            f.services.alerts.clear();
            f.services.reports.clear();
            f.services.alertAnswers.push_back(tolva::kAlertOther);
            click(c, tabIndex, 5);
            QCOMPARE(f.services.alerts.size(), size_t(1));  // no completion alert
            QVERIFY(f.services.reports.empty());
            QCOMPARE(c.currentKey, std::optional<std::string>(key));
            QCOMPARE(c.selectedApp->title(), QString::fromStdString(key));
            QCOMPARE(c.elencoFiles->model()->rowCount(), 2);
            QCOMPARE(readFile(f.dir / ("SavedPrefs/05-Mail" + items.file)), std::string("mail settings v1"));
            QCOMPARE(readFile(items.file), std::string("mail settings v2"));
            QVERIFY(exists(items.folder + "/deep/state"));
        }
    }

    void tabIdentifierOutsideOneToFourOnlyMakesTheSlotCurrent()
    {
        WindowFixture f;
        controller& c = f.start();
        c.tab->widget(0)->setProperty("identifier", QStringLiteral("7"));
        c.txt[0]->setText(QStringLiteral("Typed"));
        click(c, 0, 1);
        QVERIFY(f.services.alerts.empty());
        QVERIFY(f.services.panels.empty());
        QCOMPARE(c.currentKey, std::optional<std::string>("Unassigned"));
        QCOMPARE(c.txtsave[0]->text(), QStringLiteral("Typed"));  // refreshed
    }

    void sameApplicationInTwoSlotsIsKeptApart()
    {
        WindowFixture f;
        LiveItems three(f.dir, "three"), five(f.dir, "five");
        StringList keys(12, "Unassigned");
        keys[2] = "03-/Applications/Safari.app";
        keys[4] = "05-/Applications/Safari.app";
        f.seed(keys, StringList(12, "Unassigned"), {{keys[2], {three.file}}, {keys[4], {five.file}}});
        controller& c = f.start();
        click(c, 0, 3);
        click(c, 0, 5);
        QCOMPARE(f.services.alerts[0].title, f.services.alerts[2].title);
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari" + three.file));
        QVERIFY(!exists(f.dir / "SavedPrefs/03-Safari" + five.file));
        QVERIFY(exists(f.dir / "SavedPrefs/05-Safari" + five.file));
        QVERIFY(!exists(f.dir / "SavedPrefs/05-Safari" + three.file));
    }

    void unassignedSlotWorksOnTheUnassignedList()
    {
        WindowFixture f;
        LiveItems items(f.dir, "shared");
        f.seed(StringList(12, "Unassigned"), StringList(12, "Unassigned"), {{"Unassigned", {items.file}}});
        controller& c = f.start();
        click(c, 0, 9);
        QCOMPARE(f.services.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for Unassigned ?"));
        QVERIFY(exists(f.dir / "SavedPrefs/UnaUnassigned" + items.file));
    }

    void applicationNameWithPercentShowsUnchanged()
    {
        WindowFixture f;
        StringList keys(12, "Unassigned");
        keys[6] = "07-/Applications/Tools/My.App 100%@.app";
        f.seed(keys, StringList(12, "Unassigned"));
        controller& c = f.start();
        f.services.alertAnswers.push_back(tolva::kAlertOther);
        click(c, 0, 7);
        QCOMPARE(f.services.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for My.App 100%@ ?"));
    }

    void saveWithAMissingItemReportsIt()
    {
        WindowFixture f;
        const std::string key = "02-/Applications/Notes.app";
        LiveItems items(f.dir, "notes");
        const std::string missing = f.dir / "live/notes/never-made.plist";
        StringList keys(12, "Unassigned");
        keys[1] = key;
        f.seed(keys, StringList(12, "Unassigned"), {{key, {items.file, missing, items.folder}}});
        controller& c = f.start();
        click(c, 0, 2);
        QCOMPARE(f.services.alerts.size(), size_t(1));  // the confirmation; the report replaces the alert
        QCOMPARE(f.services.reports.size(), size_t(1));
        const auto& report = f.services.reports[0];
        QCOMPARE(report.title, QStringLiteral("Information"));
        QVERIFY2(report.summary.startsWith(QStringLiteral("2 of 3 items saved.")), qPrintable(report.summary));
        QVERIFY2(report.details.contains(QString::fromStdString(missing)), qPrintable(report.details));
        QVERIFY(!report.details.contains(QString::fromStdString(items.file)));
        QVERIFY(exists(f.dir / "SavedPrefs/02-Notes" + items.file));
    }

    // Pipes and sockets are saved as cp -a keeps them: nothing is left out,
    // and the plain completion shows.
    void saveKeepsPipesInsideAndListed()
    {
        WindowFixture f;
        const std::string key = "04-/Applications/Terminal.app";
        LiveItems items(f.dir, "terminal");
        const std::string inside = items.folder + "/deep/pipe";
        const std::string listed = f.dir / "live/terminal/control";
        QCOMPARE(::mkfifo(inside.c_str(), 0600), 0);
        QCOMPARE(::mkfifo(listed.c_str(), 0600), 0);
        StringList keys(12, "Unassigned");
        keys[3] = key;
        f.seed(keys, StringList(12, "Unassigned"), {{key, {items.file, items.folder, listed}}});
        controller& c = f.start();
        click(c, 0, 4);
        QVERIFY(f.services.reports.empty());
        QCOMPARE(f.services.alerts.back().message, QStringLiteral("Preferences saved."));
        struct stat st {};
        QVERIFY(::lstat((f.dir / "SavedPrefs/04-Terminal" + inside).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(::lstat((f.dir / "SavedPrefs/04-Terminal" + listed).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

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
            << QStringList{"/h/app/tty: skipped (a device can only be recreated by root; not copied)"};
        device.add("/h/two", Outcome::Copied);
        QTest::newRow("a device inside one of two")
            << device << QStringLiteral("All 2 items saved. Some special files inside them were left out; they are listed below.")
            << QStringList{"/h/app/tty: skipped (a device can only be recreated by root; not copied)"};
        device.add("/h/gone", Outcome::Missing, "left out of the backup");
        QTest::newRow("a device inside and a missing item")
            << device
            << QStringLiteral("2 of 3 items saved. The others are listed below, each with the reason, "
                              "and so are special files left out of folders.")
            << QStringList{"/h/app/tty: skipped (a device can only be recreated by root; not copied)",
                           "/h/gone: not there (left out of the backup)"};
        tolva::Report cleanup;
        cleanup.add("/h/app", Outcome::Copied);
        cleanup.items.back().cleanup.push_back("removing the previous version: /h/app.tolva-leftover: not removed entirely");
        QTest::newRow("one item with a clean-up problem")
            << cleanup << QStringLiteral("The item was saved. See the notes below.")
            << QStringList{"/h/app: copied", "    removing the previous version: /h/app.tolva-leftover: not removed entirely"};
        tolva::Report link;
        link.add("/h/.vimrc", Outcome::Copied, "the backup holds a link to /d/vimrc, not /d/vimrc's content");
        link.add("/h/app", Outcome::Copied);
        link.cleanup.push_back("after an earlier interrupted operation: /h/x: kept");
        QTest::newRow("a link item and an earlier operation's leftover")
            << link << QStringLiteral("All 2 items saved. See the notes below.")
            << QStringList{"/h/.vimrc: copied (the backup holds a link to /d/vimrc, not /d/vimrc's content)",
                           "after an earlier interrupted operation: /h/x: kept"};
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
        QCOMPARE(completion.details.split('\n'), details);
    }

    // A restore cut off after putting the live folder aside left it hidden
    // under its temporary name: Reset puts it back before it removes the
    // backups, and removes nothing when it cannot.
    void resetRecoversAnInterruptedRestoreFirst_data()
    {
        QTest::addColumn<bool>("canPutBack");
        QTest::newRow("put back, then reset") << true;
        QTest::newRow("cannot put back: nothing is reset") << false;
    }
    void resetRecoversAnInterruptedRestoreFirst()
    {
        QFETCH(bool, canPutBack);
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        StringList keys(12, "Unassigned");
        keys[2] = key;
        f.seed(keys, StringList(12, "Unassigned"), {{key, items.list()}});
        controller& c = f.start();
        click(c, 0, 3);
        // The state a kill leaves between moving the live folder aside and
        // moving the restored copy in.
        const std::string parent = items.folder.substr(0, items.folder.rfind('/'));
        const std::string aside = parent + "/.tolva-tmp-old-00000000000000aa-folder";
        QCOMPARE(::rename(items.folder.c_str(), aside.c_str()), 0);
        const std::string liveName = canPutBack ? items.folder : f.dir / "vanished/folder";
        tolva::Journal journal(f.dir / "SavedPrefs");
        QVERIFY(journal.add({liveName, parent + "/.tolva-tmp-new-00000000000000aa-folder", aside}).has_value());

        f.services.alerts.clear();
        c.mnuResetAllBtn();
        if (canPutBack) {
            QCOMPARE(readFile(items.folder + "/deep/state"), std::string("safari state v1"));
            QVERIFY(!exists(aside));
            QVERIFY(!exists(f.dir / "SavedPrefs"));
            QCOMPARE(c.slotKeys, StringList(12, "Unassigned"));
            QVERIFY(f.services.reports.empty());
        } else {
            QVERIFY(exists(aside));
            QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));
            QCOMPARE(c.slotKeys[2], key);
            QCOMPARE(f.onDisk().slotKeys[2], key);
            QCOMPARE(f.services.reports.size(), size_t(1));
            QCOMPARE(f.services.reports[0].title, QStringLiteral("Nothing was reset"));
            QVERIFY2(f.services.reports[0].details.contains(QString::fromStdString(aside)),
                     qPrintable(f.services.reports[0].details));
        }
    }

    void resetConfirmedAndCancelled()
    {
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        StringList keys(12, "Unassigned");
        keys[2] = key;
        StringList names(12, "Unassigned");
        names[2] = "My Safari";
        f.seed(keys, names, {{key, items.list()}});
        controller& c = f.start();
        click(c, 0, 3);
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));

        // Cancelled: nothing changes.
        f.services.alerts.clear();
        f.services.alertAnswers.push_back(tolva::kAlertOther);
        c.mnuResetAllBtn();
        QCOMPARE(f.services.alerts.size(), size_t(1));
        QCOMPARE(f.services.alerts[0].title, QStringLiteral("Are you sure to reset all Tolva data ?"));
        QCOMPARE(f.services.alerts[0].message, QStringLiteral("Press RESET to reset all Buttons info."));
        QCOMPARE(f.services.alerts[0].defaultButton, QStringLiteral("RESET"));
        QCOMPARE(f.services.alerts[0].otherButton, std::optional<QString>(QStringLiteral("Exit")));
        QCOMPARE(c.slotKeys[2], key);
        QCOMPARE(c.currentKey, std::optional<std::string>(key));
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));
        QCOMPARE(c.txt[2]->text(), QStringLiteral("My Safari"));
        QCOMPARE(f.onDisk().slotKeys[2], key);
        QCOMPARE(f.onDisk().preferenceLists.at(key), items.list());

        // Confirmed: slots, lists, fields, backup tree; names and items stay.
        c.mnuResetAllBtn();
        QCOMPARE(c.slotKeys, StringList(12, "Unassigned"));
        QVERIFY(c.preferenceLists.empty());
        QVERIFY(!c.currentKey.has_value());
        QCOMPARE(c.slotNames[2], std::string("My Safari"));
        QCOMPARE(c.txt[2]->text(), QStringLiteral("Unassigned"));
        QCOMPARE(c.txtsave[2]->text(), QStringLiteral("Unassigned"));
        QVERIFY(c.btn[2]->icon().isNull() && c.btnsave[2]->icon().isNull());
        QCOMPARE(c.selectedApp->title(), QStringLiteral("Select Preferences files and folders for ..."));
        QCOMPARE(c.elencoFiles->model()->rowCount(), 0);
        QVERIFY(!exists(f.dir / "SavedPrefs"));
        QVERIFY(exists(items.file) && exists(items.folder));
        const tolva::StoreData disk = f.onDisk();
        QCOMPARE(disk.slotKeys, StringList(12, "Unassigned"));
        QVERIFY(disk.preferenceLists.empty());
        QCOMPARE(disk.slotNames[2], std::string("My Safari"));
        // An empty dictionary, which loads as it stands, not an empty array.
        const auto lists = tolva::readStringListMap(f.dir / "TolvaneFiles.plist");
        QVERIFY(lists.status == tolva::PlistReadStatus::Ok);
        QVERIFY(lists.value && lists.value->empty());
        QVERIFY(!exists(f.dir / "TolvaneFiles.plist.unreadable"));
    }
};

QTEST_MAIN(Commands)
#include "commands_test.moc"
