#pragma once
// The one way out of the process.
//
// Workers are detached and may sit in HTTP for a minute; static destructors and atexit
// handlers would pull the node table, the log, curl and the message-box port from under
// them. So the process never returns from main() or calls exit(): every way out (main's end,
// the login window's close, the update path, SIGTERM/SIGINT/SIGHUP) calls EndProcess, which
// runs the registered exit steps, flushes standard output and error, and ends with _exit.
// Nothing waits on a worker.

#include <chrono>
#include <functional>

// A step that every way out runs before the process ends (hang up the link, restore the
// hosts file, print figures). Steps run in the order they were added, each on a thread of
// its own, and each is waited for at most `bound`: a step that overruns is left behind and
// the next one starts. A step must not need the window thread: that may be the thread
// waiting for it. Any thread. Returns an id for RemoveExitStep.
int AddExitStep(const char* name, std::function<void()> step, std::chrono::milliseconds bound);
// Drops a step that is no longer needed; unknown ids are ignored.
void RemoveExitStep(int id);

// Runs the exit steps and ends the process with `code`. Any thread but a signal handler.
// A second caller while the process is already ending waits for the first one's end.
[[noreturn]] void EndProcess(int code);

// From now on SIGTERM, SIGINT and SIGHUP end the process through EndProcess(0), from the
// event loop of the calling thread (the window thread): the signal handler itself only
// writes to a pipe. Call once, after the application object exists.
void EndProcessOnSignals();
