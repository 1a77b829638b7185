#include "ui/QuillnetApp.h"

#include <QApplication>

#include "app/TunnelPort.h"
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "os/TextCodec.h"
#include "ui/AppIcon.h"
#include "ui/CLoginDlg.h"
#include "ui/CQuillnetDlg.h"
#include "ui/QtMessageBox.h"

bool CQuillnetApp::InitInstance() {
    FindProgramDirectory();
    // Before the first setting is read: a first start copies the installed files the client
    // writes into the user's data directory. Every file is opened by its full path, so the
    // working directory stays the caller's.
    PrepareUserDataDirectory();
    os::SetAnsiCodePage(ReadConfig(u"Platform", u"AnsiCodePage", u"GBK").toLatin1());
    static QtMessageBox messageBoxes;
    InstallMessageBoxPort(&messageBoxes);
    QApplication::setWindowIcon(AppIcon());

    CLoginDlg login;
    if (login.exec() != QDialog::Accepted) return false;
    RunMainWindow(login.Record());
    return false;
}

void CQuillnetApp::FindProgramDirectory() {
    InitProgramPaths();
    InitUserDataDirectory();
}

void CQuillnetApp::RunMainWindow(LoginRecord record) {
    TunnelPort* tunnel = InstalledTunnelPort();
    if (!tunnel) return;
    CQuillnetDlg window(std::move(record), *tunnel);
    window.RunUntilClosed();
    // Closed with a dial running or a link up: neither outlives the window.
    window.Controller().Shutdown();
}

void BringClientForward() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CQuillnetDlg*>(widget)) {
            window->BringForward();
            return;
        }
    }
    QWidget* window = QApplication::activeModalWidget();
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}
