/*
 * Paces the connect progress bar with scheduler timers: Start shows it and calls Step, and each
 * Step arms the next one; Finish and Stop cancel the pending timer before hiding the bar.
 */
#include "app/ConnectProgress.h"

void ConnectProgress::Start() {
    Stop();
    shown_ = true;
    position_ = 0;
    view_.ShowProgressBar();
    Step();
}

void ConnectProgress::Step() {
    // Cleared first because the timer that called this has already fired, so Stop must not cancel
    // it.
    timer_ = 0;
    if (position_ >= kProgressHoldPosition) {
        timer_ = scheduler_->Schedule(kProgressHoldTime, [this] {
            timer_ = 0;
            Stop();
        });
        return;
    }
    view_.SetProgressPos(position_);
    const auto pause =
        position_ < kProgressFirstSteps ? kProgressFirstStepPause : kProgressQuickStepPause;
    ++position_;
    timer_ = scheduler_->Schedule(pause, [this] { Step(); });
}

void ConnectProgress::Finish() {
    if (!shown_) return;
    if (timer_) scheduler_->Cancel(timer_);
    timer_ = 0;
    view_.SetProgressPos(100);
    view_.HideProgressBar();
    shown_ = false;
}

void ConnectProgress::Stop() {
    if (timer_) scheduler_->Cancel(timer_);
    timer_ = 0;
    if (!shown_) return;
    view_.HideProgressBar();
    shown_ = false;
}
