/*
 * Checks how NodeTable parses the service's colon-separated list of seven-field records into nodes
 * and a table of distinct addresses. It also checks how over-long fields and lists are cut, and
 * how addresses are sorted and nodes regrouped by latency. Parsing returns a count that the caller
 * publishes separately. Each address appears once in the address table and carries the latency of
 * its first node.
 */
#include "core/NodeTable.h"

#include <gtest/gtest.h>

#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"

namespace {

NodeTable& Table() { return NodeTable::Instance(); }

std::vector<int> AddressLatencies() {
    std::vector<int> out;
    for (const auto& entry : Table().Addresses()) out.push_back(entry.latency);
    return out;
}

std::vector<QString> AddressNames() {
    std::vector<QString> out;
    for (const auto& entry : Table().Addresses()) out.push_back(entry.address);
    return out;
}

class NodeTableTest : public ::testing::Test {
protected:
    TempProgramDir dir_;
};

// A1 is type 1 and keeps its latency 0. A2 is type 2 and gets kLatencyNoReply despite its 0. Their
// shared address appears once, with A1's latency.
TEST_F(NodeTableTest, ParsesTheDocumentedExample) {
    const int parsed = Table().LoadNodeList(
        u"A1-192.0.2.7-1-east-3,7-x-0:A2-192.0.2.7-2-east-3-x-0:B1-198.51.100.4-1-west-7-x-120");
    EXPECT_EQ(parsed, 3);
    EXPECT_EQ(Table().NodeCount(), 0) << "the caller publishes the count";
    Table().PublishNodeCount(parsed);
    const auto nodes = Table().Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], (Node{"A1", "192.0.2.7", "east", "3,7", 0}));
    EXPECT_EQ(nodes[1], (Node{"A2", "192.0.2.7", "east", "3", kLatencyNoReply}));
    EXPECT_EQ(nodes[2], (Node{"B1", "198.51.100.4", "west", "7", 120}));
    EXPECT_EQ(Table().Addresses(),
              (std::vector<AddressEntry>{{"192.0.2.7", 0}, {"198.51.100.4", 120}}));
}

TEST_F(NodeTableTest, FieldSeparatorsAndByteOrderMark) {
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<QString> serverNames;
    };
    // The cases check that a UTF-8 byte order mark is skipped and that runs of dashes count as one
    // separator. A leading dash is ignored, records with fewer than seven fields and empty records
    // are skipped, and a trailing colon adds nothing.
    const Case cases[] = {
        {"bom", "\xEF\xBB\xBF" "N1-10.0.0.1-1-l-3-x-5", {"N1"}},
        {"dash runs and leading dash", "--N1---10.0.0.1-1--l-3-x-5-:-N2-10.0.0.2-1-l-3-x-6",
         {"N1", "N2"}},
        {"short records skipped", "N1-10.0.0.1-1-l-3-x:N2-10.0.0.2-1-l-3-x-6::N3", {"N2"}},
        {"trailing colon", "N1-10.0.0.1-1-l-3-x-5:", {"N1"}},
        {"type 2 with preset", "N1-10.0.0.1-2-l-3-x-40", {"N1"}},
    };
    for (const Case& c : cases) {
        const int parsed = Table().LoadNodeListBytes(c.body);
        Table().PublishNodeCount(parsed);
        std::vector<QString> names;
        for (const auto& node : Table().Nodes()) names.push_back(node.serverName);
        EXPECT_EQ(names, c.serverNames) << c.name;
    }
    // The last case is a type 2 node, so its preset 40 becomes kLatencyNoReply, both on the node
    // and on its address.
    EXPECT_EQ(Table().NodeAt(0)->latency, kLatencyNoReply);
    EXPECT_EQ(AddressLatencies(), std::vector<int>{kLatencyNoReply});
}

TEST_F(NodeTableTest, ChineseNamesDecodeFromTheAnsiCodePage) {
    const QString name = QString::fromUtf8("电信一区");
    Table().PublishNodeCount(
        Table().LoadNodeListBytes(os::UnicodeToAnsi(name + "-10.0.0.1-1-l-3-x-5")));
    EXPECT_EQ(Table().NodeAt(0)->serverName, name);
}

