/*
 * Steps through the node list one row per timer tick. Step finds the row's node by server name and
 * the node's address entry by address. An address not yet marked is measured on a worker, and
 * Finish stores the result and moves the cursor on. An address already marked only has its stored
 * latency copied into the node and the row. The marks and the cursor are process-wide atomics in
 * RowRefreshState, while measuring_ belongs to each window's refresher.
 */
#include "latency/RowRefresh.h"

#include <optional>
#include <vector>

#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "latency/LatencySurvey.h"
#include "latency/LatencyWords.h"

namespace {

// The value a mark holds once its address has been measured; any other value, 0 included, means
// not measured.
constexpr int kMeasuredMark = 20;

std::optional<int> FindNodeByServerName(const std::vector<Node>& nodes, const QString& name) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].serverName == name) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> FindAddress(const std::vector<AddressEntry>& entries, const QString& address) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].address == address) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace

RowRefreshState& RowRefreshState::Instance() {
    static RowRefreshState instance;
    return instance;
}

void RowRefreshState::Reset() {
    for (std::atomic<int>& mark : marks_) mark = 0;
    rowCursor_ = 0;
}

bool RowRefreshState::IsMeasured(int addressIndex) const {
    // An index outside the marks array counts as not measured and is never marked, so such an
    // address would be handed to a worker on every visit.
    if (addressIndex < 0 || addressIndex >= kMaxAddresses) return false;
    return marks_[static_cast<std::size_t>(addressIndex)] == kMeasuredMark;
}

void RowRefreshState::MarkMeasured(int addressIndex) {
    if (addressIndex < 0 || addressIndex >= kMaxAddresses) return;
    marks_[static_cast<std::size_t>(addressIndex)] = kMeasuredMark;
}

int RowRefreshState::RowCursor() const { return rowCursor_; }

int RowRefreshState::AdvanceRowCursor() { return ++rowCursor_; }

void RowRefresher::Step() {
    // While a measurement is out, the cursor stays put; Finish moves it on when the result
    // arrives.
    if (measuring_) return;
    const int networkState = rows_.NetworkState();
    // Not ready yet: no check ran, or it is fetching. A failed check counts as ready.
    if (networkState == kNetStateIdle || networkState == kNetStateFetching ||
        rows_.RefreshWorkerRunning())
        return;
    // Rows that name no node, like the last-connection row, are left as they are.
    const int row = RowRefreshState::Instance().RowCursor();
    // A row past the list's end, or one whose text names no node or whose address has no entry, is
    // skipped, but the cursor still advances.
    if (row < rows_.RowCount()) {
        NodeTable& table = NodeTable::Instance();
        const std::vector<Node> nodes = table.Nodes();
        const std::optional<int> nodeIndex = FindNodeByServerName(nodes, rows_.RowServerName(row));
        if (nodeIndex) {
            const Node& node = nodes[static_cast<std::size_t>(*nodeIndex)];
            const std::vector<AddressEntry> entries = table.Addresses();
            const std::optional<int> entryIndex = FindAddress(entries, node.serverAddress);
            // Only an unmeasured address goes to a worker, and the cursor waits for Finish.
            if (entryIndex && !RowRefreshState::Instance().IsMeasured(*entryIndex)) {
                measuring_ = true;
                rows_.StartRowMeasurement({row, node.serverName, node.serverAddress});
                return;
            }
            // An address that is already marked (perhaps shared with another node) is not probed
            // again: its stored latency is copied into this node and its row.
            if (entryIndex) {
                const int latency = entries[static_cast<std::size_t>(*entryIndex)].latency;
                table.SetNodeLatency(*nodeIndex, latency);
                rows_.SetRowLatencyText(row, LatencyTextWhenRefreshed(latency));
            }
        }
    }
    AdvanceCursor();
}

void RowRefresher::Finish(const RowMeasurement& measurement, int latency) {
    // A result that arrives when no measurement is out is ignored, and so are duplicates.
    if (!measuring_) return;
    measuring_ = false;
    NodeTable& table = NodeTable::Instance();
    // Entries are found again by address and name, since the table may have been regrouped while
    // the worker ran.
    if (const std::optional<int> entryIndex = FindAddress(table.Addresses(), measurement.serverAddress)) {
        table.SetAddressLatency(*entryIndex, latency);
        RowRefreshState::Instance().MarkMeasured(*entryIndex);
    }
    if (const std::optional<int> nodeIndex = FindNodeByServerName(table.Nodes(), measurement.serverName))
        table.SetNodeLatency(*nodeIndex, latency);
    // A refill while the measurement was out may have put another node on that row.
    if (measurement.row < rows_.RowCount() &&
        rows_.RowServerName(measurement.row) == measurement.serverName)
        rows_.SetRowLatencyText(measurement.row, LatencyTextWhenRefreshed(latency));
    AdvanceCursor();
}

void RowRefresher::AdvanceCursor() {
    // The cursor stops once it passes the node count: with 5 nodes, rows 0 through 5 are visited,
    // and the advance to 6 stops the timer and shows the notice.
    if (RowRefreshState::Instance().AdvanceRowCursor() > NodeTable::Instance().NodeCount()) {
        rows_.StopRowTimer();
        rows_.ShowNoticeLabelText(kAllNodesMeasuredNotice);
    }
}

// Runs on the worker thread and may block for about a second when the host stays silent.
int MeasureRowAddress(const RowMeasurement& measurement) {
    return Probe(ProbeHostText(measurement.serverAddress));
}
