// Edit › Undo and Edit › Redo over both kinds of change: a change of the
// configuration (an assignment, a rename, items added or removed), kept here
// for the session, and a restore, delete or undo on disk, kept by the
// engine in the slot's history. Each menu item takes back the newest of
// the two kinds, so that steps come back in the order they were made.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/store/slot_store.h"
#include "gui/history_commands.h"

namespace tolva {

class EditHistory : public QObject {
    Q_OBJECT

public:
    EditHistory(SlotStore& store, HistoryCommands& commands, QObject* parent = nullptr);

    // Runs `change` on the store; when it changed the configuration, the
    // change can be undone as `description` ("Assignment of vim to slot 3").
    void change(const QString& description, const std::function<void()>& change);

    // What Undo and Redo would take back now, each none when there is none.
    struct Offers {
        std::optional<QString> undo;
        std::optional<QString> redo;
    };
    Offers offers() const;
    void undo();
    void redo();

private:
    struct ConfigurationStep {
        QString description;
        Configuration before;
        Configuration after;
        // The time of the newest step on disk when this one was made or
        // undone: a step on disk newer than that came after it.
        qint64 onDiskBefore = 0;
    };
    // What Undo (or Redo) takes back, given the latest step on disk: the
    // newest step of the configuration that way, or the step on disk.
    struct Offer {
        bool configuration = false;
        QString what;
    };
    std::optional<Offer> offer(bool redo, const std::optional<HistoryCommands::Step>& onDisk) const;
    void takeBack(bool redo);

    SlotStore& store_;
    HistoryCommands& commands_;
    std::vector<ConfigurationStep> undoable_;
    std::vector<ConfigurationStep> redoable_;
};

}  // namespace tolva
