/*
 * Tests RowRefresher, which walks the node-list rows one Step at a time and hands each row's
 * address to StartRowMeasurement. It takes the result back through Finish and writes it to the row
 * text and to the node and address entries of the shared NodeTable. FakeRows plays the window: it
 * fills its rows as the window would and, unless told to hold back, measures through the
 * RecordingProber at once. Progress lives in the process-wide RowRefreshState, which is why the
 * fixture resets it at both ends and why a second FakeRows sees the first one's measured rows.
 */
#include "latency/RowRefresh.h"

#include <gtest/gtest.h>

#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "fakes/RecordingProber.h"
#include "fakes/TestEnvironment.h"
#include "latency/LatencyWords.h"

namespace {

NodeTable& Table() { return NodeTable::Instance(); }

// The node list as a window would fill it: an optional last-connection row, then one row per
// node with the fill texts.
class FakeRows : public NodeListRowsPort {
public:
    struct Row {
        QString name;
        QString latencyText;
    };

    // Without a lastConnection name, or with one that matches no node, only the node rows are
    // made.
    explicit FakeRows(const QString& lastConnection = {}) {
        const std::vector<Node> nodes = Table().Nodes();
        for (const Node& node : nodes) {
            if (!lastConnection.isEmpty() && node.serverName == lastConnection) {
                rows.push_back({QStringLiteral("上次连接线路：") + node.serverName,
                                LatencyTextWhenFilled(node.latency)});
                // Only the first matching node gets the label row, placed ahead of all node rows.
                break;
            }
        }
        for (const Node& node : nodes)
            rows.push_back({node.serverName, LatencyTextWhenFilled(node.latency)});
    }

    int NetworkState() const override { return networkState; }
    bool RefreshWorkerRunning() const override { return refreshRunning; }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    QString RowServerName(int row) const override { return rows.at(row).name; }
    void SetRowLatencyText(int row, const QString& text) override { rows.at(row).latencyText = text; }
    // Measures at once unless the test holds the measurements back.
    void StartRowMeasurement(const RowMeasurement& measurement) override {
        started.push_back(measurement);
        // With measureAtOnce false the measurement is only recorded, so the test can call Finish
        // itself later.
        if (measureAtOnce) refresher.Finish(measurement, MeasureRowAddress(measurement));
    }
    void StopRowTimer() override { ++timerStops; }
    void ShowNoticeLabelText(const QString& text) override { notices.push_back(text); }

    std::vector<QString> LatencyTexts() const {
        std::vector<QString> out;
        for (const Row& row : rows) out.push_back(row.latencyText);
        return out;
    }

    RowRefresher refresher{*this};
    std::vector<Row> rows;
    std::vector<RowMeasurement> started;
    bool measureAtOnce = true;
    int networkState = 3;
    bool refreshRunning = false;
    int timerStops = 0;
    std::vector<QString> notices;
};

class RowRefreshTest : public ::testing::Test {
protected:
    // Resetting in both the constructor and the destructor keeps one test's cursor and measured
    // flags from leaking into the next.
    RowRefreshTest() { RowRefreshState::Instance().Reset(); }
    ~RowRefreshTest() override { RowRefreshState::Instance().Reset(); }

    static void LoadNodes(const char16_t* list) {
        Table().PublishNodeCount(Table().LoadNodeList(QStringView(list)));
    }
    static void Steps(FakeRows& rows, int count) {
        for (int i = 0; i < count; ++i) rows.refresher.Step();
    }

    TempProgramDir dir_;
    RecordingProber prober_;
};

TEST_F(RowRefreshTest, NoReplyShowsAntiPingWhenFilledAndMillisecondsOnceRefreshed) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-250");
    FakeRows rows;
    EXPECT_EQ(rows.LatencyTexts(), std::vector<QString>{QStringLiteral("防PING")});
    rows.refresher.Step();
    // No result was set for this address, yet the row ends up showing the preset as 250 ms.
    EXPECT_EQ(prober_.Asked(), std::vector<QByteArray>{"10.77.0.5"});
    EXPECT_EQ(rows.LatencyTexts(), std::vector<QString>{QStringLiteral("250 ms")});
}

