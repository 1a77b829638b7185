// The Qt scheduler the main window uses: posts from workers run on the thread that made it,
// timers fire once unless cancelled, the clock only moves forward.

#include "app/QtScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace {

using namespace std::chrono_literals;

// Runs the Qt event loop in slices of at most 10 ms until condition holds. It returns false once
// more than limitMs has passed, so a post that never arrives fails the assertion instead of
// hanging the test.
bool ProcessEventsUntil(const std::function<bool()>& condition, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

TEST(QtSchedulerTest, WorkersPostBackToTheWindowThread) {
    auto scheduler = std::make_shared<QtScheduler>();
    std::atomic<bool> ran{false};
    QThread* ranOn = nullptr;
    // The worker copies the shared_ptr so it can post through the scheduler from its own thread.
    // ranOn is read only after ran is seen true.
    scheduler->RunOnWorker([scheduler, &ran, &ranOn] {
        EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
        scheduler->Post([&ran, &ranOn] {
            ranOn = QThread::currentThread();
            ran = true;
        });
    });
    // The posted task can run only inside processEvents on the main thread, so this loop both
    // waits for it and gives it the chance to run.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ran.load(); }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(QtSchedulerTest, TimersFireOnceUnlessCancelled) {
    QtScheduler scheduler;
    int fired = 0, cancelled = 0;
    const auto start = scheduler.Now();
    std::chrono::milliseconds firedAt{0};
    scheduler.Schedule(30ms, [&] {
        ++fired;
        firedAt = scheduler.Now();
    });
    // This 20 ms timer would be due before the 30 ms one, so cancelling it at once shows that
    // Cancel stops a pending timer.
    const Scheduler::TimerId id = scheduler.Schedule(20ms, [&] { ++cancelled; });
    scheduler.Cancel(id);
    scheduler.Cancel(id + 100);  // unknown: ignored
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired > 0; }));
    // One more 50 ms pump after the first firing gives a repeating timer, or the cancelled one,
    // the chance to run again before the counts are checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    // Now() taken inside the callback is at least 30 ms past start, so the timer never fires
    // early.
    EXPECT_GE(firedAt - start, 30ms);
}
