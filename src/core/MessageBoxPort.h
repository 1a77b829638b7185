#pragma once
// Every message box of the program goes through this port. The windows install a
// GUI implementation at start-up (it marshals to the GUI thread and blocks the caller until
// answered); tests install a recorder. Callable from any thread.

#include <QString>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    virtual MsgAnswer Show(const QString& text, const QString& title, MsgIcon icon,
                           MsgButtons buttons) = 0;
};

// The program's name, the title of its message boxes.
inline const QString kProgramTitle = QStringLiteral("Larkway");

// Installs the port (not owned); nullptr restores the default, which prints the text to
// standard error and answers as if the first button was pressed.
void InstallMessageBoxPort(MessageBoxPort* port);

MsgAnswer ShowMessageBox(const QString& text, const QString& title = kProgramTitle,
                         MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok);
