/*
 * Offers, after an operation, to run again without undo on the items it held back, then folds that
 * second run's outcome into the first report.
 */
#include "gui/without_undo.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace tolva {

void offerToGoOnWithoutUndo(Dialogs& dialogs, Report& report, const QString& progressTitle, const WithoutUndo& again)
{
    // No held item means no question, and the report stays as it is.
    const std::vector<std::string> held = report.itemsNotKeptForUndo();
    if (held.empty())
        return;
    QString names;
    for (const std::string& item : held)
        names += QStringLiteral("\n") + QFile::decodeName(item.c_str());
    const Alert question{
        QCoreApplication::translate("tolva::WithoutUndo", "Go on without undo?"),
        QCoreApplication::translate("tolva::WithoutUndo",
                                    "What the items below hold could not be kept for undo, so they were left as "
                                    "they are. Going on replaces or removes them for good: undo cannot put them back.")
            + QStringLiteral("\n") + names,
        QCoreApplication::translate("tolva::WithoutUndo", "Go On Without Undo"),
        std::nullopt,
        QCoreApplication::translate("tolva::WithoutUndo", "Leave Them"),
        true};
    // Any answer but Confirm leaves the items and the report untouched.
    if (dialogs.ask(question) != Answer::Confirm)
        return;
    Report second;
    // second is written inside the work and read after this call returns, so the work has to be
    // done by the time runWithProgress returns.
    dialogs.runWithProgress(progressTitle, [&](const ProgressCallback& progress) { second = again(held, progress); });
    // Each held item's line gives way to what became of it now.
    for (ItemReport& item : second.items) {
        // Only a line still marked not kept for undo, with the same path, is replaced, and only
        // the first such line. An outcome that matches none is appended.
        const auto first = std::find_if(report.items.begin(), report.items.end(), [&](const ItemReport& each) {
            return each.notKeptForUndo && each.path == item.path;
        });
        if (first != report.items.end())
            *first = std::move(item);
        else
            report.items.push_back(std::move(item));
    }
    report.cleanup.insert(report.cleanup.end(), second.cleanup.begin(), second.cleanup.end());
}

}  // namespace tolva
