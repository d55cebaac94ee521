#include "gui/edit_history.h"

#include "gui/history_commands.h"

namespace tolva {

EditHistory::EditHistory(SlotStore& store, HistoryCommands& commands, QObject* parent)
    : QObject(parent), store_(store), commands_(commands)
{
}

void EditHistory::change(const QString& description, const std::function<void()>& change)
{
    const Configuration before = store_.configuration();
    change();
    Configuration after = store_.configuration();
    if (after == before)
        return;
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    undoable_.push_back({description, before, std::move(after), onDisk ? onDisk->time : 0});
    redoable_.clear();
}

std::optional<EditHistory::Offer> EditHistory::offer(bool redo,
                                                     const std::optional<HistoryCommands::Step>& onDisk) const
{
    const std::vector<ConfigurationStep>& steps = redo ? redoable_ : undoable_;
    if (!steps.empty()) {
        // No step on disk since this one was made (or undone): it is the
        // newer. An older change of the configuration is undone once an undo
        // on disk stands in front of it; one to redo is passed by any later
        // step.
        if (!onDisk || onDisk->time <= steps.back().onDiskBefore || (!redo && onDisk->redo))
            return Offer{true, steps.back().description};
    }
    if (onDisk && onDisk->redo == redo)
        return Offer{false, onDisk->what};
    return std::nullopt;
}

EditHistory::Offers EditHistory::offers() const
{
    // One look at the history on disk serves both.
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    const std::optional<Offer> undo = offer(false, onDisk);
    const std::optional<Offer> redo = offer(true, onDisk);
    return {undo ? std::optional<QString>(undo->what) : std::nullopt,
            redo ? std::optional<QString>(redo->what) : std::nullopt};
}

void EditHistory::undo()
{
    takeBack(false);
}

void EditHistory::redo()
{
    takeBack(true);
}

void EditHistory::takeBack(bool redo)
{
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    const std::optional<Offer> taken = offer(redo, onDisk);
    if (!taken)
        return;
    if (!taken->configuration) {
        commands_.undoLatest();
        return;
    }
    std::vector<ConfigurationStep>& from = redo ? redoable_ : undoable_;
    std::vector<ConfigurationStep>& to = redo ? undoable_ : redoable_;
    ConfigurationStep step = std::move(from.back());
    from.pop_back();
    store_.replaceConfiguration(redo ? step.after : step.before);
    // The configuration alone changed: the history on disk is as just read.
    step.onDiskBefore = onDisk ? onDisk->time : 0;
    to.push_back(std::move(step));
}

}  // namespace tolva
