/*
 * Turns latency numbers into the node list's column texts and asks the slow-line question. The
 * thresholds differ by path: after a fill only 250 reads as no ping, after a refresh anything from
 * 600 up does.
 */
#include "latency/LatencyWords.h"

#include "core/MessageBoxPort.h"
#include "core/NodeTable.h"

namespace {

constexpr int kRefreshedNoPingFrom = 600;
constexpr int kCannotConnectPreset = 1000;

const QString kNoPingText = QStringLiteral("防PING");

QString Milliseconds(int latency) { return QString::number(latency) + " ms"; }

}  // namespace

QString LatencyTextWhenFilled(int latency) {
    return latency == kLatencyNoReply ? kNoPingText : Milliseconds(latency);
}

QString LatencyTextWhenRefreshed(int latency) {
    // A refreshed 250 shows as "250 ms" here, while after a fill the same value shows as "防PING".
    return latency >= kRefreshedNoPingFrom ? kNoPingText : Milliseconds(latency);
}

QString NodeStatusText(int latency) {
    return latency == kCannotConnectPreset ? QStringLiteral("无法连接") : QStringLiteral("可连接");
}

bool IsSlowLine(int latency) { return latency >= kSlowLineLatency; }

bool ConfirmSlowLine(int latency) {
    if (!IsSlowLine(latency)) return true;
    // Both No and Cancel count as not connecting; only Yes lets a slow line through.
    return ShowMessageBox(kSlowLineQuestion, kProgramTitle, MsgIcon::None,
                          MsgButtons::YesNoCancel) == MsgAnswer::Yes;
}