TEST_F(RowRefreshTest, EachAddressIsPingedOnceAndTheTimerStopsAfterTheLastRow) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.6-1-l-3-x-0:C-10.77.0.5-1-l-3-x-0");
    prober_.SetResult("10.77.0.5", 21);
    prober_.SetResult("10.77.0.6", 700);
    FakeRows rows;
    Steps(rows, 3);
    EXPECT_EQ(prober_.Asked(), (std::vector<QByteArray>{"10.77.0.5", "10.77.0.6"}));
    // 700 is shown as the anti-ping word, though the node and the address keep 700.
    EXPECT_EQ(rows.LatencyTexts(),
              (std::vector<QString>{"21 ms", QStringLiteral("防PING"), "21 ms"}));
    EXPECT_EQ(Table().NodeAt(1)->latency, 700);
    EXPECT_EQ(Table().NodeAt(2)->latency, 21) << "copied from the measured address";
    EXPECT_EQ(Table().AddressAt(1)->latency, 700);
    EXPECT_EQ(rows.timerStops, 0) << "without a last-connection row one more step finds no row";

    rows.refresher.Step();
    EXPECT_EQ(rows.timerStops, 1);
    EXPECT_EQ(rows.notices, std::vector<QString>{QStringLiteral("所有节点速度检测完毕！")});
    // Three rows plus one step past them: the cursor runs 0, 1, 2, 3, and the fourth step finds no
    // row 3, stops the timer and leaves the cursor at 4.
    EXPECT_EQ(RowRefreshState::Instance().RowCursor(), 4);
}

TEST_F(RowRefreshTest, LastConnectionRowPingsNothingAndStaysAsItWas) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-250:B-10.77.0.6-1-l-3-x-40");
    FakeRows rows(QStringLiteral("B"));
    // Two node rows plus the label row for B.
    ASSERT_EQ(rows.RowCount(), 3);
    rows.refresher.Step();
    EXPECT_TRUE(prober_.Asked().empty());
    // The label row is skipped: nothing is pinged and its 40 ms fill stays.
    EXPECT_EQ(rows.rows[0].latencyText, "40 ms");
    Steps(rows, 2);
    EXPECT_EQ(prober_.Asked(), (std::vector<QByteArray>{"10.77.0.5", "10.77.0.6"}));
    EXPECT_EQ(rows.timerStops, 1) << "rows 0 to node count: the last node's step ends it";
    EXPECT_EQ(rows.rows[0].latencyText, "40 ms");
}

TEST_F(RowRefreshTest, SecondOpeningEndsOnItsFirstStepWithoutPinging) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.6-1-l-3-x-0");
    prober_.SetResult("10.77.0.5", 30);
    {
        FakeRows first;
        Steps(first, 3);
        ASSERT_EQ(first.timerStops, 1);
    }
    // RowRefreshState still holds the first window's measurements, since nothing reset it between
    // the two windows.
    const std::size_t pingsBefore = prober_.Asked().size();
    FakeRows second;
    const std::vector<QString> filled = second.LatencyTexts();
    second.refresher.Step();
    // Every address is already marked measured, so the first step goes straight to the end.
    EXPECT_EQ(prober_.Asked().size(), pingsBefore);
    EXPECT_EQ(second.LatencyTexts(), filled);
    EXPECT_EQ(second.timerStops, 1);
    EXPECT_EQ(second.notices, std::vector<QString>{QStringLiteral("所有节点速度检测完毕！")});
}

TEST_F(RowRefreshTest, StepWaitsForTheNetworkCheckAndForARefreshOfAllNodes) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0");
    struct Case {
        int networkState;
        bool refreshRunning;
        bool steps;
    };
    // Only the cursor is checked. States 0 and 1, and state 2 with a refresh of all nodes running,
    // hold the step back, while 2 alone, 3 and the failed state let it advance to 1.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, true, false},
                          {2, false, true},  {3, false, true},  {kNetStateFailed, false, true}};
    for (const Case& c : cases) {
        RowRefreshState::Instance().Reset();
        FakeRows rows;
        rows.networkState = c.networkState;
        rows.refreshRunning = c.refreshRunning;
        rows.refresher.Step();
        EXPECT_EQ(RowRefreshState::Instance().RowCursor(), c.steps ? 1 : 0) << c.networkState;
    }
}

