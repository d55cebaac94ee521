#include "gui/running_guard.h"

#include <QCoreApplication>

#include "core/desktop/running_application.h"
#include "core/store/keys.h"
#include "gui/dialogs.h"

namespace tolva {

bool continueDespiteRunning(Dialogs& dialogs, const std::string& slotKey)
{
    if (!slotApplicationRuns(slotKey))
        return true;
    const Alert alert{
        QCoreApplication::translate("tolva::RunningGuard", "%1 is running.")
            .arg(QString::fromStdString(applicationName(slotKey))),
        QCoreApplication::translate("tolva::RunningGuard", "Its settings may be written over when it quits."),
        QCoreApplication::translate("tolva::RunningGuard", "Continue"), std::nullopt,
        QCoreApplication::translate("tolva::RunningGuard", "Cancel")};
    return dialogs.ask(alert) == Answer::Confirm;
}

}  // namespace tolva
