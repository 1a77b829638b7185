#pragma once
// The progress bar shown while a dial runs, paced by window-thread timers: twenty steps of
// 100 ms (0 to 19), then one step every 3 ms up to 95, where it waits. The link result fills
// it to 100 and hides it; without a result it is hidden about 15 s after reaching 95.

#include <QRect>
#include <chrono>
#include <memory>

#include "app/ConnectionView.h"
#include "app/NetCheckView.h"
#include "app/Scheduler.h"

inline constexpr int kConnectProgressId = 12;
inline const QRect kConnectProgressRect{QPoint(288, 281), QPoint(622 - 1, 320 - 1)};
inline constexpr RgbColour kConnectProgressBackground{255, 255, 255};
inline constexpr RgbColour kConnectProgressBar{135, 143, 216};

inline constexpr int kProgressFirstSteps = 20;
inline constexpr std::chrono::milliseconds kProgressFirstStepPause{100};
inline constexpr std::chrono::milliseconds kProgressQuickStepPause{3};
inline constexpr int kProgressHoldPosition = 95;
inline constexpr std::chrono::milliseconds kProgressHoldTime{1500 * 10};

class ConnectProgress {
public:
    ConnectProgress(ConnectionView& view, std::shared_ptr<Scheduler> scheduler)
        : view_(view), scheduler_(std::move(scheduler)) {}
    ~ConnectProgress() { Stop(); }
    ConnectProgress(const ConnectProgress&) = delete;
    ConnectProgress& operator=(const ConnectProgress&) = delete;

    // Shows the bar at 0 and starts its pacing (a bar already shown starts again).
    void Start();
    // The link result has arrived: 100, then hidden. Nothing when the bar is already gone.
    void Finish();
    // Hidden at once, wherever it was.
    void Stop();
    bool Shown() const { return shown_; }

private:
    void Step();

    ConnectionView& view_;
    std::shared_ptr<Scheduler> scheduler_;
    Scheduler::TimerId timer_ = 0;
    int position_ = 0;
    bool shown_ = false;
};
