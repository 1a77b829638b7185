/*
 * Tests the latency survey on the shared NodeTable singleton, with RecordingProber giving set
 * results and recording each address asked. A node list is loaded, then PingUnmeasured or PingAll
 * asks the prober and writes the results into the address table. SortAddressTable and RegroupNodes
 * then order the addresses and nodes by latency. ProbeHostText turns an address into the bytes
 * passed to the prober.
 */
#include "latency/LatencySurvey.h"

#include <gtest/gtest.h>

#include "core/NodeTable.h"
#include "fakes/RecordingProber.h"
#include "fakes/TestEnvironment.h"

namespace {

NodeTable& Table() { return NodeTable::Instance(); }

void LoadNodes(const char16_t* list) {
    // LoadNodeList's result goes to PublishNodeCount, so the published count follows the loaded
    // list.
    Table().PublishNodeCount(Table().LoadNodeList(QStringView(list)));
}

std::vector<AddressEntry> Entries(std::initializer_list<AddressEntry> entries) { return entries; }

class LatencySurveyTest : public ::testing::Test {
protected:
    TempProgramDir dir_;
    RecordingProber prober_;
};

TEST_F(LatencySurveyTest, AfterAFetchOnlyUnmeasuredAddressesArePinged) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.6-1-l-3-x-120:C-10.77.0.7-2-l-3-x-0");
    prober_.SetResult("10.77.0.5", 33);
    PingUnmeasured();
    // Only A's address is asked. B keeps its stored 120, and C, never asked, ends as
    // kLatencyNoReply.
    EXPECT_EQ(prober_.Asked(), std::vector<QByteArray>{"10.77.0.5"});
    EXPECT_EQ(Table().Addresses(), Entries({{"10.77.0.5", 33},
                                            {"10.77.0.6", 120},
                                            {"10.77.0.7", kLatencyNoReply}}));
}

TEST_F(LatencySurveyTest, PingAllMeasuresEveryAddressInTableOrderAndStoresAnyResult) {
    // D repeats A's address and E has a stored 40. Each distinct address is asked once in table
    // order, and every result, error codes included, replaces the stored value.
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.6-1-l-3-x-120:C-10.77.0.7-2-l-3-x-0:"
              u"D-10.77.0.5-1-l-3-x-0:E-unknown.invalid-1-l-3-x-40");
    prober_.SetResult("10.77.0.5", 12);
    prober_.SetResult("10.77.0.6", kPingSocketError);
    prober_.SetResult("unknown.invalid", kPingUnresolved);
    PingAll();
    EXPECT_EQ(prober_.Asked(), (std::vector<QByteArray>{"10.77.0.5", "10.77.0.6", "10.77.0.7",
                                                        "unknown.invalid"}));
    EXPECT_EQ(Table().Addresses(), Entries({{"10.77.0.5", 12},
                                            {"10.77.0.6", kPingSocketError},
                                            {"10.77.0.7", kPingNoReply},
                                            {"unknown.invalid", kPingUnresolved}}));
}

TEST_F(LatencySurveyTest, EqualLatenciesEndInReverseOfTheirEarlierOrder) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.6-1-l-3-x-0:C-10.77.0.7-1-l-3-x-0");
    prober_.SetResult("10.77.0.5", 80);
    prober_.SetResult("10.77.0.6", 80);
    prober_.SetResult("10.77.0.7", 50);
    PingUnmeasured();
    Table().SortAddressTable();
    // The two 80 ms entries come out in reverse of their table order, behind the 50 ms one.
    EXPECT_EQ(Table().Addresses(),
              Entries({{"10.77.0.7", 50}, {"10.77.0.6", 80}, {"10.77.0.5", 80}}));
    Table().RegroupNodes();
    EXPECT_EQ(Table().NodeAt(0)->serverName, "C") << "the first node is on the fastest address";
}

TEST_F(LatencySurveyTest, AnUnresolvedAddressSortsBeforeEveryMeasuredOne) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-no.such.host-1-l-3-x-0");
    prober_.SetResult("10.77.0.5", 5);
    prober_.SetResult("no.such.host", kPingUnresolved);
    PingAll();
    Table().SortAddressTable();
    // A kPingUnresolved result ranks ahead of a 5 ms measurement.
    EXPECT_EQ(Table().AddressAt(0)->address, "no.such.host");
}

TEST(ProbeHostTextTest, AddressIsAnsiTextOfAtMost259Bytes) {
    EXPECT_EQ(ProbeHostText(QStringLiteral("10.77.0.5")), QByteArray("10.77.0.5"));
    // The two characters become four bytes, not the six UTF-8 would give.
    EXPECT_EQ(ProbeHostText(QStringLiteral("节点")), QByteArray("\xBD\xDA\xB5\xE3"));
    // A 300-character address is cut to 259 bytes.
    EXPECT_EQ(ProbeHostText(QString(300, u'a')).size(), 259);
}

}  // namespace
