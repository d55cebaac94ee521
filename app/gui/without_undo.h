// The second question after a restore, delete or undo that left items as
// they were because what they held could not be kept for undo (the data
// folder is full): whether to go on without undo for those items.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "core/base/report.h"
#include "gui/dialogs.h"

namespace tolva {

// Runs the operation again on the given items, without undo.
using WithoutUndo = std::function<Report(const std::vector<std::string>& items, const ProgressCallback& progress)>;

// Asks when report holds such items; when the user goes on, runs again on
// them (with progress titled progressTitle) and puts what became of them in
// report, in place of their first outcome.
void offerToGoOnWithoutUndo(Dialogs& dialogs, Report& report, const QString& progressTitle, const WithoutUndo& again);

}  // namespace tolva