TEST_F(RowRefreshTest, MeasuredAddressGivesItsCurrentLatencyToLaterRows) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-0:B-10.77.0.5-1-l-3-x-0");
    prober_.SetResult("10.77.0.5", 18);
    FakeRows rows;
    rows.refresher.Step();
    // The later row copies the address's current 1000, not the 18 that was measured, and 1000 is
    // shown as the anti-ping word.
    Table().SetAddressLatency(0, 1000);  // as a re-measuring of all nodes might leave it
    rows.refresher.Step();
    EXPECT_EQ(prober_.Asked().size(), 1u);
    EXPECT_EQ(rows.LatencyTexts(), (std::vector<QString>{"18 ms", QStringLiteral("防PING")}));
    EXPECT_EQ(Table().NodeAt(1)->latency, 1000);
}

TEST_F(RowRefreshTest, StepHandsTheMeasurementOffAndReturnsBeforeItsResult) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-250:B-10.77.0.6-1-l-3-x-40");
    FakeRows rows;
    rows.measureAtOnce = false;
    rows.refresher.Step();
    EXPECT_TRUE(prober_.Asked().empty()) << "the step itself must not measure";
    ASSERT_EQ(rows.started.size(), 1u);
    EXPECT_EQ(rows.started[0].row, 0);
    EXPECT_EQ(rows.started[0].serverName, "A");
    EXPECT_EQ(rows.started[0].serverAddress, "10.77.0.5");
    EXPECT_EQ(rows.LatencyTexts()[0], QStringLiteral("防PING"));

    // While a measurement is out, no new one starts and the cursor does not move.
    rows.refresher.Step();  // a tick while the measurement is out does nothing
    EXPECT_EQ(rows.started.size(), 1u);
    EXPECT_EQ(RowRefreshState::Instance().RowCursor(), 0);

    // Finish writes the row text and the node and address latency, marks address 0 measured and
    // moves the cursor to 1.
    rows.refresher.Finish(rows.started[0], 33);
    EXPECT_EQ(rows.LatencyTexts()[0], "33 ms");
    EXPECT_EQ(Table().NodeAt(0)->latency, 33);
    EXPECT_EQ(Table().AddressAt(0)->latency, 33);
    EXPECT_TRUE(RowRefreshState::Instance().IsMeasured(0));
    EXPECT_EQ(RowRefreshState::Instance().RowCursor(), 1);
}

TEST_F(RowRefreshTest, ResultAfterARegroupFindsItsNodeAndAddressAgain) {
    LoadNodes(u"A-10.77.0.5-1-l-3-x-90:B-10.77.0.6-1-l-3-x-40");
    FakeRows rows;
    rows.measureAtOnce = false;
    rows.refresher.Step();
    ASSERT_EQ(rows.started.size(), 1u);
    // The start-up check ranks the table meanwhile: B moves to the top.
    Table().SortAddressTable();
    Table().RegroupNodes();
    ASSERT_EQ(Table().NodeAt(0)->serverName, "B");
    // and the window refilled its rows in the new order.
    std::swap(rows.rows[0], rows.rows[1]);

    rows.refresher.Finish(rows.started[0], 12);
    EXPECT_EQ(Table().NodeAt(1)->latency, 12) << "node A";
    EXPECT_EQ(Table().NodeAt(0)->latency, 40) << "node B";
    EXPECT_EQ(Table().AddressAt(1)->address, "10.77.0.5");
    EXPECT_EQ(Table().AddressAt(1)->latency, 12);
    EXPECT_TRUE(RowRefreshState::Instance().IsMeasured(1));
    // Row 0 now shows B, so the result is not written there, and row 1 keeps A's fill of 90 ms.
    EXPECT_EQ(rows.LatencyTexts(), (std::vector<QString>{"40 ms", "90 ms"}))
        << "row 0 shows another node now: left as it was";
}

}  // namespace
