#pragma once
// A scheduler the test drives: posted tasks run when the test says so, timers fire when the
// test moves the clock, and workers run inline (or on real threads, for the tests against a
// real link). Only the test's thread plays the window thread.

#include <QThread>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/Scheduler.h"

class ManualScheduler : public Scheduler {
public:
    enum class Workers { Inline, Held, Threads };
    explicit ManualScheduler(Workers workers = Workers::Inline) : workers_(workers) {}
    // A worker may hold the last reference: it cannot wait for itself, so it is let go.
    ~ManualScheduler() override { JoinWorkers(); }

    void Post(Task task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    TimerId Schedule(std::chrono::milliseconds delay, Task task) override {
        const TimerId id = ++lastId_;
        timers_[{Now() + delay, id}] = std::move(task);
        return id;
    }
    void Cancel(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->first.second != id) continue;
            timers_.erase(it);
            return;
        }
    }
    std::chrono::milliseconds Now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void RunOnWorker(Task work) override {
        if (workers_ == Workers::Inline) {
            work();
            return;
        }
        std::lock_guard lock(mutex_);
        if (workers_ == Workers::Held) {
            held_.push_back(std::move(work));
            return;
        }
        threads_.emplace_back(std::move(work));
    }

    // Runs the posted tasks, and those they post, until none is left.
    void RunPosted() {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty()) return;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }
    // Moves the clock on, firing every timer that falls due on the way, in time order.
    void Advance(std::chrono::milliseconds by) {
        const auto target = Now() + by;
        RunPosted();
        while (!timers_.empty() && timers_.begin()->first.first <= target) {
            auto first = timers_.begin();
            const auto due = first->first.first;
            Task task = std::move(first->second);
            timers_.erase(first);
            SetNow(due);
            task();
            RunPosted();
        }
        SetNow(target);
        RunPosted();
    }
    // With real workers: runs posted tasks until the condition holds (false after the limit).
    bool PumpUntil(const std::function<bool()>& condition, int realTimeLimitMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeLimitMs);
        for (;;) {
            RunPosted();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            QThread::msleep(10);
        }
    }
    bool TimerPending() const { return !timers_.empty(); }
    // Waits for the real workers started so far.
    void JoinWorkers() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
    // With held workers: runs the work handed to workers so far, on the test's thread.
    void RunHeldWorkers() {
        std::deque<Task> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (Task& work : held) work();
    }

private:
    void SetNow(std::chrono::milliseconds now) {
        std::lock_guard lock(mutex_);
        now_ = now;
    }

    const Workers workers_;
    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::deque<Task> held_;
    std::vector<std::thread> threads_;
    std::chrono::milliseconds now_{1'000'000};
    std::map<std::pair<std::chrono::milliseconds, TimerId>, Task> timers_;
    TimerId lastId_ = 0;
};
