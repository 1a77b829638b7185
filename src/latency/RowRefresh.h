#pragma once
// The node list window's row refresh: every 500 ms one step measures the node of one list
// row, at most once per address in the whole run, and writes the row's latency text.

#include <QString>
#include <array>
#include <atomic>

#include "core/NodeTable.h"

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

// One step of the row refresh, run by the window's 500 ms timer on the window thread.
void RowRefreshStep(NodeListRowsPort& rows);
