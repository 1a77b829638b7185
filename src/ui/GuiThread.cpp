#include "ui/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

bool IsGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool RunOnGuiThread(const QPointer<QObject>& window, const std::function<void()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    Q_ASSERT_X(!IsGuiThread(), "RunOnGuiThread", "called on the GUI thread");
    if (IsGuiThread()) {  // a blocking call to ourselves would never return
        if (!window) return false;
        call();
        return true;
    }
    bool ran = false;
    // The application object lives as long as the event loop: it is the dispatcher. The
    // window pointer is only looked at on the GUI thread, where windows are destroyed.
    QMetaObject::invokeMethod(
        app,
        [&] {
            if (!window) return;
            call();
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    return ran;
}
