#include "helper/ShownMessages.h"

#include <utility>

MsgAnswer ShownMessages::Show(const QString& text, const QString&, MsgIcon, MsgButtons buttons) {
    {
        std::lock_guard lock(mutex_);
        if (!shown_.isEmpty()) shown_ += u'\n';
        shown_ += text;
    }
    // As if the first button was pressed, like a box nobody can answer.
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgAnswer::Ok;
        default:
            return MsgAnswer::Yes;
    }
}

QString ShownMessages::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(shown_, QString());
}
