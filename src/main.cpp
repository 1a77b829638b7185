// The Larkway client. It takes no arguments.

#include <QApplication>

#include "ui/QuillnetApp.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkway"));
    CQuillnetApp app;
    app.InitInstance();
    return 0;
}
