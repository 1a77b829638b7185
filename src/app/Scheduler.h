#pragma once
// How the sequences behind the main window reach the window's thread, its timers, the clock
// and the workers. The window uses QtScheduler; tests drive one by hand, so every sequence
// runs without a window and without waiting for real time.

#include <chrono>
#include <cstdint>
#include <functional>

class Scheduler {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;  // 0 is never a timer

    virtual ~Scheduler() = default;

    // Any thread, never waits: runs the task on the window thread after the tasks already
    // queued.
    virtual void Post(Task task) = 0;
    // Window thread: runs the task on the window thread once `delay` has passed.
    virtual TimerId Schedule(std::chrono::milliseconds delay, Task task) = 0;
    // Window thread: a timer that has not fired yet never fires. Unknown ids are ignored.
    virtual void Cancel(TimerId id) = 0;
    // Any thread: a monotonic clock (never set back, never jumps with the wall clock).
    virtual std::chrono::milliseconds Now() const = 0;
    // Any thread: runs the work on a thread of its own, never on the window thread.
    virtual void RunOnWorker(Task work) = 0;
};
