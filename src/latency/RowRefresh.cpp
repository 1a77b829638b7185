#include "latency/RowRefresh.h"

#include <optional>
#include <vector>

#include "core/NodeTable.h"
#include "latency/LatencySurvey.h"
#include "latency/LatencyWords.h"

namespace {

constexpr int kMeasuredMark = 20;
// Network states in which the node table is not ready yet: no check ran, or it is fetching.
constexpr int kNetworkStateIdle = 0;
constexpr int kNetworkStateFetching = 1;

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

// Measures (or copies) the latency of the row's node and writes the row's text. Rows that
// name no node, like the last-connection row, are left as they are.
void RefreshRow(NodeListRowsPort& rows, int row) {
    if (row >= rows.RowCount()) return;
    NodeTable& table = NodeTable::Instance();
    const std::vector<Node> nodes = table.Nodes();
    const std::optional<int> nodeIndex = FindNodeByServerName(nodes, rows.RowServerName(row));
    if (!nodeIndex) return;
    const Node& node = nodes[static_cast<std::size_t>(*nodeIndex)];
    const std::vector<AddressEntry> entries = table.Addresses();
    const std::optional<int> entryIndex = FindAddress(entries, node.serverAddress);
    if (!entryIndex) return;

    RowRefreshState& state = RowRefreshState::Instance();
    int latency = 0;
    if (state.IsMeasured(*entryIndex)) {
        latency = entries[static_cast<std::size_t>(*entryIndex)].latency;
    } else {
        latency = Probe(ProbeHostText(node.serverAddress));
        table.SetAddressLatency(*entryIndex, latency);
        state.MarkMeasured(*entryIndex);
    }
    table.SetNodeLatency(*nodeIndex, latency);
    rows.SetRowLatencyText(row, LatencyTextWhenRefreshed(latency));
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
    if (addressIndex < 0 || addressIndex >= kMaxAddresses) return false;
    return marks_[static_cast<std::size_t>(addressIndex)] == kMeasuredMark;
}

void RowRefreshState::MarkMeasured(int addressIndex) {
    if (addressIndex < 0 || addressIndex >= kMaxAddresses) return;
    marks_[static_cast<std::size_t>(addressIndex)] = kMeasuredMark;
}

int RowRefreshState::RowCursor() const { return rowCursor_; }

int RowRefreshState::AdvanceRowCursor() { return ++rowCursor_; }

void RowRefreshStep(NodeListRowsPort& rows) {
    const int networkState = rows.NetworkState();
    if (networkState == kNetworkStateIdle || networkState == kNetworkStateFetching ||
        rows.RefreshWorkerRunning())
        return;
    RowRefreshState& state = RowRefreshState::Instance();
    RefreshRow(rows, state.RowCursor());
    if (state.AdvanceRowCursor() > NodeTable::Instance().NodeCount()) {
        rows.StopRowTimer();
        rows.ShowNoticeLabelText(kAllNodesMeasuredNotice);
    }
}
