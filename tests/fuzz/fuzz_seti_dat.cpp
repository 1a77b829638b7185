// seti.dat, the node table's cache. Input: one mode byte, then
//   mode 0: the file's bytes as found on disk; what is read is written and read again and
//           must come back the same;
//   mode 1, 2: a node list (ANSI bytes) loaded into the table, written as seti.dat (mode 2
//           grouped by address, as the network check does) and read back: the nodes come back
//           as written, fields longer than the reader keeps cut between two characters.

#include <QFileInfo>

#include "FuzzSupport.h"
#include "core/NodeTable.h"
#include "os/TextCodec.h"

namespace {

// The reader keeps at most this many bytes of the cache text and of one field.
constexpr qint64 kCacheReadLimit = 20000;

// Takes its argument by value, so the caller's string is unchanged. Each U+FFFD becomes '?', the
// form an undecodable character has after a write and a second read, which is what the round trips
// below expect.
QString WithoutReplacement(QString text) { return text.replace(QChar(0xFFFD), u'?'); }

// Checks the singleton table as it stands. There must be at most kMaxNodes nodes, and each text
// field must be at most its slot minus one units long and free of '-'. AddressCount must equal the
// number of distinct server addresses. The argument only labels failure messages.
void CheckTable(const char* when) {
    NodeTable& table = NodeTable::Instance();
    const std::vector<Node> nodes = table.Nodes();
    FUZZ_CHECK(nodes.size() <= static_cast<size_t>(kMaxNodes),
               QStringLiteral("%1: %2 nodes").arg(when).arg(nodes.size()));
    for (const Node& node : nodes) {
        const std::pair<const QString*, int> fields[] = {{&node.serverName, kServerNameSlot},
                                                        {&node.serverAddress, kServerAddressSlot},
                                                        {&node.label, kLabelSlot},
                                                        {&node.serviceList, kServiceListSlot}};
        for (const auto& [text, slot] : fields) {
            FUZZ_CHECK(text->size() <= slot - 1,
                       QStringLiteral("%1: %2 passes its slot").arg(when, Shown(*text)));
            FUZZ_CHECK(!text->contains(u'-'),
                       QStringLiteral("%1: %2 holds a separator").arg(when, Shown(*text)));
        }
    }
    // Counts each address at its first appearance only. For example, the addresses a, b, a give 2:
    // the second a finds an earlier match and is skipped.
    int distinct = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = nodes[j].serverAddress == nodes[i].serverAddress;
        if (!seen) ++distinct;
    }
    FUZZ_CHECK(table.AddressCount() == distinct,
               QStringLiteral("%1: %2 address entries for %3 addresses")
                   .arg(when).arg(table.AddressCount()).arg(distinct));
}

QString DescribeNode(const Node& node) {
    return QStringLiteral("{%1, %2, %3, %4, %5}")
        .arg(Shown(node.serverName), Shown(node.serverAddress), Shown(node.label),
             Shown(node.serviceList))
        .arg(node.latency);
}

// A field read back must be the written one, or the written one cut between characters.
void CheckReadBack(const Node& written, const Node& read, size_t index) {
    // The fields are copied in pairs so that all four go through one loop with the same two
    // checks.
    const std::pair<QString, QString> fields[] = {{written.serverName, read.serverName},
                                                 {written.serverAddress, read.serverAddress},
                                                 {written.label, read.label},
                                                 {written.serviceList, read.serviceList}};
    for (const auto& [expected, got] : fields) {
        // The read field must be the written one with U+FFFD replaced by '?', or a prefix of it
        // that ends between two characters.
        FUZZ_CHECK(IsCharacterPrefix(got, WithoutReplacement(expected)),
                   QStringLiteral("node %1 read back as %2, written as %3")
                       .arg(index).arg(DescribeNode(read), DescribeNode(written)));
        // A field that fits the reader's buffer comes back whole.
        if (os::UnicodeToAnsi(expected).size() <= 199)
            FUZZ_CHECK(got == WithoutReplacement(expected),
                       QStringLiteral("node %1 read back as %2, written as %3")
                           .arg(index).arg(DescribeNode(read), DescribeNode(written)));
    }
    // Latency has no cut or replacement, so it must come back exactly.
    FUZZ_CHECK(read.latency == written.latency,
               QStringLiteral("node %1 latency %2, written %3").arg(index).arg(read.latency).arg(written.latency));
}

}  // namespace

