/*
 * Stands in for the message-box port in tests: it installs itself on construction and removes
 * itself on destruction, records each box shown, and answers each box from a queue of scripted
 * answers or else with the button a plain confirmation would give. A mutex guards the record and
 * the queue, so boxes shown from other threads are recorded too.
 */
#pragma once
// A message-box port that records every box and answers from a script (default: first
// button). Installs itself for its lifetime.

#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "core/MessageBoxPort.h"

struct RecordedBox {
    QString text;
    QString title;
    MsgIcon icon;
    MsgButtons buttons;
};

class RecordingMessageBox : public MessageBoxPort {
public:
    RecordingMessageBox() { InstallMessageBoxPort(this); }
    ~RecordingMessageBox() override { InstallMessageBoxPort(nullptr); }

    // Each box is recorded before it is answered. Queued answers are used in the order they were
    // queued, one per box; once the queue is empty, Ok and OkCancel boxes get Ok and any other
    // buttons get Yes.
    MsgAnswer Show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override {
        std::lock_guard lock(mutex_);
        boxes_.push_back({text, title, icon, buttons});
        if (!answers_.empty()) {
            const MsgAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgAnswer::Ok
                                                                            : MsgAnswer::Yes;
    }

    void QueueAnswer(MsgAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    // Returns a copy taken under the lock, so callers can read it while other threads keep showing
    // boxes.
    std::vector<RecordedBox> Boxes() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<QString> Texts() const {
        std::lock_guard lock(mutex_);
        std::vector<QString> texts;
        for (const auto& box : boxes_) texts.push_back(box.text);
        return texts;
    }

private:
    // Mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<RecordedBox> boxes_;
    std::deque<MsgAnswer> answers_;
};
