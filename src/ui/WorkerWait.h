#pragma once
// Where a window's flow is synchronous (press login, wait for the service's answer, go on)
// the window's thread still never waits on the network: the call runs on a worker while the
// window's thread waits in a local event loop. The window keeps painting and answering, its
// input held back as if the call were made on its own thread, except for the widgets named
// as still answering (its close button, which still ends it). Message boxes the worker shows
// are served meanwhile: they are other windows.

#include <QPointer>
#include <QWidget>
#include <QWidgetList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Holds back the mouse, wheel and key input of `window` and its children, except for the
// widgets in `answering` (and theirs), while it lives. Painting, timers, hover and the
// window manager's close go on. On the window thread.
class InputHold {
public:
    InputHold(QWidget& window, const QWidgetList& answering);
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

// Runs `work` on a worker while the window's thread waits with the window's input held.
// True once `work` has returned; false when the window ended first (a dialog finished, or
// the window was destroyed): the caller then stops, and `work` runs on alone, so it must
// own, or share, everything it touches. On the window thread.
bool WaitOnWorker(QWidget& window, std::function<void()> work, const QWidgetList& answering = {});

// The same for work with a result: the result, or nothing when the window ended first.
template <typename Work, typename Result = std::invoke_result_t<Work&>>
std::optional<Result> WaitOnWorkerFor(QWidget& window, Work work,
                                      const QWidgetList& answering = {}) {
    auto result = std::make_shared<std::optional<Result>>();
    // The worker writes the result before WaitOnWorker learns, under its lock, that it ended.
    if (!WaitOnWorker(window, [result, work = std::move(work)]() mutable { *result = work(); },
                      answering))
        return std::nullopt;
    return std::move(*result);
}
