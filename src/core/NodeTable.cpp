/*
 * Implements the node table's accessors and its reordering: the address table is sorted by
 * latency, then the nodes are regrouped to follow it. Public methods take mutex_; the Locked
 * helpers expect the caller to hold it already. Node reads stop at nodeCount_, the published
 * count, while nodes_ may hold further slots from a parse not yet published.
 */
#include "core/NodeTable.h"

#include <algorithm>

#include "os/TextCodec.h"

NodeTable& NodeTable::Instance() {
    static NodeTable table;
    return table;
}

// A slot of 50 units keeps at most 49 characters, cut at a character boundary.
QString CutToSlot(QStringView text, int slotUnits) {
    return os::CutAtCharacter(text, slotUnits - 1).toString();
}

void NodeTable::Reset() {
    std::lock_guard lock(mutex_);
    nodes_.clear();
    nodeCount_ = 0;
    addresses_.clear();
}

void NodeTable::PublishNodeCount(int count) {
    std::lock_guard lock(mutex_);
    // Clamped to the parsed slots: publishing 250 with 180 slots gives 180.
    nodeCount_ = std::clamp(count, 0, static_cast<int>(nodes_.size()));
}

int NodeTable::FindOrAddAddress(int nodeIndex) {
    std::lock_guard lock(mutex_);
    return FindOrAddAddressLocked(nodeIndex);
}

int NodeTable::FindOrAddAddressLocked(int nodeIndex) {
    // A bad index or a full address table gives -1; an address already present returns its index
    // and keeps the latency it first had.
    if (nodeIndex < 0 || nodeIndex >= static_cast<int>(nodes_.size())) return -1;
    const Node& node = nodes_[nodeIndex];
    for (size_t i = 0; i < addresses_.size(); ++i)
        if (addresses_[i].address == node.serverAddress) return static_cast<int>(i);
    if (addresses_.size() >= kMaxAddresses) return -1;
    addresses_.push_back({node.serverAddress, node.latency});
    return static_cast<int>(addresses_.size()) - 1;
}

void NodeTable::SortAddressTable() {
    std::lock_guard lock(mutex_);
    const size_t n = addresses_.size();
    // For latencies [30,10,20]: i=0 swaps in 10, giving [10,30,20]; i=1 swaps 20 and 30, giving
    // [10,20,30].
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (addresses_[j].latency < addresses_[i].latency) std::swap(addresses_[i], addresses_[j]);
}

void NodeTable::RegroupNodes() {
    std::lock_guard lock(mutex_);
    RegroupNodesLocked(nodeCount_);
}

void NodeTable::RegroupNodesLocked(int count) {
    std::vector<Node> regrouped;
    regrouped.reserve(nodes_.size());
    // Each address collects every matching node among the first count, in node order, stamped with
    // the address's latency.
    std::vector<bool> taken(count, false);
    for (const AddressEntry& entry : addresses_) {
        for (int i = 0; i < count; ++i) {
            if (taken[i] || nodes_[i].serverAddress != entry.address) continue;
            taken[i] = true;
            regrouped.push_back(nodes_[i]);
            regrouped.back().latency = entry.latency;
        }
    }
    // A node whose address found no room in the address table keeps its place at the end.
    for (int i = 0; i < count; ++i)
        if (!taken[i]) regrouped.push_back(nodes_[i]);
    // Each node is taken exactly once, so regrouped has count elements and only the first count
    // slots are overwritten.
    std::copy(regrouped.begin(), regrouped.end(), nodes_.begin());
}

int NodeTable::NodeCount() const {
    std::lock_guard lock(mutex_);
    return nodeCount_;
}

std::optional<Node> NodeTable::NodeAt(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= nodeCount_) return std::nullopt;
    return nodes_[index];
}

std::vector<Node> NodeTable::Nodes() const {
    std::lock_guard lock(mutex_);
    // Only published nodes are returned, even when more slots are filled.
    return {nodes_.begin(), nodes_.begin() + nodeCount_};
}

void NodeTable::SetNodeLatency(int index, int latency) {
    std::lock_guard lock(mutex_);
    // The index is checked against the published count, not the filled slots.
    if (index >= 0 && index < nodeCount_) nodes_[index].latency = latency;
}

int NodeTable::AddressCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(addresses_.size());
}

std::optional<AddressEntry> NodeTable::AddressAt(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(addresses_.size())) return std::nullopt;
    return addresses_[index];
}

std::vector<AddressEntry> NodeTable::Addresses() const {
    std::lock_guard lock(mutex_);
    return addresses_;
}

void NodeTable::SetAddressLatency(int index, int latency) {
    std::lock_guard lock(mutex_);
    if (index >= 0 && index < static_cast<int>(addresses_.size()))
        addresses_[index].latency = latency;
}
