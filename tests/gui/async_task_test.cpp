// The window's one way to run work off its thread (gui/async_task.h): the
// work runs on the pool and its result comes back in the receiver's thread,
// never to a receiver that is gone; the waiting form keeps the loop turning.
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include "gui/async_task.h"

using tolva::runAndWait;
using tolva::runThen;

class AsyncTaskTest : public QObject {
    Q_OBJECT

private slots:
    void theResultComesBackInTheReceiversThread_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("receiver in the window's thread") << false;
        QTest::newRow("receiver in a thread of its own") << true;
    }

    void theResultComesBackInTheReceiversThread()
    {
        QFETCH(bool, ownThread);
        QThread thread;
        auto* receiver = new QObject;
        if (ownThread) {
            thread.start();
            receiver->moveToThread(&thread);
        }
        std::atomic<QThread*> workedIn{nullptr};
        std::atomic<QThread*> calledIn{nullptr};
        std::atomic<int> result{0};
        // Started in the receiver's thread, as the helper asks.
        QMetaObject::invokeMethod(receiver, [&, receiver] {
            runThen(
                receiver,
                [&workedIn] {
                    workedIn = QThread::currentThread();
                    return 42;
                },
                [&calledIn, &result](int value) {
                    calledIn = QThread::currentThread();
                    result = value;
                });
        });
        QTRY_COMPARE(result.load(), 42);
        QCOMPARE(calledIn.load(), receiver->thread());
        QVERIFY(workedIn.load() != receiver->thread());
        QVERIFY(workedIn.load() != QThread::currentThread());
        if (ownThread) {
            receiver->deleteLater();  // deleted as its thread ends
            thread.quit();
            QVERIFY(thread.wait(5000));
        } else {
            delete receiver;
        }
    }

    void aReceiverDestroyedMeanwhileIsNeverCalled()
    {
        QSemaphore go;
        auto gone = std::make_unique<QObject>();
        QObject kept;
        bool goneCalled = false;
        bool keptCalled = false;
        QFuture<int> goneWork = runThen(
            gone.get(),
            [&go] {
                go.acquire();
                return 1;
            },
            [&goneCalled](int) { goneCalled = true; });
        runThen(
            &kept,
            [&go] {
                go.acquire();
                return 2;
            },
            [&keptCalled](int) { keptCalled = true; });
        gone.reset();
        go.release(2);
        goneWork.waitForFinished();
        // The other run's answer comes: whatever was posted has been delivered.
        QTRY_VERIFY(keptCalled);
        QCoreApplication::processEvents();
        QVERIFY(!goneCalled);
    }

    void waitingKeepsTheEventLoopTurning()
    {
        // The work ends only once a timer of the waiting thread has fired;
        // a wait that blocked the loop would see the deadline pass instead.
        std::atomic_bool timerFired = false;
        QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
        bool sawTimer = false;
        runAndWait([&timerFired, &sawTimer] {
            const QDeadlineTimer deadline(10000);
            while (!timerFired && !deadline.hasExpired())
                QThread::msleep(1);
            sawTimer = timerFired;
        });
        QVERIFY(sawTimer);
        QCOMPARE(runAndWait([] { return QStringLiteral("done"); }), QStringLiteral("done"));
    }
};

QTEST_MAIN(AsyncTaskTest)
#include "async_task_test.moc"
