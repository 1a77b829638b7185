// The surveys and the row refresh with the real prober against the namespace's test hosts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/NodeTable.h"
#include "fakes/TestEnvironment.h"
#include "latency/LatencySurvey.h"
#include "latency/LatencyWords.h"
#include "latency/NetTestHosts.h"
#include "latency/PingHost.h"
#include "latency/RowRefresh.h"

namespace {

// The node table is one process-wide instance, and each test reloads it through LoadNodeList.
NodeTable& Table() { return NodeTable::Instance(); }

using PingSurveyNetTest = NetTestHosts;

TEST_F(PingSurveyNetTest, PingAllMeasuresAndRanksEveryAddress) {
    TempProgramDir dir;
    Table().PublishNodeCount(Table().LoadNodeList(
        u"A-10.77.0.8-1-l-3-x-0:B-10.77.0.6-1-l-3-x-0:C-10.77.0.5-1-l-3-x-120:"
        u"D-no-such-host.invalid-1-l-3-x-0"));
    PingAll();
    const std::vector<AddressEntry> measured = Table().Addresses();
    ASSERT_EQ(measured.size(), 4u);
    EXPECT_THAT(measured[0].latency, AnsweredAfter(80));
    EXPECT_EQ(measured[1].latency, kLatencyNoReply);
    EXPECT_THAT(measured[2].latency, AnsweredAfter(20));
    // An unresolvable name leaves the address unmeasured instead of marking it unanswered.
    EXPECT_EQ(measured[3].latency, kLatencyUnmeasured);

    Table().SortAddressTable();
    Table().RegroupNodes();
    std::vector<QString> order;
    for (const Node& node : Table().Nodes()) order.push_back(node.serverName);
    // The expected ranking puts the unmeasured D first, then the answering nodes fastest first,
    // and the unanswered B last.
    EXPECT_EQ(order, (std::vector<QString>{"D", "C", "A", "B"}));
}

TEST_F(PingSurveyNetTest, PingUnmeasuredLeavesPresetsAlone) {
    TempProgramDir dir;
    Table().PublishNodeCount(
        Table().LoadNodeList(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.9-1-l-3-x-120"));
    // A, preset 0, is probed, while B keeps its preset 120 and its host, the 50 ms one, is never
    // asked.
    PingUnmeasured();
    EXPECT_THAT(Table().AddressAt(0)->latency, AnsweredAfter(20));
    EXPECT_EQ(Table().AddressAt(1)->latency, 120);
    EXPECT_EQ(hosts_.RequestCount(kHost50ms), 0);
}

class OneRow : public NodeListRowsPort {
public:
    explicit OneRow(QString name) : name_(std::move(name)) {}
    int NetworkState() const override { return 3; }
    bool RefreshWorkerRunning() const override { return false; }
    int RowCount() const override { return 1; }
    QString RowServerName(int) const override { return name_; }
    void SetRowLatencyText(int, const QString& text) override { text_ = text; }
    // Measures synchronously and finishes at once, so a single Step completes the row.
    void StartRowMeasurement(const RowMeasurement& measurement) override {
        refresher_.Finish(measurement, MeasureRowAddress(measurement));
    }
    void StopRowTimer() override {}
    void ShowNoticeLabelText(const QString&) override {}
    QString text_;
    RowRefresher refresher_{*this};

private:
    QString name_;
};

TEST_F(PingSurveyNetTest, SilentNodeShowsAntiPingWhenFilledAndMillisecondsAfterTheTimer) {
    TempProgramDir dir;
    RowRefreshState::Instance().Reset();
    Table().PublishNodeCount(Table().LoadNodeList(u"S-10.77.0.6-1-l-3-x-250"));
    OneRow row(QStringLiteral("S"));
    // A preset of 250 fills as the anti-ping word, not as milliseconds.
    row.text_ = LatencyTextWhenFilled(Table().NodeAt(0)->latency);
    EXPECT_EQ(row.text_, QStringLiteral("防PING"));
    row.refresher_.Step();
    EXPECT_EQ(row.text_, QStringLiteral("250 ms"));
    // The step really probed the silent host, twice, yet the row shows the preset 250.
    EXPECT_EQ(hosts_.RequestCount(kHostSilent), 2);
}

}  // namespace
