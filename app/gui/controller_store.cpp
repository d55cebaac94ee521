// The controller's configuration store: loading at start, writing after each
// change and at quit, the reset of all buttons.
#include <QAbstractButton>
#include <QIcon>
#include <QLineEdit>

#include "core/backup/atomic_file.h"
#include "core/backup/bundle.h"
#include "core/backup/engine.h"
#include "core/backup/fileops.h"
#include "core/backup/log.h"
#include "gui/controller.h"
#include "core/store/keys.h"
#include "gui/window_services.h"

namespace {

// Gives one "path: reason" line per problem, joined by newlines.
QString problemLines(const std::vector<tolva::Problem>& problems)
{
    QStringList lines;
    for (const tolva::Problem& problem : problems)
        lines << QString::fromStdString(problem.path + ": " + problem.reason);
    return lines.join('\n');
}

}  // namespace

bool controller::loadConfiguration()
{
    const std::string folder = tolva::installFolder();
    // The controller is itself the StoreData that loadStore fills. Each note that loading produced
    // is logged.
    const tolva::LoadOutcome outcome = tolva::loadStore(*this, folder);
    for (const std::string& note : outcome.notes)
        tolva::logLine(note);
    // Writability of the install folder is checked at every start. warnedAboutWriting_ is set here
    // so that a later failed write shows no second alert.
    if (!tolva::canCreateFilesIn(folder)) {
        warnedAboutWriting_ = true;
        tolva::logLine("Settings cannot be saved: " + folder + " cannot be written.");
        services_.runAlertPanel(
            QStringLiteral("Tolva cannot save its settings"),
            QStringLiteral("The folder \"%1\" cannot be written. Slot assignments, names and lists changed now "
                           "will be lost when Tolva quits, and no backup can be saved there.\n"
                           "Move Tolva.app to a folder you can write to.")
                .arg(QString::fromStdString(folder)),
            QStringLiteral("OK"), std::nullopt, std::nullopt);
    }
    // awakeFromNib uses this result to decide whether to apply the loaded keys to the slot
    // buttons.
    return outcome.keysGaveTwelve;
}

bool controller::writeConfiguration()
{
    // Every failure is logged. The alert appears only once per run and shows only the first
    // failure's message; later failures are only logged.
    const std::vector<tolva::Error> failures = tolva::writeStore(*this);
    for (const tolva::Error& failure : failures)
        tolva::logLine("Settings not saved: " + failure.message);
    if (!failures.empty() && !warnedAboutWriting_) {
        warnedAboutWriting_ = true;
        services_.runAlertPanel(QStringLiteral("Tolva cannot save its settings"),
                                QString::fromStdString(failures.front().message), QStringLiteral("OK"), std::nullopt,
                                std::nullopt);
    }
    return failures.empty();
}

void controller::applicationWillTerminate()
{
    // Writes the store one last time when the application is about to quit.
    writeConfiguration();
}

controller::~controller()
{
    slotKeys.clear();
    slotFile.clear();
    preferenceListFile.clear();
    slotNameFile.clear();
    preferenceLists.clear();
    slotNames.clear();
}

void controller::mnuResetAllBtn()
{
    const int answer = services_.runAlertPanel(
        QStringLiteral("Are you sure to reset all Tolva data ?"), QStringLiteral("Press RESET to reset all Buttons info."),
        QStringLiteral("RESET"), std::nullopt, QStringLiteral("Exit"));
    if (answer != tolva::kAlertDefault)
        return;
    // An operation cut off midway may have left a live item aside in the
    // backup tree's journal: put it back first, or remove nothing.
    const std::string backupFolder = tolva::backupFolderPath(tolva::installFolder());
    // Recovery of an interrupted operation is tried first. If one is still pending afterwards,
    // nothing is cleared and only the recovery problems are reported.
    const std::vector<tolva::Problem> recovery = tolva::recoverInterruptedOperation(tolva::installFolder());
    if (tolva::interruptedOperationPending(tolva::installFolder())) {
        services_.showReport(QStringLiteral("Nothing was reset"),
                             QStringLiteral("An interrupted save or restore still holds settings of yours aside and they "
                                            "could not be put back, so the slots and the backups in %1 were kept. "
                                            "The reasons are below.")
                                 .arg(QString::fromStdString(backupFolder)),
                             problemLines(recovery));
        return;
    }
    // The in-memory store is cleared, then the window shows empty icons and the unassigned name
    // for every slot.
    slotKeys.clear();
    preferenceLists.clear();
    currentKey.reset();
    for (QAbstractButton* button : btn)
        if (button)
            button->setIcon(QIcon());
    for (QLineEdit* field : txt)
        if (field)
            field->setText(QString::fromStdString(tolva::kUnassigned));
    // The key list is refilled with kSlotCount unassigned keys, so every slot index stays valid
    // for updateGui and the tag checks in the command handlers.
    slotKeys.assign(tolva::kSlotCount, tolva::kUnassigned);
    // Written at once, so that the files agree with the window even if the
    // process ends abnormally now.
    writeConfiguration();
    // The backup tree is removed only after the store is written. Problems from recovery and from
    // removal are merged into one report, and removal problems are logged too.
    const tolva::RemoveResult removal = tolva::removeTree(backupFolder);
    std::vector<tolva::Problem> problems = recovery;
    for (const tolva::Problem& problem : removal.problems()) {
        tolva::logLine("Not removed: " + problem.path + ": " + problem.reason);
        problems.push_back(problem);
    }
    updateGui();
    if (!problems.empty())
        services_.showReport(QStringLiteral("The backups were not all removed"),
                             QStringLiteral("Some saved settings in %1 could not be removed.")
                                 .arg(QString::fromStdString(backupFolder)),
                             problemLines(problems));
}
