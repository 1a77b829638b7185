// The Larkway client. It takes no arguments.

#include <QApplication>

#include "app/LocalTunnel.h"
#include "core/ProcessEnd.h"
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

    static LocalTunnel tunnel;
    InstallWaysOut(tunnel);

    InstallNewsViewMaker(MakeWebNewsView);
    StartStallMeter();
    CQuillnetApp app;
    app.InitInstance();
    // Never returns: workers may still be running, and static destructors would free what
    // they use.
    EndProcess(0);
}
