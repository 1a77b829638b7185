#pragma once
// The node list window's row refresh: every 500 ms one step measures the node of one list
// row, at most once per address in the whole run, and writes the row's latency text.
//
// A step never waits on the network: it picks the row on the window thread, hands the
// measurement to a worker, and the result is written into the tables and the row back on the
// window thread. Steps that come while a measurement is out do nothing.

#include <QString>
#include <array>
#include <atomic>

#include "core/NodeTable.h"

// What a step hands off the window thread: the row, and the node and address it names. The
// node table may be regrouped before the result is back, so the result finds them by name
// and address again.
struct RowMeasurement {
    int row = 0;
    QString serverName;
    QString serverAddress;
};

// The node list as the row refresh sees it. The window implements it; tests record it.
class NodeListRowsPort {
public:
    virtual ~NodeListRowsPort() = default;
    // The start-up network check's state: the refresh waits while it is 0 or 1.
    virtual int NetworkState() const = 0;
    // Whether the window's re-measuring of all nodes is running: the refresh waits meanwhile.
    virtual bool RefreshWorkerRunning() const = 0;
    virtual int RowCount() const = 0;
    // The row's first column: a node's server name, or the last-connection row's text.
    virtual QString RowServerName(int row) const = 0;
    virtual void SetRowLatencyText(int row, const QString& text) = 0;
    // Runs MeasureRowAddress off the window thread and hands its result to
    // RowRefresher::Finish on the window thread (dropped when the window is gone).
    virtual void StartRowMeasurement(const RowMeasurement& measurement) = 0;
    virtual void StopRowTimer() = 0;
    // Hides the notice label, sets its text, repaints the window and shows the label again.
    virtual void ShowNoticeLabelText(const QString& text) = 0;
};

inline const QString kAllNodesMeasuredNotice = QStringLiteral("所有节点速度检测完毕！");
inline constexpr int kRowRefreshIntervalMs = 500;

// The measured marks (one per address entry) and the row cursor: process-wide, never
// cleared during the run, so a second opening of the window measures nothing again.
class RowRefreshState {
public:
    static RowRefreshState& Instance();
    // For tests: no address measured, cursor at row 0.
    void Reset();

    bool IsMeasured(int addressIndex) const;
    void MarkMeasured(int addressIndex);
    int RowCursor() const;
    // Moves the cursor one row on and returns the new value.
    int AdvanceRowCursor();

private:
    RowRefreshState() = default;

    std::array<std::atomic<int>, kMaxAddresses> marks_{};
    std::atomic<int> rowCursor_{0};
};

// The row refresh of one node list window; lives on the window thread.
class RowRefresher {
public:
    explicit RowRefresher(NodeListRowsPort& rows) : rows_(rows) {}

    // One step, run by the window's 500 ms timer. Returns at once: a row whose address has
    // not been measured yet is handed to StartRowMeasurement, and the step ends in Finish.
    void Step();
    // The measurement's result: stored in the address entry (now marked) and the node, and
    // written into the row when it still shows that node; then the cursor moves on.
    void Finish(const RowMeasurement& measurement, int latency);
    bool Measuring() const { return measuring_; }

private:
    void AdvanceCursor();

    NodeListRowsPort& rows_;
    bool measuring_ = false;
};

// The worker's half of a step: measures the address (up to about a second when silent).
int MeasureRowAddress(const RowMeasurement& measurement);
