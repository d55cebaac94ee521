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
    undoable_.push_back({description, before, std::move(after), latestOnDisk()});
    redoable_.clear();
}

qint64 EditHistory::latestOnDisk() const
{
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    return onDisk ? onDisk->time : 0;
}

bool EditHistory::configurationFirst(const std::vector<ConfigurationStep>& steps, bool redo) const
{
    if (steps.empty())
        return false;
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    // No step on disk since this one was made (or undone): it is the newer.
    if (!onDisk || onDisk->time <= steps.back().onDiskBefore)
        return true;
    // An older change of the configuration is undone once an undo on disk
    // stands in front of it; one to redo is passed by any later step.
    return !redo && onDisk->redo;
}

std::optional<QString> EditHistory::undoText() const
{
    if (configurationFirst(undoable_, false))
        return undoable_.back().description;
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    if (onDisk && !onDisk->redo)
        return onDisk->what;
    return std::nullopt;
}

std::optional<QString> EditHistory::redoText() const
{
    if (configurationFirst(redoable_, true))
        return redoable_.back().description;
    const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep();
    if (onDisk && onDisk->redo)
        return onDisk->what;
    return std::nullopt;
}

void EditHistory::undo()
{
    if (configurationFirst(undoable_, false)) {
        ConfigurationStep step = std::move(undoable_.back());
        undoable_.pop_back();
        store_.replaceConfiguration(step.before);
        step.onDiskBefore = latestOnDisk();
        redoable_.push_back(std::move(step));
        return;
    }
    if (const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep(); onDisk && !onDisk->redo)
        commands_.undoLatest();
}

void EditHistory::redo()
{
    if (configurationFirst(redoable_, true)) {
        ConfigurationStep step = std::move(redoable_.back());
        redoable_.pop_back();
        store_.replaceConfiguration(step.after);
        step.onDiskBefore = latestOnDisk();
        undoable_.push_back(std::move(step));
        return;
    }
    if (const std::optional<HistoryCommands::Step> onDisk = commands_.latestStep(); onDisk && onDisk->redo)
        commands_.undoLatest();
}

}  // namespace tolva
