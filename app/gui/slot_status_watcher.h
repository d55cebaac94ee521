// Works out each assigned slot's status (when it was saved and how much
// changed since) on a worker thread, so the window never waits for it. Each
// slot's status is told as soon as it is known; asked again while at work,
// the watcher stops the run and starts afresh.
#pragma once

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include "core/backup/compare/compare.h"

namespace tolva {

class SlotStore;

class SlotStatusWatcher : public QObject {
    Q_OBJECT

public:
    explicit SlotStatusWatcher(SlotStore& store, QObject* parent = nullptr);
    ~SlotStatusWatcher() override;

    // Works the statuses out again, after a moment: requests close together
    // make one run.
    void refresh();
    // Only when a slot's key or list is not what the last run took.
    void refreshIfListsChanged();
    bool busy() const { return future_.isRunning(); }

signals:
    // slot from 1; an unassigned slot is told an empty status.
    void statusKnown(int slot, const tolva::SlotStatus& status);
    // A run went through every slot.
    void allKnown();

private:
    void start();
    std::vector<SlotContext> slotsNow() const;

    SlotStore& store_;
    QTimer delay_;
    QFuture<void> future_;
    // Shared with the run, which may outlive a stop request by a moment.
    std::shared_ptr<std::atomic_bool> stop_;
    bool again_ = false;
    std::vector<SlotContext> lastTaken_;
};

}  // namespace tolva
