#pragma once
// Ending the process: at once, tearing nothing down, and the signals that ask it to end.

namespace os {

// _exit: no atexit handlers, no static destructors, no stdio flush.
[[noreturn]] void ExitNow(int code);

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process by themselves: the
// handler only writes the signal's number to a pipe, and whoever watches the descriptor
// returned here (non-blocking, close-on-exec) ends the process. Call once; -1 when the pipe
// or a handler could not be set up (the signals then keep their default action).
int RedirectEndSignals();

// Takes the numbers waiting in that pipe; the last one, or 0 when there was none.
int TakeEndSignal(int fd);

}  // namespace os
