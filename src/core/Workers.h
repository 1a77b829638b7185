#pragma once
// Background workers that end by themselves. Nothing stops them, and the process never waits
// for them at its end (core/ProcessEnd.h): the group only counts them so that a test can wait
// until all have ended.

#include <chrono>
#include <functional>

// Starts `work` on a thread of its own that nobody joins.
void StartWorker(std::function<void()> work);
// Waits until every worker started so far has ended; false on time-out.
bool WaitForWorkers(std::chrono::milliseconds timeout);
