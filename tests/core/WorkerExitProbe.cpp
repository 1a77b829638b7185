// A process that ends, by returning from main, after a worker it never waited for has ended:
// its static destructors then run after the worker's last report to the worker group. Nothing
// orders the two but time, so under ThreadSanitizer this exits with a report (and a failure)
// if the group's state can be destroyed under a worker.

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Workers.h"

int main() {
    std::atomic<bool> worked{false};
    StartWorker([&worked] { worked = true; });
    while (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker reports its end right after its work; give it ample time to have done so.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
