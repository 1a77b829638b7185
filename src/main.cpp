// The Larkway client. It takes no arguments.

#include <QApplication>

#include "app/HelperTunnel.h"
#include "app/LocalTunnel.h"
#include "core/ProcessEnd.h"
#include "os/Privileges.h"
#include "ui/QuillnetApp.h"
#include "ui/SingleInstance.h"
#include "ui/StallMeter.h"
#include "ui/WaysOut.h"
#include "ui/web/WebNewsView.h"

int main(int argc, char** argv) {
    PrepareWebEngine();
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkway"));
    EndProcessOnSignals();

    SingleInstance instance;
    if (instance.ClaimOrWakeFirst() == SingleInstance::Claim::Another) EndProcess(0);
    instance.SetBringForward(BringClientForward);

    // As an ordinary user the root link helper does the link, the routes and the hosts file;
    // run as root, the client does them itself. Never destroyed: the process ends by _exit.
    TunnelPort* tunnel = os::RunningAsRoot() ? static_cast<TunnelPort*>(new LocalTunnel)
                                             : new HelperTunnel;
    InstallWaysOut(*tunnel);

    InstallNewsViewMaker(MakeWebNewsView);
    StartStallMeter();
    CQuillnetApp app;
    app.InitInstance();
    // Never returns: workers may still be running, and static destructors would free what
    // they use.
    EndProcess(0);
}
