/*
 * Turns refresh requests into runs that quickly compare each slot with its last save, on a worker
 * thread through runThen. refresh only restarts a single-shot timer, so requests less than 150 ms
 * apart make one run. When the timer fires, start copies every slot's key and list into lastTaken_
 * and gives the run its own copy. A start that comes while a run is going stops that run and sets
 * again_, and the run's finish callback starts a fresh one. Each slot's status reaches the
 * watcher's thread as a queued statusKnown, followed by allKnown if the run was not stopped.
 */
#include "gui/slot_status_watcher.h"

#include <QPointer>

#include <vector>

#include "core/format/slot_keys.h"
#include "core/store/slot_store.h"
#include "gui/async_task.h"

namespace tolva {
namespace {

constexpr int kDelayMs = 150;

}  // namespace

SlotStatusWatcher::SlotStatusWatcher(SlotStore& store, QObject* parent) : QObject(parent), store_(store)
{
    // Registered so a SlotStatus can be carried by queued signal connections.
    qRegisterMetaType<tolva::SlotStatus>();
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &SlotStatusWatcher::start);
}

SlotStatusWatcher::~SlotStatusWatcher()
{
    // stop_ is null before the first run. Otherwise the run is told to stop, and the wait keeps it
    // from outliving the watcher it reports to.
    if (stop_)
        *stop_ = true;
    future_.waitForFinished();
}

void SlotStatusWatcher::refresh()
{
    delay_.start();
}

void SlotStatusWatcher::refreshIfListsChanged()
{
    const std::vector<SlotContext> now = slotsNow();
    const bool same =
        now.size() == lastTaken_.size()
        && std::equal(now.begin(), now.end(), lastTaken_.begin(), [](const SlotContext& a, const SlotContext& b) {
               return a.slotKey == b.slotKey && a.items == b.items;
           });
    if (!same)
        refresh();
}

std::vector<SlotContext> SlotStatusWatcher::slotsNow() const
{
    std::vector<SlotContext> contexts;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        contexts.push_back(store_.contextOf(slot));
    return contexts;
}

void SlotStatusWatcher::start()
{
    if (future_.isRunning()) {
        // Started again once the stopped run is over.
        *stop_ = true;
        again_ = true;
        return;
    }
    again_ = false;
    // The keys and lists are taken now: the run works on copies.
    std::vector<SlotContext> contexts = slotsNow();
    lastTaken_ = contexts;
    // Each run gets a fresh flag, so a later run is never stopped by the flag of a run stopped
    // before it.
    stop_ = std::make_shared<std::atomic_bool>(false);
    QPointer<SlotStatusWatcher> self(this);
    future_ = runThen(
        this,
        [self, contexts = std::move(contexts), stop = stop_] {
            for (std::size_t i = 0; i < contexts.size() && !*stop; ++i) {
                const SlotStatus status = isAssigned(contexts[i].slotKey)
                                              ? statusOf(compareWithSave(contexts[i], CompareDepth::Quick, stop.get()))
                                              : SlotStatus{};
                // A cancelled compare or a stop request ends the run without telling this slot and
                // without sending allKnown.
                if (status.cancelled || *stop)
                    return;
                // The watcher's own thread shows it; a watcher gone meanwhile waited for this run.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, slot = int(i) + 1, status] {
                        if (self)
                            emit self->statusKnown(slot, status);
                    },
                    Qt::QueuedConnection);
            }
            if (!*stop)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self] {
                        if (self)
                            emit self->allKnown();
                    },
                    Qt::QueuedConnection);
        },
        [this] {
            // again_ was set by a start call that came while this run was going.
            if (again_)
                start();
        });
}

}  // namespace tolva
