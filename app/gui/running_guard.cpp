#include "gui/running_guard.h"

#include <QCoreApplication>

#include "core/desktop/application_names.h"
#include "core/desktop/running_application.h"
#include "core/format/slot_keys.h"
#include "gui/dialogs.h"

namespace tolva {
namespace {

QString reasonFor(GuardedCommand command)
{
    switch (command) {
    case GuardedCommand::Save:
        return QCoreApplication::translate("tolva::RunningGuard",
                                           "It may be writing its settings while they are copied: the save could "
                                           "hold them half written. Quit it first to save them as it left them.");
    case GuardedCommand::Delete:
        return QCoreApplication::translate("tolva::RunningGuard", "It may write its settings again when it quits.");
    case GuardedCommand::Restore:
    case GuardedCommand::Undo: break;
    }
    return QCoreApplication::translate("tolva::RunningGuard", "Its settings may be written over when it quits.");
}

}  // namespace

bool continueDespiteRunning(Dialogs& dialogs, const std::string& slotKey, GuardedCommand command)
{
    if (!slotApplicationRuns(slotKey))
        return true;
    Alert alert{QCoreApplication::translate("tolva::RunningGuard", "%1 is running.")
                    .arg(QString::fromStdString(applicationNameOfKey(slotKey))),
                reasonFor(command), QCoreApplication::translate("tolva::RunningGuard", "Continue"), std::nullopt,
                QCoreApplication::translate("tolva::RunningGuard", "Cancel")};
    alert.severity = Severity::Warning;
    return dialogs.ask(alert) == Answer::Confirm;
}

}  // namespace tolva
