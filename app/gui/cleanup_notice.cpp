/*
 * Carries what the background clean-up reports over to the user interface. The constructor
 * registers an idle callback that runs on the clean-up's thread and only queues tellProblems onto
 * this object's thread. tellProblems takes the collected lines, logs each one, and splits them
 * into a save-check report and a restore clean-up report. Both at quit and on destruction the
 * callback is cleared before the clean-up is waited for. From then on nothing new can be queued to
 * this object.
 */
#include "gui/cleanup_notice.h"

#include <QApplication>
#include <QStringList>

#include <string>
#include <vector>

#include "core/backup/engine.h"
#include "core/backup/journal/background_cleanup.h"
#include "core/base/log.h"
#include "gui/dialogs.h"

namespace tolva {

CleanupNotice::CleanupNotice(Dialogs& dialogs, QObject* parent) : QObject(parent), dialogs_(dialogs)
{
    // Called on the clean-up's thread: the notice itself waits for the event loop.
    backgroundCleanup().setIdleNotice(
        [this] { QMetaObject::invokeMethod(this, &CleanupNotice::tellProblems, Qt::QueuedConnection); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CleanupNotice::finishAtQuit);
}

CleanupNotice::~CleanupNotice()
{
    // The callback is cleared first so that awaitIdle cannot end with a fresh notice queued to an
    // object that is about to go.
    backgroundCleanup().setIdleNotice({});
    // A notice on its way has been posted once this returns.
    backgroundCleanup().awaitIdle();
}

void CleanupNotice::tellProblems()
{
    // Nothing is taken while a modal dialog is open. The lines stay with the clean-up for a later
    // notice or for a running command's report.
    if (QApplication::activeModalWidget())
        return;
    const std::vector<std::string> lines = backgroundCleanup().takeLines();
    if (lines.empty())
        return;
    // A save's check after its report speaks of the save; the rest, of what
    // a restore replaced.
    QStringList checks;
    QStringList details;
    for (const std::string& line : lines) {
        // rfind with position 0 only matches at the start, so this is a starts-with test on
        // kSaveCheckLineStart.
        const bool check = line.rfind(kSaveCheckLineStart, 0) == 0;
        logLine((check ? "Check after a save: " : "Clean-up after a restore: ") + line);
        (check ? checks : details) << QString::fromStdString(line);
    }
    // Each kind gets its own report, so two reports can show one after the other.
    if (!checks.isEmpty())
        dialogs_.showReport(tr("A save could not be fully checked"),
                            tr("The save went through, but Tolva could not read back every copy it made to record "
                               "what it holds. The files listed below are not called intact and are not restored "
                               "from this save; save again to make a new, checked save."),
                            checks.join(QLatin1Char('\n')));
    if (!details.isEmpty())
        dialogs_.showReport(tr("Not everything was cleaned up"),
                            tr("The restore went through, but what it replaced could not all be removed. "
                               "What is left is listed below; you may remove it yourself."),
                            details.join(QLatin1Char('\n')));
}

void CleanupNotice::finishAtQuit()
{
    backgroundCleanup().setIdleNotice({});
    // wait() hands back whatever lines are left. At quit they go to the log only, since no dialog
    // would be seen.
    for (const std::string& line : backgroundCleanup().wait())
        logLine("Clean-up after a restore, at quit: " + line);
}

}  // namespace tolva
