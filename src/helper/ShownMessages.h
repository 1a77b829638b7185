#pragma once
// The helper has no windows: a message the link would show is kept and sent to the client
// with the reply, and the client shows it.

#include <QString>
#include <mutex>

#include "core/MessageBoxPort.h"

class ShownMessages : public MessageBoxPort {
public:
    MsgAnswer Show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override;
    // The messages since the last call, one a line; clears them.
    QString Take();

private:
    std::mutex mutex_;
    QString shown_;
};
