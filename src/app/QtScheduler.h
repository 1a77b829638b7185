#pragma once
// The scheduler of a Qt program: tasks run on the thread that constructs it (the window
// thread) through its event loop, timers are precise single-shot QTimers, the clock is
// CLOCK_MONOTONIC and workers are detached threads counted by core/Workers.h.

#include <QPointer>
#include <map>

#include "app/Scheduler.h"

class QObject;
class QTimer;

class QtScheduler : public Scheduler {
public:
    // Construct on the window thread, after the application object.
    QtScheduler();
    // May run on any thread (a worker can hold the last reference).
    ~QtScheduler() override;

    void Post(Task task) override;
    TimerId Schedule(std::chrono::milliseconds delay, Task task) override;
    void Cancel(TimerId id) override;
    std::chrono::milliseconds Now() const override;
    void RunOnWorker(Task work) override;

private:
    QPointer<QObject> context_;  // lives on the window thread; the timers are its children
    std::map<TimerId, QPointer<QTimer>> timers_;
    TimerId lastId_ = 0;
};