TEST_F(NodeTableTest, LimitsCutTextsAndIgnoreRecordsPastTheTable) {
    QString list;
    for (int i = 0; i < kMaxNodes + 1; ++i) {
        if (i) list += u':';
        // The octets i/250 and i%250 make all 201 addresses distinct, so both the node limit and
        // the address limit are reached.
        list += QString("N%1-10.0.%2.%3-1-l-3-x-5").arg(i).arg(i / 250).arg(i % 250);
    }
    EXPECT_EQ(Table().LoadNodeList(list), kMaxNodes);
    EXPECT_EQ(Table().AddressCount(), kMaxAddresses);

    const QString longName(300, u'n');
    const QString longAddress(80, u'a');
    Table().PublishNodeCount(Table().LoadNodeList(longName + u'-' + longAddress + "-1-" +
                                                  QString(60, u'l') + u'-' +
                                                  QString(120, u's') + "-x-5"));
    const Node node = *Table().NodeAt(0);
    // Each field is cut to its slot size less one.
    EXPECT_EQ(node.serverName.size(), kServerNameSlot - 1);
    EXPECT_EQ(node.serverAddress.size(), kServerAddressSlot - 1);
    EXPECT_EQ(node.label.size(), kLabelSlot - 1);
    EXPECT_EQ(node.serviceList.size(), kServiceListSlot - 1);
}

TEST_F(NodeTableTest, CutKeepsCharactersOutsideTheBmpWhole) {
    const QString script = QString::fromUcs4(U"\U0001D49C");  // two UTF-16 units
    const QString name = script.repeated(120);
    Table().PublishNodeCount(Table().LoadNodeList(name + "-10.0.0.1-1-l-3-x-5"));
    const QString kept = Table().NodeAt(0)->serverName;
    // 120 pairs make 240 UTF-16 units. A cut at kServerNameSlot - 1 units would end on a high
    // surrogate, so one more unit is dropped.
    EXPECT_EQ(kept, name.left(kServerNameSlot - 2));
    EXPECT_FALSE(kept.back().isHighSurrogate());
    // A slot of 4 leaves room for 3 units. "ab" plus a pair needs 4, so the pair is dropped, while
    // "a" plus a pair fits.
    EXPECT_EQ(CutToSlot("ab" + script, 4), "ab");
    EXPECT_EQ(CutToSlot("a" + script, 4), "a" + script);
}

TEST_F(NodeTableTest, SortIsTheExchangeSortOnLatency) {
    // Exchange sort trace: 120A is swapped with 0B, giving 0B,120A,250C,0D. Then 120A is swapped
    // with 0D, giving 0B,0D,250C,120A. Last, 250C is swapped with 120A, giving B,D,A,C.
    Table().LoadNodeList(u"a-A-1-l-3-x-120:b-B-1-l-3-x-0:c-C-1-l-3-x-250:d-D-1-l-3-x-0");
    Table().SortAddressTable();
    EXPECT_EQ(AddressLatencies(), (std::vector<int>{0, 0, 120, 250}));
    EXPECT_EQ(AddressNames(), (std::vector<QString>{"B", "D", "A", "C"}));

    // Equal latencies are not exchanged directly, but 50 moving to the front swaps the
    // first 80 to the back: the two 80s change order.
    Table().LoadNodeList(u"a-A-1-l-3-x-80:b-B-1-l-3-x-80:c-C-1-l-3-x-50");
    Table().SortAddressTable();
    EXPECT_EQ(AddressLatencies(), (std::vector<int>{50, 80, 80}));
    EXPECT_EQ(AddressNames(), (std::vector<QString>{"C", "B", "A"}));
}

TEST_F(NodeTableTest, RegroupFollowsTheAddressOrderAndCopiesLatencies) {
    Table().PublishNodeCount(Table().LoadNodeList(
        u"n1-A-1-l-3-x-0:n2-B-1-l-3-x-0:n3-A-1-l-3-x-0:n4-C-1-l-3-x-0:n5-B-1-l-3-x-0"));
    const int latencies[] = {90, 30, 60};  // A, B, C
    // A, B and C get 90, 30 and 60, so the sort orders them B, C, A. The regroup lists n2 and n5,
    // then n4, then n1 and n3, keeping table order within an address, and each node takes its
    // address's latency.
    for (int i = 0; i < 3; ++i) Table().SetAddressLatency(i, latencies[i]);
    Table().SortAddressTable();
    Table().RegroupNodes();
    std::vector<QString> order;
    std::vector<int> nodeLatencies;
    for (const auto& node : Table().Nodes()) {
        order.push_back(node.serverName);
        nodeLatencies.push_back(node.latency);
    }
    EXPECT_EQ(order, (std::vector<QString>{"n2", "n5", "n4", "n1", "n3"}));
    EXPECT_EQ(nodeLatencies, (std::vector<int>{30, 30, 60, 90, 90}));
}

}  // namespace
