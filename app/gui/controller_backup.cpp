// The controller's backup commands, on the current slot.
#include "core/backup/bundle.h"
#include "core/backup/engine.h"
#include "gui/controller.h"
#include "core/store/keys.h"
#include "gui/window_services.h"

// Builds a SlotContext from the controller's present state and runs the given operation inside
// services_' progress runner. The report is captured by reference and returned once the runner
// comes back.
tolva::Report controller::runOnCurrentSlot(const QString& title,
                                           tolva::Report (*operation)(const tolva::SlotContext&))
{
    // The key and the list are taken now: the work runs on a copy.
    tolva::SlotContext slot;
    slot.installFolder = tolva::installFolder();
    // With no current key, the operation gets an empty slot key.
    slot.slotKey = currentKey.value_or(std::string());
    slot.items = tolva::preferenceList(*this, currentKey);
    slot.homeFolder = tolva::homeDirectory();
    tolva::Report report;
    services_.runWithProgress(title, [&](const tolva::ProgressCallback& progress) {
        // The runner's progress callback goes into the context before the operation reads it.
        slot.progress = progress;
        report = operation(slot);
    });
    return report;
}

tolva::Report controller::savePrefs()
{
    return runOnCurrentSlot(QStringLiteral("Saving preferences…"), &tolva::saveSlot);
}

tolva::Report controller::restorePrefs()
{
    return runOnCurrentSlot(QStringLiteral("Restoring preferences…"), &tolva::restoreSlot);
}

tolva::Report controller::deletePrefs()
{
    return runOnCurrentSlot(QStringLiteral("Deleting preferences…"), &tolva::deleteSlot);
}
