#include "gui/cleanup_notice.h"

#include <QApplication>
#include <QStringList>

#include <string>
#include <vector>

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
    backgroundCleanup().setIdleNotice({});
    // A notice on its way has been posted once this returns.
    backgroundCleanup().awaitIdle();
}

void CleanupNotice::tellProblems()
{
    if (QApplication::activeModalWidget())
        return;
    const std::vector<std::string> lines = backgroundCleanup().takeLines();
    if (lines.empty())
        return;
    QStringList details;
    for (const std::string& line : lines) {
        logLine("Clean-up after a restore: " + line);
        details << QString::fromStdString(line);
    }
    dialogs_.showReport(tr("Not everything was cleaned up"),
                        tr("The restore went through, but what it replaced could not all be removed. "
                           "What is left is listed below; you may remove it yourself."),
                        details.join(QLatin1Char('\n')));
}

void CleanupNotice::finishAtQuit()
{
    backgroundCleanup().setIdleNotice({});
    for (const std::string& line : backgroundCleanup().wait())
        logLine("Clean-up after a restore, at quit: " + line);
}

}  // namespace tolva
