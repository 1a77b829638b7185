// seti.dat: the node table cached between runs.
//
// The cache text is "name-address-label-services-latency;" per node, in the ANSI code page,
// with every byte raised by kNodeCacheShift. No header, no line breaks, no terminator.
//
// The service's list may put ';' inside a text field (never '-', which separates its own
// fields). A record always has its four '-' before the latency, so the reader takes a ';'
// before the fourth '-' as part of the field: fields are written as they are, and caches
// written before this rule read back the same (those with a ';' in a field now correctly).

#include <QFile>

#include "core/NodeTable.h"
#include "core/ProgramPaths.h"
#include "os/LeadingInt.h"
#include "os/ReplaceFile.h"
#include "os/TextCodec.h"

namespace {

// Added to every byte on writing, taken off on reading (modulo 256).
constexpr unsigned char kNodeCacheShift = 5;
// The writer never builds more than this; it stops before a record that would pass it.
constexpr qsizetype kCacheWriteLimit = 40960;
// The reader reads whatever the writer may have written; records cut by the limit are not read.
constexpr qsizetype kCacheReadLimit = kCacheWriteLimit;
// A text field is converted into at most this many bytes on writing.
constexpr qsizetype kCacheFieldWriteBytes = 299;
// The reader keeps as much of a field as the writer may write; the slot then cuts the text.
constexpr qsizetype kCacheFieldReadBytes = kCacheFieldWriteBytes;
// Text fields before the latency.
constexpr int kCacheTextFields = 4;

// The field in the ANSI code page, cut at a character boundary to the writer's limit.
QByteArray CacheField(QStringView text) { return os::UnicodeToAnsiCut(text, kCacheFieldWriteBytes); }

}  // namespace

QString NodeTable::CachePath() { return UserDataFile(u"seti.dat"); }

QByteArray NodeTable::CacheTextLocked(int count) const {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const Node& node = nodes_[i];
        QByteArray record = CacheField(node.serverName) + '-' + CacheField(node.serverAddress) +
                            '-' + CacheField(node.label) + '-' + CacheField(node.serviceList) +
                            '-' + QByteArray::number(node.latency) + ';';
        if (text.size() + record.size() > kCacheWriteLimit) break;
        text += record;
    }
    return text;
}

bool NodeTable::WriteNodeCache(bool grouped, std::optional<int> publishCount) {
    std::unique_lock lock(mutex_);
    const int count = publishCount ? std::clamp(*publishCount, 0, static_cast<int>(nodes_.size()))
                                   : nodeCount_;
    if (grouped) RegroupNodesLocked(count);
    QByteArray bytes = CacheTextLocked(count);
    lock.unlock();
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) + kNodeCacheShift);
    // Replaced whole (synced before it takes the name): a crash never leaves half a cache.
    if (!os::ReplaceFile(CachePath(), bytes)) return false;
    // The count is published once the cache holds the nodes it counts.
    if (publishCount) PublishNodeCount(count);
    return true;
}

bool NodeTable::ReadNodeCache() {
    QFile file(CachePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.read(kCacheReadLimit);
    for (char& byte : bytes) byte = static_cast<char>(static_cast<unsigned char>(byte) - kNodeCacheShift);

    std::lock_guard lock(mutex_);
    nodes_.clear();
    nodeCount_ = 0;
    addresses_.clear();

    Node node;
    QByteArray field;
    int fieldCounter = 0;
    QString* const textFields[] = {&node.serverName, &node.serverAddress, &node.label,
                                   &node.serviceList};
    const int slotUnits[] = {kServerNameSlot, kServerAddressSlot, kLabelSlot, kServiceListSlot};
    for (const char byte : bytes) {
        if (byte == '-' && fieldCounter < kCacheTextFields) {
            *textFields[fieldCounter] = CutToSlot(os::AnsiToUnicode(field), slotUnits[fieldCounter]);
            ++fieldCounter;
            field.clear();
        } else if (byte == ';' && fieldCounter == kCacheTextFields) {
            node.latency = os::ParseLeadingInt(QByteArrayView(field));
            if (nodeCount_ < kMaxNodes) {
                nodes_.push_back(node);
                ++nodeCount_;
                FindOrAddAddressLocked(nodeCount_ - 1);
            }
            node = Node{};
            fieldCounter = 0;
            field.clear();
        } else if (field.size() < kCacheFieldReadBytes) {
            field += byte;
        }
    }
    return true;
}
