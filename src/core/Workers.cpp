#include "core/Workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::mutex g_mutex;
std::condition_variable g_idle;
int g_running = 0;
}  // namespace

void StartWorker(std::function<void()> work) {
    {
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    std::thread([work = std::move(work)] {
        work();
        std::lock_guard lock(g_mutex);
        if (--g_running == 0) g_idle.notify_all();
    }).detach();
}

bool WaitForWorkers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_mutex);
    return g_idle.wait_for(lock, timeout, [] { return g_running == 0; });
}
