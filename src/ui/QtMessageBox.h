#pragma once
// The message-box port as the windows provide it: a modal QMessageBox on the GUI thread. A
// worker that shows a box waits until the user has answered it.

#include "core/MessageBoxPort.h"

class QtMessageBox : public MessageBoxPort {
public:
    MsgAnswer Show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override;
};
