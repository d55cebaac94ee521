// The commands on the saves kept over time: undo the latest restore, delete
// or undo; verify every save against its record; choose how many saves and
// undo steps are kept.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace tolva {

class Dialogs;
class SlotStore;

class HistoryCommands : public QObject {
    Q_OBJECT

public:
    HistoryCommands(SlotStore& store, Dialogs& dialogs, QObject* parent = nullptr);

    // The latest restore, delete or undo that can be taken back: what it is
    // ("Restore of Safari"), whether taking it back redoes it (it is an
    // undo), and when it ran (ms since the epoch).
    struct Step {
        QString what;
        bool redo = false;
        qint64 time = 0;
    };
    std::optional<Step> latestStep() const;
    // Asks, then takes back the latest restore, delete or undo: undoes the
    // first two, redoes what an undo took back.
    void undoLatest();
    // Checks every save of every slot and reports what is not intact.
    void verifySaves();
    // Asks how many saves each slot keeps, and keeps the answer.
    void chooseHistoryLength();

signals:
    // An undo ran (or was cancelled): what can be undone may have changed.
    void finished();

private:
    SlotStore& store_;
    Dialogs& dialogs_;
};

}  // namespace tolva
