// Parsing the service's node list into the node table.
//
// Records are separated by ':', fields by '-'; a run of '-' is one separator and a leading
// '-' is skipped, so no field is empty. Seven fields: server name, server address, node type,
// label, service list, (ignored), latency preset.

#include <QList>

#include "core/NodeTable.h"
#include "os/LeadingInt.h"
#include "os/TextCodec.h"

namespace {
constexpr int kFieldsPerRecord = 7;
}

int NodeTable::LoadNodeList(QStringView text) {
    if (text.startsWith(QChar(0xFEFF))) text = text.sliced(1);
    std::lock_guard lock(mutex_);
    nodes_.clear();
    nodeCount_ = 0;
    addresses_.clear();
    for (QStringView record : text.tokenize(u':')) {
        if (static_cast<int>(nodes_.size()) >= kMaxNodes) break;
        const QList<QStringView> fields = record.split(u'-', Qt::SkipEmptyParts);
        // A short record (an empty one after a trailing ':' among them) is no node.
        if (fields.size() < kFieldsPerRecord) continue;
        Node node;
        node.serverName = CutToSlot(fields[0], kServerNameSlot);
        node.serverAddress = CutToSlot(fields[1], kServerAddressSlot);
        node.label = CutToSlot(fields[3], kLabelSlot);
        node.serviceList = CutToSlot(fields[4], kServiceListSlot);
        node.latency = os::ParseLeadingInt(fields[2]) == kNodeTypeNoReply
                           ? kLatencyNoReply
                           : os::ParseLeadingInt(fields[6]);
        nodes_.push_back(std::move(node));
        FindOrAddAddressLocked(static_cast<int>(nodes_.size()) - 1);
    }
    return static_cast<int>(nodes_.size());
}

int NodeTable::LoadNodeListBytes(QByteArrayView body) {
    if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
    return LoadNodeList(os::AnsiToUnicode(body));
}
