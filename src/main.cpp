// The Larkway client. It takes no arguments.

#include <QApplication>

#include "app/LocalTunnel.h"
#include "app/TunnelShutdown.h"
#include "core/ProcessEnd.h"
#include "ui/QuillnetApp.h"
#include "ui/SingleInstance.h"
#include "ui/StallMeter.h"
#include "ui/web/WebNewsView.h"

int main(int argc, char** argv) {
    PrepareWebEngine();
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkway"));
    // Hiding the main window to the tray is not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    EndProcessOnSignals();

    SingleInstance instance;
    if (instance.ClaimOrWakeFirst() == SingleInstance::Claim::Another) EndProcess(0);
    instance.SetBringForward(BringClientForward);

    // The link, the routes and the hosts file: every way out hangs up and restores.
    static LocalTunnel tunnel;
    InstallTunnelPort(&tunnel);
    AddExitStep("tunnel", [] { ShutdownTunnel(); },
                kTunnelShutdownLimit + std::chrono::milliseconds(1000));
    // The session ends: the same way out.
    QObject::connect(&qt, &QGuiApplication::commitDataRequest, [] { EndProcess(0); });
    QObject::connect(&qt, &QCoreApplication::aboutToQuit, [] { EndProcess(0); });

    InstallNewsViewMaker(MakeWebNewsView);
    StartStallMeter();
    CQuillnetApp app;
    app.InitInstance();
    // Never returns: workers may still be running, and static destructors would free what
    // they use.
    EndProcess(0);
}
