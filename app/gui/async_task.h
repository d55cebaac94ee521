// The one way the window runs work off its thread: on Qt's thread pool, so
// that the window keeps painting and answering while the disk is read.
#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace tolva {

// Runs work on the thread pool; once it is done, calls then with its result
// (or with nothing, for work that gives none) in the receiver's thread. A
// receiver destroyed meanwhile is not called: the watcher that would call it
// goes with it. Call it in the receiver's thread. The future tells whether
// the work still runs and lets an owner wait for it; a run started later
// does not stop earlier ones, whose callers tell results apart themselves.
template <typename Work, typename Then>
QFuture<std::invoke_result_t<Work>> runThen(QObject* receiver, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    Q_ASSERT(receiver && receiver->thread() == QThread::currentThread());
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<Result>)
            then();
        else
            then(watcher->result());
    });
    const QFuture<Result> future = QtConcurrent::run(std::move(work));
    watcher->setFuture(future);
    return future;
}

// Runs work on the thread pool and returns its result once it is done.
// Meanwhile the calling thread's event loop turns: the window repaints, its
// timers fire and calls queued to it are made.
template <typename Work>
std::invoke_result_t<Work> runAndWait(Work work)
{
    using Result = std::invoke_result_t<Work>;
    QEventLoop loop;
    QFutureWatcher<Result> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QFuture<Result> future = QtConcurrent::run(std::move(work));
    watcher.setFuture(future);
    loop.exec();
    // A loop told to end early (the application quits) still returns only
    // once the work, which may use the caller's objects, is over.
    future.waitForFinished();
    if constexpr (!std::is_void_v<Result>)
        return future.result();
}

}  // namespace tolva
