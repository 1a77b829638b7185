#include "core/Workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct WorkerGroup {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

// Never destroyed: a worker nobody waited for may still report its end while the process's
// static destructors run.
WorkerGroup& Group() {
    static auto* const group = new WorkerGroup;
    return *group;
}

}  // namespace

void StartWorker(std::function<void()> work) {
    WorkerGroup& group = Group();
    {
        std::lock_guard lock(group.mutex);
        ++group.running;
    }
    std::thread([&group, work = std::move(work)] {
        work();
        std::lock_guard lock(group.mutex);
        if (--group.running == 0) group.idle.notify_all();
    }).detach();
}

bool WaitForWorkers(std::chrono::milliseconds timeout) {
    WorkerGroup& group = Group();
    std::unique_lock lock(group.mutex);
    return group.idle.wait_for(lock, timeout, [&group] { return group.running == 0; });
}
