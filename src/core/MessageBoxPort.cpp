/*
 * Message boxes go to the port held in an atomic pointer. With none installed, the text goes to
 * standard error and the first button's answer is returned.
 */
#include "core/MessageBoxPort.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<MessageBoxPort*> g_port{nullptr};

// Ok and OkCancel answer Ok; YesNo and YesNoCancel answer Yes.
MsgAnswer FirstButton(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel: return MsgAnswer::Ok;
        default: return MsgAnswer::Yes;
    }
}

}  // namespace

void InstallMessageBoxPort(MessageBoxPort* port) { g_port.store(port); }

MsgAnswer ShowMessageBox(const QString& text, const QString& title, MsgIcon icon,
                         MsgButtons buttons) {
    if (MessageBoxPort* port = g_port.load()) return port->Show(text, title, icon, buttons);
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    return FirstButton(buttons);
}
