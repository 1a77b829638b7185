/*
 * Lets a window run a synchronous flow without its thread waiting on the network. InputHold
 * installs an application-wide Filter that swallows input aimed at the window or its descendants,
 * unless it falls inside a widget named as answering. WaitOnWorker puts a hold in place, starts
 * the work on a worker and spins a local QEventLoop. It leaves the loop either when the worker
 * posts a quit back through the application object, or when the dialog finishes or the window is
 * destroyed. A shared Wait records completion under a mutex and points at the loop only while it
 * exists, so a worker that finishes late quits nothing.
 */
#include "ui/WorkerWait.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <mutex>

#include "core/Workers.h"
#include "ui/GuiThread.h"

class InputHold::Filter : public QObject {
public:
    // Answering widgets are kept as QPointers, so one deleted during the hold reads as null and is
    // skipped.
    Filter(QWidget& window, const QWidgetList& answering) : window_(&window) {
        for (QWidget* widget : answering) answering_.append(widget);
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Non-input events, non-widget objects and a window already gone all pass through
        // untouched.
        if (!IsInput(event->type()) || !watched->isWidgetType() || !window_) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Input for other windows passes, such as message boxes the worker opens: only this
        // window's tree is held.
        if (widget != window_ && !window_->isAncestorOf(widget)) return false;
        for (const QPointer<QWidget>& open : answering_)
            if (open && (widget == open || open->isAncestorOf(widget))) return false;
        // Input inside the window and outside every answering widget is swallowed.
        return true;
    }

private:
    // Paint, close, timer and hover events are not listed, so they still reach the held window.
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

    QPointer<QWidget> window_;
    QList<QPointer<QWidget>> answering_;
};

InputHold::InputHold(QWidget& window, const QWidgetList& answering)
    : filter_(std::make_unique<Filter>(window, answering)) {}

InputHold::~InputHold() = default;  // the filter leaves the application with its object

namespace {

// What the worker and the waiting window thread share; the worker may outlive the wait.
struct Wait {
    std::mutex mutex;
    bool workDone = false;  // under mutex
    // Window thread only: the loop to end, gone once the wait is over.
    QPointer<QEventLoop> loop;
};

}  // namespace

bool WaitOnWorker(QWidget& window, std::function<void()> work, const QWidgetList& answering) {
    Q_ASSERT_X(IsGuiThread(), "WaitOnWorker", "called off the window thread");
    // The hold lives for the whole function, so input is released on every return path.
    InputHold hold(window, answering);
    QEventLoop loop;
    auto wait = std::make_shared<Wait>();
    // The loop is a local, so this QPointer turns null when the function returns, and a quit
    // posted after that finds nothing to end.
    wait->loop = &loop;

    // Set only by end, so it tells a window that ended apart from a loop the worker quit.
    bool windowEnded = false;
    const auto end = [&] {
        windowEnded = true;
        loop.quit();
    };
    QMetaObject::Connection finished, destroyed;
    // Only a QDialog has finished; for a plain widget, only its destruction ends the wait early.
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        finished = QObject::connect(dialog, &QDialog::finished, &loop, end);
    destroyed = QObject::connect(&window, &QObject::destroyed, &loop, end);

    // The worker holds the Wait by shared_ptr and owns the work, so both survive if the window
    // thread has already returned.
    StartWorker([wait, work = std::move(work)] {
        work();
        {
            std::lock_guard lock(wait->mutex);
            wait->workDone = true;
        }
        // Queued, never blocking: the window thread may be busy, or the wait long over.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [wait] {
                // Runs on the window thread through the queued call, where reading the QPointer is
                // safe.
                if (wait->loop) wait->loop->quit();
            },
            Qt::QueuedConnection);
    });
    // Waits here while events are still dispatched: painting, message boxes shown by the worker,
    // and the dialog's finished or destroyed signal.
    loop.exec();
    // end captures windowEnded and loop by reference, so both connections are dropped before this
    // frame can go.
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);

    // Both flags are read under the lock. Example: if the dialog finished while the worker still
    // ran, windowEnded is true and the result is false, even though workDone turns true a moment
    // later.
    std::lock_guard lock(wait->mutex);
    return wait->workDone && !windowEnded;
}
