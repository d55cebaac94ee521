// Slot buttons on the Save, Restore and Delete tabs, end to end on real
// temporary trees, and the reset of all buttons.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <future>
#include <map>
#include <thread>

#include "core/backup/history/history.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/backup/journal/journal.h"
#include "core/base/log.h"
#include "core/format/slot_keys.h"
#include "support/mounts.h"
#include "support/running_program.h"
#include "support/window_fixture.h"

using tolva::StringList;
using tolva::test::exists;
using tolva::test::readFile;
using tolva::test::writeFile;
using namespace tolva::test;

namespace {

const QString kSaveMessage = QStringLiteral(
    "Please close the application, if it's currently open.\nPress SAVE to make a backup of preferences.");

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

// Entries under root named as the engine's temporary names are.
QStringList temporaryNamesUnder(const std::string& root)
{
    QStringList names;
    QDirIterator it(QString::fromStdString(root), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QStringLiteral(".tolva-tmp-")))
            names << path;
    }
    return names;
}

// Holds the background clean-up's thread with a job that ends, saying
// `lines`, once release() is called (from another thread after a moment, so
// that a command waiting for the clean-up can be under way by then).
class CleanupHold {
public:
    explicit CleanupHold(std::vector<std::string> lines = {}) : lines_(std::move(lines)) {}
    ~CleanupHold()
    {
        if (!released_)
            release_.set_value();
        if (releaser_.joinable())
            releaser_.join();
    }
    void post()
    {
        tolva::backgroundCleanup().post([held = release_.get_future().share(), lines = lines_] {
            held.wait();
            return lines;
        });
    }
    void releaseSoon()
    {
        released_ = true;
        releaser_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release_.set_value();
        });
    }

private:
    std::vector<std::string> lines_;
    std::promise<void> release_;
    bool released_ = false;
    std::thread releaser_;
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

