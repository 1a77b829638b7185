// The Larkway client. It takes no arguments.

#include <QApplication>

#include "core/ProcessEnd.h"
#include "ui/QuillnetApp.h"
#include "ui/StallMeter.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkway"));
    EndProcessOnSignals();
    StartStallMeter();
    CQuillnetApp app;
    app.InitInstance();
    // Never returns: workers may still be running, and static destructors would free what
    // they use.
    EndProcess(0);
}
