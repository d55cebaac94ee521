#include "gui/running_guard.h"

#include "core/desktop/running_application.h"
#include "core/store/keys.h"
#include "gui/dialogs.h"

namespace tolva {

bool continueDespiteRunning(Dialogs& dialogs, const std::string& slotKey)
{
    if (slotKey == kUnassigned || pathPart(slotKey).empty())
        return true;
    if (applicationRunState(pathPart(slotKey)) != RunState::Running)
        return true;
    const Alert alert{QStringLiteral("%1 is running.").arg(QString::fromStdString(applicationName(slotKey))),
                      QStringLiteral("Its settings may be written over when it quits."), QStringLiteral("Continue"),
                      std::nullopt, QStringLiteral("Cancel")};
    return dialogs.ask(alert) == Answer::Confirm;
}

}  // namespace tolva
