/*
 * Implements the Scheduler on Qt. Posted tasks and timers run on the thread of context_, a QObject
 * that owns every timer. timers_ maps each returned id to its single-shot timer, so Cancel can
 * stop a timer that has not yet fired.
 */
#include "app/QtScheduler.h"

#include <QObject>
#include <QTimer>

#include "core/Workers.h"

QtScheduler::QtScheduler() : context_(new QObject) {}

QtScheduler::~QtScheduler() {
    // deleteLater is safe from any thread: the window thread deletes it, with its timers.
    if (context_) context_->deleteLater();
}

void QtScheduler::Post(Task task) {
    if (!context_) return;
    QMetaObject::invokeMethod(context_.data(), std::move(task), Qt::QueuedConnection);
}

Scheduler::TimerId QtScheduler::Schedule(std::chrono::milliseconds delay, Task task) {
    // Ids start at 1 and increase with each call.
    const TimerId id = ++lastId_;
    auto* timer = new QTimer(context_.data());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
        // The entry is erased before the task runs, so a Cancel of this id from inside the task
        // finds nothing.
        timers_.erase(id);
        timer->deleteLater();
        task();
    });
    timers_[id] = timer;
    timer->start(delay);
    return id;
}

void QtScheduler::Cancel(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // The stored pointer may be null once the timer object is gone; only the map entry is removed
    // then.
    if (QTimer* timer = found->second.data()) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.erase(found);
}

std::chrono::milliseconds QtScheduler::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void QtScheduler::RunOnWorker(Task work) {
    StartWorker(std::move(work));
}
