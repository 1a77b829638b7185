// The service's node list: records split at ':', fields at '-', into the node table and the
// address table, then sorted and regrouped the way the network check does.
// Input: one mode byte (bit 0 clear: the body's bytes in the ANSI code page, GBK or with bit 1
// GB18030; bit 0 set: UTF-8 text handed to the text parser), then the list.

#include <QSet>

#include "FuzzSupport.h"
#include "core/NodeTable.h"
#include "os/TextCodec.h"

namespace {

void CheckTextField(const QString& text, int slotUnits, const char* what) {
    FUZZ_CHECK(!text.isEmpty(), QStringLiteral("%1 is empty").arg(what));
    FUZZ_CHECK(text.size() <= slotUnits - 1,
               QStringLiteral("%1 %2 passes its slot of %3").arg(what, Shown(text)).arg(slotUnits));
    FUZZ_CHECK(!text.contains(u'-') && !text.contains(u':'),
               QStringLiteral("%1 %2 holds a separator").arg(what, Shown(text)));
    FUZZ_CHECK(!HasLoneSurrogate(text),
               QStringLiteral("%1 %2 was cut inside a character").arg(what, Shown(text)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool asText = data[0] & 1;
    const QByteArrayView body(data + 1, static_cast<qsizetype>(size - 1));
    os::SetAnsiCodePage(data[0] & 2 ? "GB18030" : "GBK");
    NodeTable& table = NodeTable::Instance();
    table.Reset();
    const int parsed = asText ? table.LoadNodeList(QString::fromUtf8(body))
                              : table.LoadNodeListBytes(body);
    FUZZ_CHECK(parsed >= 0 && parsed <= kMaxNodes, QStringLiteral("%1 nodes").arg(parsed));
    FUZZ_CHECK(table.NodeCount() == 0, QStringLiteral("parsing published a node count"));
    FUZZ_CHECK(parsed <= body.count(':') + 1,
               QStringLiteral("%1 nodes from %2 records").arg(parsed).arg(body.count(':') + 1));
    table.PublishNodeCount(parsed);
    const std::vector<Node> nodes = table.Nodes();
    FUZZ_CHECK(static_cast<int>(nodes.size()) == parsed, QStringLiteral("published count"));

    // Every distinct address once, with the latency of the first node that names it.
    const std::vector<AddressEntry> addresses = table.Addresses();
    QSet<QString> distinct;
    for (const Node& node : nodes) {
        CheckTextField(node.serverName, kServerNameSlot, "server name");
        CheckTextField(node.serverAddress, kServerAddressSlot, "server address");
        CheckTextField(node.label, kLabelSlot, "label");
        CheckTextField(node.serviceList, kServiceListSlot, "service list");
        if (distinct.contains(node.serverAddress)) continue;
        distinct.insert(node.serverAddress);
        const int index = static_cast<int>(distinct.size()) - 1;
        FUZZ_CHECK(index < static_cast<int>(addresses.size()) &&
                       addresses[index] == (AddressEntry{node.serverAddress, node.latency}),
                   QStringLiteral("address entry %1 is not %2 with latency %3")
                       .arg(index).arg(Shown(node.serverAddress)).arg(node.latency));
    }
    FUZZ_CHECK(addresses.size() == static_cast<size_t>(distinct.size()),
               QStringLiteral("%1 address entries for %2 addresses")
                   .arg(addresses.size()).arg(distinct.size()));
    if (parsed > 0 && body.startsWith("\xEF\xBB\xBF") && !asText)
        FUZZ_CHECK(!nodes[0].serverName.startsWith(QChar(0xFEFF)), QStringLiteral("byte-order mark kept"));

    // Sorted fastest first; regrouped nodes follow the addresses and carry their latency.
    table.SortAddressTable();
    table.RegroupNodes();
    const std::vector<AddressEntry> sorted = table.Addresses();
    const std::vector<Node> regrouped = table.Nodes();
    FUZZ_CHECK(regrouped.size() == nodes.size(), QStringLiteral("regrouping changed the count"));
    for (size_t i = 1; i < sorted.size(); ++i)
        FUZZ_CHECK(sorted[i - 1].latency <= sorted[i].latency,
                   QStringLiteral("address %1 is slower than the next").arg(i - 1));
    size_t next = 0;
    for (const AddressEntry& entry : sorted) {
        for (const Node& node : nodes) {
            if (node.serverAddress != entry.address) continue;
            Node expected = node;
            expected.latency = entry.latency;
            FUZZ_CHECK(next < regrouped.size() && regrouped[next] == expected,
                       QStringLiteral("regrouped node %1 is not %2").arg(next).arg(Shown(node.serverName)));
            ++next;
        }
    }
    return 0;
}
