// The controller's backup commands, on the current slot.
#include "backup/bundle.h"
#include "backup/engine.h"
#include "controller.h"
#include "store/keys.h"
#include "window/window_services.h"

// Fills a SlotContext from the current slot and runs the operation on that copy inside the
// services' progress runner. When no slot is current, the key is an empty string.
tolva::Report controller::runOnCurrentSlot(const QString& title,
                                           tolva::Report (*operation)(const tolva::SlotContext&))
{
    // The key and the list are taken now: the work runs on a copy.
    tolva::SlotContext slot;
    slot.installFolder = tolva::installFolder();
    slot.slotKey = actual.value_or(std::string());
    slot.items = tolva::preferenceList(*this, actual);
    slot.homeFolder = tolva::homeDirectory();
    tolva::Report report;
    // slot and report are captured by reference. The progress callback is set on the copy just
    // before the operation reads it, and report is read only after runWithProgress returns.
    services_.runWithProgress(title, [&](const tolva::ProgressCallback& progress) {
        slot.progress = progress;
        report = operation(slot);
    });
    return report;
}

tolva::Report controller::savePrefs()
{
    // Each command passes a tolva free function by pointer, along with the title shown while it
    // runs.
    return runOnCurrentSlot(QStringLiteral("Saving preferences…"), &tolva::savePrefs);
}

tolva::Report controller::restorePrefs()
{
    return runOnCurrentSlot(QStringLiteral("Restoring preferences…"), &tolva::restorePrefs);
}

tolva::Report controller::deletePrefs()
{
    return runOnCurrentSlot(QStringLiteral("Deleting preferences…"), &tolva::deletePrefs);
}
