/*
 * Measures how long the window thread stalls, only while the debug log is on. StartStallMeter
 * creates Figures shared by a StallMeter and an exit step. The meter, parented to the application
 * object, watches every event through an application-wide filter and starts a precise
 * kStallMeterTick timer at the first Show of a top-level window, removing the filter then. Each
 * tick stores the measured time, counts ticks later than kNoticeableStall and keeps the worst
 * lateness with when it happened. The exit step prints these figures, or a line saying nothing was
 * measured.
 */
#include "ui/StallMeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

#include "core/DebugLog.h"
#include "core/ProcessEnd.h"

namespace {

// Written on the window thread, read by the exit step on another.
struct Figures {
    // Largest lateness seen so far, in ms; starting at 0, a tick that fires early or on time never
    // replaces it.
    std::atomic<qint64> worstMs{0};
    std::atomic<qint64> worstAtMs{0};
    // Count of ticks whose lateness exceeded kNoticeableStall.
    std::atomic<qint64> stalls{0};
    std::atomic<qint64> measuredMs{0};
    // Set once measuring begins; lets the exit step tell a run with no window from one with zero
    // figures.
    std::atomic<bool> started{false};
};

class StallMeter : public QObject {
public:
    // Parented to the application object, so it is deleted with it and the bare new in
    // StartStallMeter needs no other owner.
    explicit StallMeter(std::shared_ptr<Figures> figures)
        : QObject(QCoreApplication::instance()), figures_(std::move(figures)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kStallMeterTick);
        connect(&timer_, &QTimer::timeout, this, &StallMeter::Tick);
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Measuring starts with the first window shown: before it there is nothing to freeze.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the Show of a top-level window starts measuring; child widgets' Show events pass
        // by. The filter removes itself, so this branch runs once.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            since_.start();
            last_.start();
            figures_->started = true;
            timer_.start();
        }
        // Never consumes the event: the meter only observes.
        return false;
    }

private:
    void Tick() {
        // restart returns the ms since the previous tick and resets the clock. Example: a tick 73
        // ms after the last gives late = 73 - 10 = 63, counted as a stall (over 50) and kept as
        // the worst if above the previous worst.
        const qint64 late = last_.restart() - kStallMeterTick.count();
        const qint64 now = since_.elapsed();
        // Updated every tick, so the exit line's seconds cover measuring up to the last tick.
        figures_->measuredMs = now;
        if (late > kNoticeableStall.count()) ++figures_->stalls;
        if (late > figures_->worstMs) {
            figures_->worstMs = late;
            figures_->worstAtMs = now;
        }
    }

    std::shared_ptr<Figures> figures_;
    QTimer timer_;
    QElapsedTimer since_;
    QElapsedTimer last_;
};

}  // namespace

void StartStallMeter() {
    // With the debug log off nothing is created: no meter, no timer, no exit step.
    if (!lcLarkwayDebug().isDebugEnabled()) return;
    auto figures = std::make_shared<Figures>();
    new StallMeter(figures);
    // The step holds the figures by shared_ptr, so they outlive the meter; the 500 ms bound limits
    // how long this step may take.
    AddExitStep(
        "stall meter",
        [figures] {
            if (!figures->started) {
                LARKWAY_DEBUG() << "window thread: no window was shown; nothing measured";
                return;
            }
            // measuredMs is printed in seconds with one decimal: 12345 ms shows as 12.3 s.
            LARKWAY_DEBUG() << QString("window thread: worst timer lateness %1 ms (%2 ms after "
                                       "the first window was shown), %3 over %4 ms in %5 s")
                                   .arg(figures->worstMs.load())
                                   .arg(figures->worstAtMs.load())
                                   .arg(figures->stalls.load())
                                   .arg(kNoticeableStall.count())
                                   .arg(figures->measuredMs.load() / 1000.0, 0, 'f', 1);
        },
        std::chrono::milliseconds(500));
}