private slots:
    // Log lines go to standard error as the application writes them, not into the test's log.
    void initTestCase() { tolva::installLogFormat(QStringLiteral("commands_test")); }

    void saveRestoreDeleteOfSlotThree()
    {
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        f.seedSlot(key, items.list());
        f.start();

        // Save: the confirmation names the application; the copy nests the
        // item's whole path under the slot backup folder.
        CapturedLog log;
        f.click(SaveTab, 3);
        const std::string logged = log.text();
        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for Safari ?"));
        QCOMPARE(f.dialogs.alerts[0].message, kSaveMessage);
        QCOMPARE(f.dialogs.alerts[0].confirmButton, QStringLiteral("SAVE"));
        QVERIFY(!f.dialogs.alerts[0].alternateButton);
        QCOMPARE(f.dialogs.alerts[0].cancelButton, std::optional<QString>(QStringLiteral("Exit")));
        QCOMPARE(f.dialogs.alerts[1].title, QStringLiteral("Information"));
        QCOMPARE(f.dialogs.alerts[1].message, QStringLiteral("Preferences saved."));
        QCOMPARE(f.dialogs.alerts[1].confirmButton, QStringLiteral("OK"));
        QVERIFY(!f.dialogs.alerts[1].cancelButton);
        const std::string slotFolder = f.dir / "SavedPrefs/03-Safari";
        QCOMPARE(readFile(slotFolder + items.file), std::string("safari settings v1"));
        QCOMPARE(readFile(slotFolder + items.folder + "/deep/state"), std::string("safari state v1"));
        QCOMPARE(count(logged, "Copy operation.\n"), 2);
        QCOMPARE(f.held().currentKey, std::optional<std::string>(key));
        QCOMPARE(f.listBox()->title(), QString::fromStdString(key));

        // Restore brings back a changed file and a removed folder.
        writeFile(items.file, "changed");
        QVERIFY(QDir(QString::fromStdString(items.folder)).removeRecursively());
        CapturedLog restoreLog;
        f.click(RestoreTab, 3);
        QCOMPARE(f.dialogs.alerts[2].title, QStringLiteral("Are you sure to RESTORE old preferences for Safari ?"));
        QCOMPARE(f.dialogs.alerts[2].message,
                 QStringLiteral("Please close the application, if it's currently open.\nPress RESTORE to overwrite "
                                "current preferences."));
        QCOMPARE(f.dialogs.alerts[3].message, QStringLiteral("Preferences restored."));
        QCOMPARE(readFile(items.file), std::string("safari settings v1"));
        QCOMPARE(readFile(items.folder + "/deep/state"), std::string("safari state v1"));
        QCOMPARE(count(restoreLog.text(), "Restore operation.\n"), 2);

        // Delete removes the live items and leaves the backup alone.
        f.click(DeleteTab, 3);
        QCOMPARE(f.dialogs.alerts[4].title, QStringLiteral("Are you sure to DELETE preferences for Safari ?"));
        QCOMPARE(f.dialogs.alerts[4].message,
                 QStringLiteral("Please close the application, if it's currently open.\nPress DELETE to delete."));
        QCOMPARE(f.dialogs.alerts[5].message, QStringLiteral("Preferences deleted."));
        QVERIFY(!exists(items.file) && !exists(items.folder));
        QVERIFY(exists(slotFolder + items.file));
        QVERIFY(f.dialogs.reports.empty());
    }

    // While the slot's application runs, each command first says so; Cancel
    // stops it there, Continue goes on to the confirmation as it always reads.
    void runningApplicationIsToldOfBeforeTheConfirmation()
    {
        WindowFixture f;
        const std::string program = copyProgram(f.dir / "bin/guard-pad");
        const std::string entry = f.dir / "Guard Pad.desktop";
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Guard Pad Editor\nExec=" + program + " %U\n");
        const std::string key = "05-" + entry;
        LiveItems items(f.dir, "guard");
        f.seedSlot(key, items.list());
        f.start();
        RunningProgram application(program);
        const std::string slotFolder = f.dir / "SavedPrefs/05-Guard Pad";
        // Each command with its own reason: a save may copy half-written
        // settings, a restore or a delete be undone by the application.
        auto checkGuard = [](const tolva::Alert& alert, Tab tab) {
            QCOMPARE(alert.title, QStringLiteral("Guard Pad Editor is running."));
            const QString reasons[] = {
                QStringLiteral("It may be writing its settings while they are copied: the save could hold them half "
                               "written. Quit it first to save them as it left them."),
                QStringLiteral("Its settings may be written over when it quits."),
                QStringLiteral("It may write its settings again when it quits.")};
            QCOMPARE(alert.message, reasons[tab]);
            QCOMPARE(alert.severity, tolva::Severity::Warning);
            QCOMPARE(alert.confirmButton, QStringLiteral("Continue"));
            QVERIFY(!alert.alternateButton);
            QCOMPARE(alert.cancelButton, std::optional<QString>(QStringLiteral("Cancel")));
        };

        f.dialogs.answers = {tolva::Answer::Cancel};
        f.click(SaveTab, 5);
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        checkGuard(f.dialogs.alerts[0], SaveTab);
        QVERIFY(!exists(slotFolder));
        QVERIFY(f.dialogs.progressTitles.empty());

        f.dialogs.alerts.clear();
        f.click(SaveTab, 5);  // Continue, then SAVE
        QCOMPARE(f.dialogs.alerts.size(), size_t(3));
        checkGuard(f.dialogs.alerts[0], SaveTab);
        QCOMPARE(f.dialogs.alerts[1].title,
                 QStringLiteral("Are you sure to SAVE new preferences for Guard Pad Editor ?"));
        QCOMPARE(f.dialogs.alerts[1].message, kSaveMessage);
        QCOMPARE(f.dialogs.alerts[1].confirmButton, QStringLiteral("SAVE"));
        QCOMPARE(f.dialogs.alerts[1].cancelButton, std::optional<QString>(QStringLiteral("Exit")));
        QCOMPARE(f.dialogs.alerts[2].message, QStringLiteral("Preferences saved."));
        QCOMPARE(readFile(slotFolder + items.file), std::string("guard settings v1"));

        // Restore and Delete ask the same, and Cancel leaves the live items be.
        writeFile(items.file, "changed");
        for (Tab tab : {RestoreTab, DeleteTab}) {
            f.dialogs.alerts.clear();
            f.dialogs.answers = {tolva::Answer::Cancel};
            f.click(tab, 5);
            QCOMPARE(f.dialogs.alerts.size(), size_t(1));
            checkGuard(f.dialogs.alerts[0], tab);
            QCOMPARE(readFile(items.file), std::string("changed"));
        }

        // Once it has quit, the confirmation comes first again.
        application.stop();
        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Cancel};
        f.click(RestoreTab, 5);
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].title,
                 QStringLiteral("Are you sure to RESTORE old preferences for Guard Pad Editor ?"));
    }

    void exitCancelsButStillMakesTheSlotCurrent()
    {
        for (int tabIndex : {0, 1, 2}) {
            WindowFixture f;
            const std::string key = "05-/Applications/Mail.app";
            LiveItems items(f.dir, "mail");
            f.seedSlot(key, items.list());
            f.start();
            // A backup of v1 and a live v2: any of the three commands run
            // in spite of "Exit" would change one of them.
            f.dialogs.answers.push_back(tolva::Answer::Confirm);
            f.click(SaveTab, 5);
            writeFile(items.file, "mail settings v2");
            f.dialogs.alerts.clear();
            f.dialogs.reports.clear();
            f.dialogs.answers.push_back(tolva::Answer::Cancel);
            f.click(static_cast<Tab>(tabIndex), 5);
            QCOMPARE(f.dialogs.alerts.size(), size_t(1));  // no completion alert
            QVERIFY(f.dialogs.reports.empty());
            QCOMPARE(f.held().currentKey, std::optional<std::string>(key));
            QCOMPARE(f.listBox()->title(), QString::fromStdString(key));
            QCOMPARE(f.list()->model()->rowCount(), 2);
            QCOMPARE(readFile(f.dir / ("SavedPrefs/05-Mail" + items.file)), std::string("mail settings v1"));
            QCOMPARE(readFile(items.file), std::string("mail settings v2"));
            QVERIFY(exists(items.folder + "/deep/state"));
        }
    }

    void sameApplicationInTwoSlotsIsKeptApart()
    {
        WindowFixture f;
        LiveItems three(f.dir, "three"), five(f.dir, "five");
        StringList keys(12, "Unassigned");
        keys[2] = "03-/Applications/Safari.app";
        keys[4] = "05-/Applications/Safari.app";
        f.seed(keys, StringList(12, "Unassigned"), {{keys[2], {three.file}}, {keys[4], {five.file}}});
        f.start();
        f.click(SaveTab, 3);
        f.click(SaveTab, 5);
        QCOMPARE(f.dialogs.alerts[0].title, f.dialogs.alerts[2].title);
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
        f.start();
        f.click(SaveTab, 9);
        QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for Unassigned ?"));
        QVERIFY(exists(f.dir / "SavedPrefs/UnaUnassigned" + items.file));
    }

    // A slot with no application and nothing listed has nothing to work on:
    // each command says so and how to give it one, and makes nothing.
    void commandsOnASlotWithoutApplicationSaySo()
    {
        for (Tab tab : {SaveTab, RestoreTab, DeleteTab}) {
            WindowFixture f;
            f.seed(StringList(12, "Unassigned"), StringList(12, "Unassigned"));
            f.start();
            f.click(tab, 9);
            QCOMPARE(f.dialogs.alerts.size(), size_t(1));
            QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Slot 9 has no application yet"));
            QVERIFY(f.dialogs.alerts[0].message.contains(QStringLiteral("Configure tab")));
            QVERIFY(f.dialogs.progressTitles.empty());
            QVERIFY(f.dialogs.reports.empty());
            QVERIFY(!exists(f.dir / "SavedPrefs"));
        }
    }

    void applicationNameWithPercentShowsUnchanged()
    {
        WindowFixture f;
        StringList keys(12, "Unassigned");
        keys[6] = "07-/Applications/Tools/My.App 100%@.app";
        f.seed(keys, StringList(12, "Unassigned"));
        f.start();
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        f.click(SaveTab, 7);
        QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Are you sure to SAVE new preferences for My.App 100%@ ?"));
    }

    void saveWithAMissingItemReportsIt()
    {
        WindowFixture f;
        const std::string key = "02-/Applications/Notes.app";
        LiveItems items(f.dir, "notes");
        const std::string missing = f.dir / "live/notes/never-made.plist";
        f.seedSlot(key, {items.file, missing, items.folder});
        f.start();
        f.click(SaveTab, 2);
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));  // the confirmation; the report replaces the alert
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        const auto& report = f.dialogs.reports[0];
        QCOMPARE(report.title, QStringLiteral("1 of 3 items of Notes could not be saved"));
        QCOMPARE(report.severity, tolva::Severity::Warning);
        QVERIFY2(report.summary.startsWith(QStringLiteral("2 of 3 items saved.")), qPrintable(report.summary));
        QVERIFY2(report.details.contains(QString::fromStdString(missing)), qPrintable(report.details));
        QVERIFY(!report.details.contains(QString::fromStdString(items.file)));
        QVERIFY(exists(f.dir / "SavedPrefs/02-Notes" + items.file));
    }

    // The report of items that failed offers the next step: a failed save
    // to save again, a failed restore to restore an earlier save of the
    // slot; a failed delete has none.
    void failedCommandOffersTheNextStep()
    {
        WindowFixture f;
        const std::string key = "02-/Applications/Notes.app";
        LiveItems items(f.dir, "notes");
        const std::string missing = f.dir / "live/notes/never-made.plist";
        f.seedSlot(key, {items.file, missing});
        f.start();

        f.dialogs.reportAnswers = {tolva::Answer::Alternate};
        f.dialogs.answers = {tolva::Answer::Confirm, tolva::Answer::Cancel};  // SAVE, then Exit the second time
        f.click(SaveTab, 2);
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        QCOMPARE(f.dialogs.reports[0].nextStep, std::optional<QString>(QStringLiteral("Save &Again")));
        // Save Again asks again, as a click on the slot does.
        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[1].title, QStringLiteral("Are you sure to SAVE new preferences for Notes ?"));

        f.dialogs.reportAnswers = {tolva::Answer::Alternate};
        f.click(RestoreTab, 2);
        QCOMPARE(f.dialogs.reports.size(), size_t(2));
        QCOMPARE(f.dialogs.reports[1].title, QStringLiteral("1 of 2 items of Notes could not be restored"));
        QCOMPARE(f.dialogs.reports[1].severity, tolva::Severity::Warning);
        QCOMPARE(f.dialogs.reports[1].nextStep, std::optional<QString>(QStringLiteral("Restore an &Earlier Save…")));
        QCOMPARE(f.dialogs.saveChoices.size(), size_t(1));
        QCOMPARE(f.dialogs.saveChoices[0].slot, 2);
        QVERIFY(!f.dialogs.saveChoices[0].slotChoosable);

        // Closed with OK, the report takes no step.
        f.click(RestoreTab, 2);
        QCOMPARE(f.dialogs.reports.size(), size_t(3));
        QCOMPARE(f.dialogs.saveChoices.size(), size_t(1));

        f.dialogs.reportAnswers = {tolva::Answer::Alternate};
        const std::size_t asked = f.dialogs.alerts.size();
        f.click(DeleteTab, 2);
        QCOMPARE(f.dialogs.reports.size(), size_t(4));
        QCOMPARE(f.dialogs.reports[3].title, QStringLiteral("1 of 2 items of Notes could not be deleted"));
        QVERIFY(!f.dialogs.reports[3].nextStep);
        QCOMPARE(f.dialogs.alerts.size(), asked + 1);  // the confirmation alone
    }

    // Where what the items hold cannot be kept for undo (a file stands where
    // the history goes), a delete leaves them and asks whether to go on
    // without undo: Leave Them keeps them, Go On removes them for good.
    void deleteThatCannotKeepUndoAsksToGoOnWithoutIt()
    {
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        f.seedSlot(key, items.list());
        f.start();
        f.click(SaveTab, 3);
        writeFile(f.dir / "SavedPrefs/.tolva-history", "in the way");
        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Confirm, tolva::Answer::Cancel};
        f.click(DeleteTab, 3);
        QCOMPARE(f.dialogs.alerts.size(), size_t(2));
        QCOMPARE(f.dialogs.alerts[1].title, QStringLiteral("Go on without undo?"));
        QVERIFY2(f.dialogs.alerts[1].message.contains(QString::fromStdString(items.file)),
                 qPrintable(f.dialogs.alerts[1].message));
        QCOMPARE(f.dialogs.alerts[1].confirmButton, QStringLiteral("Go On Without Undo"));
        QVERIFY2(f.dialogs.alerts[1].cancelIsDefault, "Return must not remove them for good");
        QVERIFY(exists(items.file) && exists(items.folder));
        QCOMPARE(f.dialogs.reports.size(), size_t(1));
        QVERIFY2(f.dialogs.reports[0].details.contains(QStringLiteral("could not be kept for undo")),
                 qPrintable(f.dialogs.reports[0].details));

        f.dialogs.alerts.clear();
        f.dialogs.answers = {tolva::Answer::Confirm, tolva::Answer::Confirm};
        f.click(DeleteTab, 3);
        QCOMPARE(f.dialogs.alerts.size(), size_t(3));
        QCOMPARE(f.dialogs.alerts[2].message, QStringLiteral("Preferences deleted."));
        QVERIFY(!exists(items.file) && !exists(items.folder));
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
        f.seedSlot(key, {items.file, items.folder, listed});
        f.start();
        f.click(SaveTab, 4);
        QVERIFY(f.dialogs.reports.empty());
        QCOMPARE(f.dialogs.alerts.back().message, QStringLiteral("Preferences saved."));
        struct stat st {};
        QVERIFY(::lstat((f.dir / "SavedPrefs/04-Terminal" + inside).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        QVERIFY(::lstat((f.dir / "SavedPrefs/04-Terminal" + listed).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // The report of a restore comes while the history entry it expired is
    // still being removed; the next command waits for the removal in its own
    // progress dialog.
    void restoreReportsBeforeItsCleanupAndTheNextCommandWaitsForIt()
    {
        WindowFixture f;
        const std::string key = "03-/Applications/Safari.app";
        LiveItems items(f.dir, "safari");
        f.seedSlot(key, items.list());
        f.start();
        QVERIFY(tolva::setHistoryLength(f.dir.path(), 1).has_value());
        f.click(SaveTab, 3);
        writeFile(items.folder + "/deep/state", "changed");
        f.click(RestoreTab, 3);  // its undo entry is the one the next restore expires
        const std::vector<tolva::HistoryEntry> first = tolva::listUndoEntries(f.dir.path());
        QCOMPARE(first.size(), size_t(1));
        writeFile(items.folder + "/deep/state", "changed again");

        // Held from the first item on, after the restore's own wait.
        CleanupHold hold;
        f.dialogs.onProgress = [&hold, posted = false](std::size_t, std::size_t, const std::string&) mutable {
            if (!std::exchange(posted, true))
                hold.post();
        };
        f.click(RestoreTab, 3);
        f.dialogs.onProgress = nullptr;
        QCOMPARE(f.dialogs.alerts.back().message, QStringLiteral("Preferences restored."));
        QCOMPARE(readFile(items.folder + "/deep/state"), std::string("safari state v1"));
        QVERIFY(tolva::backgroundCleanup().busy());
        const std::vector<tolva::HistoryEntry> now = tolva::listUndoEntries(f.dir.path());
        QCOMPARE(now.size(), size_t(1));
        QVERIFY(now[0].path != first[0].path);
        QVERIFY(!exists(first[0].path));
        QCOMPARE(temporaryNamesUnder(f.dir / "SavedPrefs/.tolva-history").size(), 1);

        hold.releaseSoon();
        f.click(SaveTab, 3);
        QCOMPARE(f.dialogs.progressTitles.back(), QStringLiteral("Saving preferences…"));
        QCOMPARE(f.dialogs.alerts.back().message, QStringLiteral("Preferences saved."));
        QTRY_VERIFY(!tolva::backgroundCleanup().busy());  // a check after the save may follow
        QCOMPARE(temporaryNamesUnder(f.dir.path()), QStringList());
        QVERIFY(f.dialogs.reports.empty());
    }

    // What the clean-up could not remove is told once it has ended, naming
    // it; while a command runs, that command's report tells it instead, once.
    void cleanupProblemsAreToldOnce()
    {
        WindowFixture f;
        LiveItems items(f.dir, "safari");
        f.seedSlot("03-/Applications/Safari.app", items.list());
        f.start();
        const std::string line =
            "removing the previous version: " + items.folder + ".tolva-leftover: not removed entirely (" + items.folder
            + ".tolva-leftover/mnt: Device or resource busy); what is left is kept under this name";
        tolva::backgroundCleanup().post([line] { return std::vector<std::string>{line}; });
        QTRY_COMPARE(f.dialogs.reports.size(), size_t(1));
        QCOMPARE(f.dialogs.reports[0].title, QStringLiteral("Not everything was cleaned up"));
        QVERIFY2(f.dialogs.reports[0].details.contains(QString::fromStdString(line)),
                 qPrintable(f.dialogs.reports[0].details));

        CleanupHold hold({line});
        hold.post();
        hold.releaseSoon();
        f.click(SaveTab, 3);
        QCOMPARE(f.dialogs.reports.size(), size_t(2));
        QVERIFY(f.dialogs.reports[1].details.contains(QString::fromStdString(line)));
        // The notice posted meanwhile finds nothing left to tell.
        QCoreApplication::processEvents();
        QCOMPARE(f.dialogs.reports.size(), size_t(2));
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
        f.seedSlot(key, items.list());
        f.start();
        f.click(SaveTab, 3);
        // The state a kill leaves between moving the live folder aside and
        // moving the restored copy in.
        const std::string parent = items.folder.substr(0, items.folder.rfind('/'));
        const std::string aside = parent + "/.tolva-tmp-old-00000000000000aa-folder";
        QCOMPARE(::rename(items.folder.c_str(), aside.c_str()), 0);
        tolva::Journal journal(f.dir / "SavedPrefs");
        QVERIFY(journal.add({items.folder, parent + "/.tolva-tmp-new-00000000000000aa-folder", aside}).has_value());
        // A read-only folder, where the folder put aside cannot go back.
        Mount readOnly;
        if (!canPutBack) {
            if (::geteuid() != 0)
                QSKIP("a read-only bind mount needs root");
            QVERIFY2(readOnly.readOnly(parent), readOnly.error().c_str());
        }

        f.dialogs.alerts.clear();
        f.resetAll();
        if (canPutBack) {
            QCOMPARE(readFile(items.folder + "/deep/state"), std::string("safari state v1"));
            QVERIFY(!exists(aside));
            QVERIFY(!exists(f.dir / "SavedPrefs"));
            QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
            QVERIFY(f.dialogs.reports.empty());
        } else {
            QVERIFY(exists(aside));
            QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));
            QCOMPARE(f.held().slotKeys[2], key);
            QCOMPARE(f.onDisk().slotKeys[2], key);
            QCOMPARE(f.dialogs.reports.size(), size_t(1));
            QCOMPARE(f.dialogs.reports[0].title, QStringLiteral("Nothing was reset"));
            QVERIFY2(f.dialogs.reports[0].details.contains(QString::fromStdString(aside)),
                     qPrintable(f.dialogs.reports[0].details));
        }
    }

    // Reset puts the backup tree in the Trash, where it can be taken back
    // from; its question stays the one it always was.
    void resetMovesTheBackupsToTheTrash()
    {
        WindowFixture f;
        LiveItems items(f.dir, "safari");
        f.seedSlot("03-/Applications/Safari.app", items.list());
        f.start();
        f.click(SaveTab, 3);
        f.dialogs.alerts.clear();
        CapturedLog log;
        f.resetAll();
        const std::string logged = log.text();
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].message, QStringLiteral("Press RESET to reset all Buttons info."));
        QVERIFY(f.dialogs.reports.empty());
        // The recovery and the move ran on a worker, the window repainting.
        const std::vector<QString>& titles = f.dialogs.progressTitles;
        QVERIFY(titles.size() >= 2);
        QCOMPARE(titles[titles.size() - 2], QStringLiteral("Resetting all Buttons…"));
        QCOMPARE(titles.back(), QStringLiteral("Moving the backups to the Trash…"));
        QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
        QVERIFY(!exists(f.dir / "SavedPrefs"));
        const std::string inTrash = f.trash() + "/files/SavedPrefs";
        QCOMPARE(readFile(inTrash + "/03-Safari" + items.file), std::string("safari settings v1"));
        const std::string info = readFile(f.trash() + "/info/SavedPrefs.trashinfo");
        QVERIFY2(info.find("Path=" + (f.dir / "SavedPrefs") + "\n") != std::string::npos, info.c_str());
        QVERIFY2(logged.find("Backups moved to the Trash: " + (f.dir / "SavedPrefs") + " is now " + inTrash + "\n")
                     != std::string::npos,
                 logged.c_str());
    }

    // Where no Trash can take the backups the question says they go for
    // good, and they do; with no backups it has nothing to warn of.
    void resetWithoutATrashSaysTheBackupsGoForGood()
    {
        WindowFixture f;
        LiveItems items(f.dir, "safari");
        f.seedSlot("03-/Applications/Safari.app", items.list());
        f.start();
        writeFile(f.dir / "plain", "x");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(f.dir / "plain/data"));  // the fixture puts it back
        const QString usual = QStringLiteral("Press RESET to reset all Buttons info.");
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        f.resetAll();
        QCOMPARE(f.dialogs.alerts.back().message, usual);  // nothing saved yet

        f.click(SaveTab, 3);
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        f.resetAll();
        QCOMPARE(f.dialogs.alerts.back().message,
                 usual
                     + QStringLiteral(" There is no Trash for the saved backups on this system: they will be removed "
                                      "for good."));
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari" + items.file));

        f.resetAll();
        QVERIFY(!exists(f.dir / "SavedPrefs"));
        QVERIFY(!exists(QDir::currentPath().toStdString() + "/files/SavedPrefs"));
        QVERIFY(f.dialogs.reports.empty());
        QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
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
        f.start();
        f.click(SaveTab, 3);
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));

        // Cancelled: nothing changes.
        f.dialogs.alerts.clear();
        f.dialogs.answers.push_back(tolva::Answer::Cancel);
        f.resetAll();
        QCOMPARE(f.dialogs.alerts.size(), size_t(1));
        QCOMPARE(f.dialogs.alerts[0].title, QStringLiteral("Are you sure to reset all Tolva data ?"));
        QCOMPARE(f.dialogs.alerts[0].message, QStringLiteral("Press RESET to reset all Buttons info."));
        QCOMPARE(f.dialogs.alerts[0].confirmButton, QStringLiteral("RESET"));
        QCOMPARE(f.dialogs.alerts[0].cancelButton, std::optional<QString>(QStringLiteral("Exit")));
        QCOMPARE(f.held().slotKeys[2], key);
        QCOMPARE(f.held().currentKey, std::optional<std::string>(key));
        QVERIFY(exists(f.dir / "SavedPrefs/03-Safari"));
        QCOMPARE(f.nameField(ConfigureTab, 3)->text(), QStringLiteral("My Safari"));
        QCOMPARE(f.onDisk().slotKeys[2], key);
        QCOMPARE(f.onDisk().preferenceLists.at(key), items.list());

        // Confirmed: slots, lists, fields, backup tree; names and items stay.
        f.resetAll();
        QCOMPARE(f.held().slotKeys, StringList(12, "Unassigned"));
        QVERIFY(f.held().preferenceLists.empty());
        QVERIFY(!f.held().currentKey.has_value());
        QCOMPARE(f.held().slotNames[2], std::string("My Safari"));
        QCOMPARE(f.nameField(ConfigureTab, 3)->text(), QStringLiteral("Unassigned"));
        QCOMPARE(f.nameField(SaveTab, 3)->text(), QStringLiteral("Unassigned"));
        QVERIFY(f.button(ConfigureTab, 3)->icon().isNull() && f.button(SaveTab, 3)->icon().isNull());
        QCOMPARE(f.listBox()->title(), QStringLiteral("Select Preferences files and folders for ..."));
        QCOMPARE(f.list()->model()->rowCount(), 0);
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
