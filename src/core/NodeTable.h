#pragma once
// The process-wide node table and address table.
//
// Up to 200 nodes, each with its server name, server address, label, service list and
// latency, and up to 200 distinct server addresses with their latency. After sorting, the
// address table runs fastest first and the node table follows the address order, so the
// first node is on the fastest address. Every operation takes the table's lock, so no
// reader ever sees a parse, a sort or a regroup half done.

#include <QString>
#include <mutex>
#include <optional>
#include <vector>

inline constexpr int kMaxNodes = 200;
inline constexpr int kMaxAddresses = 200;

// Text slots: a slot of n units holds at most n - 1 characters.
inline constexpr int kServerNameSlot = 200;
inline constexpr int kServerAddressSlot = 50;
inline constexpr int kLabelSlot = 50;
inline constexpr int kServiceListSlot = 100;

// Latency values with a meaning of their own (milliseconds otherwise).
inline constexpr int kLatencyUnmeasured = 0;
inline constexpr int kLatencyNoReply = 250;
inline constexpr int kLatencySocketError = 501;

// The node type whose nodes are always shown as not answering.
inline constexpr int kNodeTypeNoReply = 2;

struct Node {
    QString serverName;
    QString serverAddress;
    QString label;
    QString serviceList;
    int latency = 0;

    friend bool operator==(const Node&, const Node&) = default;
};

struct AddressEntry {
    QString address;
    int latency = 0;

    friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
};

class NodeTable {
public:
    static NodeTable& Instance();

    void Reset();

    // Parses a node list into the tables (replacing them) and returns the number of nodes
    // parsed. The node count is left at 0: the caller publishes it when it sees fit.
    int LoadNodeList(QStringView text);
    // The same, from the service's bytes: a UTF-8 byte-order mark is skipped and the rest is
    // converted from the ANSI code page.
    int LoadNodeListBytes(QByteArrayView body);
    void PublishNodeCount(int count);

    // Looks up the node's server address and appends it, with the node's latency, when it is
    // missing. Returns the address's index, or -1 when the table is full.
    int FindOrAddAddress(int nodeIndex);
    // Exchange sort on latency, lowest first; equal latencies are never exchanged directly.
    void SortAddressTable();
    // Reorders the nodes to follow the address table and gives each its address's latency.
    void RegroupNodes();

    // Writes seti.dat in the user data directory. With grouped set, the node table is first
    // regrouped so that nodes are written by address, in address order, with their address's
    // latency. When publishCount is given, that many nodes are written and the count is
    // published once the file holds them. Returns false when the file could not be written.
    bool WriteNodeCache(bool grouped, std::optional<int> publishCount = std::nullopt);
    // Reads seti.dat into the tables; false when the file cannot be opened.
    bool ReadNodeCache();

    int NodeCount() const;
    std::optional<Node> NodeAt(int index) const;
    std::vector<Node> Nodes() const;
    void SetNodeLatency(int index, int latency);

    int AddressCount() const;
    std::optional<AddressEntry> AddressAt(int index) const;
    std::vector<AddressEntry> Addresses() const;
    void SetAddressLatency(int index, int latency);

    static QString CachePath();

private:
    NodeTable() = default;

    int FindOrAddAddressLocked(int nodeIndex);
    // Regroups the first `count` nodes.
    void RegroupNodesLocked(int count);
    // The cache text of the first `count` nodes.
    QByteArray CacheTextLocked(int count) const;

    mutable std::mutex mutex_;
    std::vector<Node> nodes_;  // slots filled by the last parse or read
    int nodeCount_ = 0;        // published node count
    std::vector<AddressEntry> addresses_;
};

// Cuts a text to a slot of slotUnits units (at most slotUnits - 1 characters).
QString CutToSlot(QStringView text, int slotUnits);
