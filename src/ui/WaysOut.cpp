#include "ui/WaysOut.h"

#include <QGuiApplication>

#include "app/TunnelPort.h"
#include "app/TunnelShutdown.h"
#include "core/ProcessEnd.h"

void InstallWaysOut(TunnelPort& tunnel) {
    InstallTunnelPort(&tunnel);
    // The shutdown keeps to its own limit; the bound only catches a step that hangs.
    AddExitStep("tunnel", [] { ShutdownTunnel(); },
                kTunnelShutdownLimit + std::chrono::milliseconds(1000));
    // Hiding the main window to the tray is not the end of the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* app = QGuiApplication::instance();
    QObject::connect(qobject_cast<QGuiApplication*>(app), &QGuiApplication::commitDataRequest,
                     app, [] { EndProcess(0); });
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { EndProcess(0); });
}