// data[0] % 3 picks the mode; for example, 4 gives mode 1 and 5 gives mode 2. The rest of the
// input is either the raw cache file or a node list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzWorkDir();
    const int mode = data[0] % 3;
    const QByteArrayView rest(data + 1, static_cast<qsizetype>(size - 1));
    NodeTable& table = NodeTable::Instance();
    // NodeTable is a singleton kept across runs, so it is cleared before each input; without this,
    // nodes from an earlier input would join this one's.
    table.Reset();

    if (mode == 0) {
        WriteWholeFile(NodeTable::CachePath(), rest);
        // ReadNodeCache must succeed whatever bytes the file holds. The nodes it yields then
        // become the reference for the write and the second read.
        FUZZ_CHECK(table.ReadNodeCache(), QStringLiteral("seti.dat could not be read"));
        CheckTable("first read");
        const std::vector<Node> first = table.Nodes();
        const std::vector<AddressEntry> firstAddresses = table.Addresses();
        FUZZ_CHECK(table.WriteNodeCache(false), QStringLiteral("seti.dat could not be written"));
        // The table is cleared between the write and the second read, so what is read can only
        // come from the file just written.
        table.Reset();
        FUZZ_CHECK(table.ReadNodeCache(), QStringLiteral("seti.dat could not be read again"));
        CheckTable("second read");
        const std::vector<Node> second = table.Nodes();
        FUZZ_CHECK(second.size() == first.size(),
                   QStringLiteral("%1 nodes read, %2 after writing them again").arg(first.size()).arg(second.size()));
        for (size_t i = 0; i < first.size(); ++i) {
            Node expected = first[i];
            for (QString* text : {&expected.serverName, &expected.serverAddress, &expected.label, &expected.serviceList})
                *text = WithoutReplacement(*text);
            FUZZ_CHECK(second[i] == expected, QStringLiteral("node %1 read as %2, then as %3")
                                                  .arg(i).arg(DescribeNode(first[i]), DescribeNode(second[i])));
        }
        // Undecodable bytes come back as '?', which may make two addresses one.
        bool replaced = false;
        // If any address held U+FFFD, two different addresses such as "x" + U+FFFD and "x?" can
        // become one after the round trip, so the address count is compared only when none did.
        for (const AddressEntry& entry : firstAddresses) replaced = replaced || entry.address.contains(QChar(0xFFFD));
        if (!replaced)
            FUZZ_CHECK(table.AddressCount() == static_cast<int>(firstAddresses.size()),
                       QStringLiteral("address table changed by a round trip"));
        return 0;
    }

    // The returned count goes to WriteNodeCache explicitly; in mode 2 the address table is sorted
    // first, so the file is grouped the way the network check groups it.
    const int parsed = table.LoadNodeListBytes(rest);
    const bool grouped = mode == 2;
    if (grouped) table.SortAddressTable();
    FUZZ_CHECK(table.WriteNodeCache(grouped, parsed), QStringLiteral("seti.dat could not be written"));
    // The expected nodes and addresses are taken after the write, so the comparison is with the
    // table as the write left it.
    const std::vector<Node> written = table.Nodes();
    const std::vector<AddressEntry> writtenAddresses = table.Addresses();
    // The size is taken before Reset, because the limit below depends on how large the written
    // file is.
    const qint64 fileSize = QFileInfo(NodeTable::CachePath()).size();
    table.Reset();
    FUZZ_CHECK(table.ReadNodeCache(), QStringLiteral("seti.dat could not be read"));
    CheckTable("read back");
    const std::vector<Node> read = table.Nodes();
    FUZZ_CHECK(read.size() <= written.size(),
               QStringLiteral("%1 nodes written, %2 read").arg(written.size()).arg(read.size()));
    // The reader keeps at most kCacheReadLimit bytes, so all nodes are expected back only when the
    // file fits within that limit.
    if (fileSize <= kCacheReadLimit)
        FUZZ_CHECK(read.size() == written.size(),
                   QStringLiteral("%1 nodes written in %2 bytes, %3 read").arg(written.size()).arg(fileSize).arg(read.size()));
    // Nodes are paired by index, so the reader must keep the order in which they were written.
    for (size_t i = 0; i < read.size(); ++i) CheckReadBack(written[i], read[i], i);
    bool replaced = false;
    for (const AddressEntry& entry : writtenAddresses) replaced = replaced || entry.address.contains(QChar(0xFFFD));
    // Address entries are compared only for a grouped write whose nodes all came back and that
    // held no U+FFFD, since in the other cases the address table need not match one to one.
    if (grouped && read.size() == written.size() && !replaced) {
        const std::vector<AddressEntry> readAddresses = table.Addresses();
        FUZZ_CHECK(readAddresses.size() == writtenAddresses.size(),
                   QStringLiteral("%1 addresses written, %2 read").arg(writtenAddresses.size()).arg(readAddresses.size()));
        for (size_t i = 0; i < readAddresses.size(); ++i)
            FUZZ_CHECK(readAddresses[i].latency == writtenAddresses[i].latency &&
                           IsCharacterPrefix(readAddresses[i].address, WithoutReplacement(writtenAddresses[i].address)),
                       QStringLiteral("address %1 read as %2, written as %3")
                           .arg(i).arg(Shown(readAddresses[i].address), Shown(writtenAddresses[i].address)));
    }
    return 0;
}
