/*
 * Keeps a mutex-guarded list of exit steps and runs them when the process ends. EndProcess lets
 * only its first caller through. That caller copies the list under the lock and runs each step on
 * a detached thread, waiting at most that step's bound. It then flushes the C streams and hands
 * the code to os::ExitNow. EndProcessOnSignals wires the pipe that the os layer fills on a signal
 * to a QSocketNotifier, so a signal reaches EndProcess(0) from the event loop rather than from the
 * handler.
 */
#include "core/ProcessEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/DebugLog.h"
#include "os/ProcessExit.h"

namespace {

// One registered step: id is what RemoveExitStep matches, and bound is the longest RunBounded
// waits for run.
struct ExitStep {
    int id;
    const char* name;
    std::function<void()> run;
    std::chrono::milliseconds bound;
};

std::mutex g_stepsMutex;
std::vector<ExitStep> g_steps;
int g_nextStepId = 1;
// Set by the first EndProcess; every later caller finds it already true.
std::atomic<bool> g_ending{false};

// What a step's thread and the ending thread share; the step thread may outlive the wait.
struct StepRun {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

void RunBounded(const ExitStep& step) {
    // Shared ownership keeps the flag, mutex and condition variable alive for a step that
    // overruns: its detached thread still holds a reference after RunBounded has returned.
    auto run = std::make_shared<StepRun>();
    try {
        std::thread([run, work = step.run] {
            work();
            std::lock_guard lock(run->mutex);
            run->done = true;
            run->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread to run it on: leave the step out rather than wait unbounded
    }
    std::unique_lock lock(run->mutex);
    // The predicate form rechecks done after each wake-up, so this is false only when the bound
    // passed with the step still running; an overrunning step keeps its thread and is simply no
    // longer waited for.
    if (!run->finished.wait_for(lock, step.bound, [&] { return run->done; }))
        LARKWAY_DEBUG() << "exit step" << step.name << "did not end within" << step.bound.count()
                        << "ms; ending without it";
}

}  // namespace

int AddExitStep(const char* name, std::function<void()> step, std::chrono::milliseconds bound) {
    std::lock_guard lock(g_stepsMutex);
    // Ids start at 1 and only grow, so an id handed out once is not given to a later step.
    const int id = g_nextStepId++;
    g_steps.push_back({id, name, std::move(step), bound});
    return id;
}

void RemoveExitStep(int id) {
    std::lock_guard lock(g_stepsMutex);
    // An id that matches nothing erases nothing.
    std::erase_if(g_steps, [id](const ExitStep& step) { return step.id == id; });
}

void EndProcess(int code) {
    // exchange returns the previous value, so exactly one caller sees false and goes on to run the
    // steps.
    if (g_ending.exchange(true)) {
        // Another thread is ending the process; its _exit ends this thread too.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::vector<ExitStep> steps;
    {
        std::lock_guard lock(g_stepsMutex);
        // A copy lets each step run without g_stepsMutex held, so a step that calls AddExitStep or
        // RemoveExitStep does not block on the lock its own caller holds.
        steps = g_steps;
    }
    for (const ExitStep& step : steps) RunBounded(step);
    // A null stream flushes every open output stream, so buffered stdout and stderr are written
    // before the process ends without the normal exit path.
    std::fflush(nullptr);
    os::ExitNow(code);
}

void EndProcessOnSignals() {
    const int fd = os::RedirectEndSignals();
    // A negative descriptor means no pipe was set up, so the signals are left as they were.
    if (fd < 0) {
        LARKWAY_DEBUG() << "end signals: no pipe; SIGTERM, SIGINT and SIGHUP keep their default";
        return;
    }
    // Parented to the application object, the notifier lives as long as it and watches the pipe's
    // read end.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        const int number = os::TakeEndSignal(fd);
        // A signal number of 0 is ignored and the process keeps running.
        if (number == 0) return;
        LARKWAY_DEBUG() << "signal" << number << "received: ending";
        EndProcess(0);
    });
}
