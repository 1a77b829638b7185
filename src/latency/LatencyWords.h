#pragma once
// What the windows make of a latency: the node list's latency and status columns, and the
// slow-line question asked before connecting to a slow node.

#include <QString>

// The latency column when the node list is filled: "防PING" for no reply (250), else "%d ms".
QString LatencyTextWhenFilled(int latency);
// The latency column when the row refresh has measured the row: "防PING" from 600 up.
QString LatencyTextWhenRefreshed(int latency);
// The status column: "无法连接" for the list's cannot-connect preset (1000), else "可连接".
QString NodeStatusText(int latency);

inline constexpr int kSlowLineLatency = 249;
inline const QString kSlowLineQuestion = QStringLiteral(
    "该线路可能会导致您的网速慢，建议选择其他快速线路！你是否坚连接该线路");

// A node at 249 ms or more (no reply and socket errors included) is a slow line.
bool IsSlowLine(int latency);
// Whether to connect to a node of this latency: at once for a fast node; for a slow line
// only when the user answers Yes (of Yes, No and Cancel) to the slow-line question.
bool ConfirmSlowLine(int latency);
