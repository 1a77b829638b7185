#pragma once
// Workers reach windows only through here: the callable runs on the GUI thread while the
// worker waits, the way a message sent to a window makes its sender wait. When the window is
// gone by the time the GUI thread gets to the call, the call is dropped; a dead object is
// never touched.
//
// The GUI thread must never wait on a worker that may be inside RunOnGuiThread.

#include <QPointer>
#include <functional>

// Runs `call` on the GUI thread and blocks until it has run. Returns false, without running
// it, when `window` is gone. Must not be called on the GUI thread.
bool RunOnGuiThread(const QPointer<QObject>& window, const std::function<void()>& call);

// True on the thread that runs the windows.
bool IsGuiThread();
