// The node list window on the offscreen platform. Latencies come from a recording prober: the
// tests are about what the window does with them, and when.

#include "ui/CDailogIPList.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/Workers.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/RecordingProber.h"
#include "fakes/TestEnvironment.h"
#include "latency/RowRefresh.h"
#include "ui/GuiThread.h"

// Lets gtest print QString values as quoted text in failure messages; it is outside the anonymous
// namespace so argument-dependent lookup finds it for QString.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace std::chrono_literals;

NodeTable& Table() { return NodeTable::Instance(); }

// The refresh label's text once every row has been measured; WaitForAllMeasured polls for it.
const QString kAllMeasured = QStringLiteral("所有节点速度检测完毕！");

// Lets the window's workers finish while the GUI thread keeps serving their calls.
void DrainWorkers() {
    // Up to 300 rounds of 20 ms, about 6 s; qWait keeps the event loop running so workers waiting
    // on GUI-thread calls can finish instead of deadlocking.
    for (int i = 0; i < 300 && !WaitForWorkers(0ms); ++i) QTest::qWait(20);
    ASSERT_TRUE(WaitForWorkers(0ms)) << "workers still running";
}

class NodeListWindowTest : public ::testing::Test {
protected:
    // Row refresh state is a singleton, reset so the timer's cursor starts at row 0 in each case;
    // measured state lets the window fill its list at once.
    void SetUp() override {
        RowRefreshState::Instance().Reset();
        SetNetworkState(kNetStateMeasured);
    }
    void TearDown() override {
        // Workers are drained before the prober is removed so no measurement calls a prober that
        // is gone.
        DrainWorkers();
        InstallProber({});
        RowRefreshState::Instance().Reset();
        SetNetworkState(kNetStateIdle);
    }

    static void LoadNodes(const char16_t* list) {
        Table().PublishNodeCount(Table().LoadNodeList(QStringView(list)));
    }

    // An empty lastConnection adds no extra row; a clock, when given, replaces the window's wait
    // clock so tests can move time by hand.
    std::unique_ptr<CDailogIPList> Open(const QString& lastConnection = {},
                                        CDailogIPList::Clock clock = {}) {
        auto window = std::make_unique<CDailogIPList>();
        window->SetLastConnectionName(lastConnection);
        if (clock) window->SetWaitClock(std::move(clock));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static QTableWidget* List(CDailogIPList& w) { return w.findChild<QTableWidget*>("node_list"); }
    static QLineEdit* Notice(CDailogIPList& w) { return w.findChild<QLineEdit*>("notice_field"); }
    static QString Label(CDailogIPList& w) { return w.findChild<QLabel*>("refresh_label")->text(); }
    static QProgressBar* Bar(CDailogIPList& w) { return w.findChild<QProgressBar*>("12"); }
    static QPushButton* Button(CDailogIPList& w, const char* key) {
        return w.findChild<QPushButton*>(key);
    }
    static QString Cell(CDailogIPList& w, int row, int column) {
        const QTableWidgetItem* item = List(w)->item(row, column);
        // A missing item yields a marker text instead of a null dereference, so an empty row fails
        // readably.
        return item ? item->text() : QStringLiteral("<none>");
    }
    static std::vector<QString> Column(CDailogIPList& w, int column) {
        std::vector<QString> texts;
        for (int row = 0; row < List(w)->rowCount(); ++row) texts.push_back(Cell(w, row, column));
        return texts;
    }
    static bool WaitForAllMeasured(CDailogIPList& w) {
        // Up to 10 s for every row's measurement to come back.
        return QTest::qWaitFor([&] { return Label(w) == kAllMeasured; }, 10000);
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    // Outlives TearDown, which lets the window's measuring workers end first.
    RecordingProber prober_;
};

TEST_F(NodeListWindowTest, ListHasThreeColumnsWithTheirWidthsFullRowSelectionAndGrid) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-40");
    auto window = Open();
    QTableWidget* list = List(*window);
    ASSERT_EQ(list->columnCount(), 3);
    const QString headings[] = {"服务器名", "连接速度", "服务状态"};
    const double widths[] = {0.63, 0.15, 0.18};
    const int clientWidth = list->contentsRect().width();
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), headings[column]);
        // Widths are fractions of the client width, truncated; with 400 px the columns are 252, 60
        // and 72.
        EXPECT_EQ(list->columnWidth(column), static_cast<int>(clientWidth * widths[column]));
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->showGrid());
    // The notice field and flush button stay hidden when no wait or remeasure is under way.
    EXPECT_FALSE(Notice(*window)->isVisible());
    EXPECT_FALSE(Button(*window, "IDC_BUTTON_FLUSH")->isVisible());
}

TEST_F(NodeListWindowTest, RowTextsWhenFilledAndAfterTheTimer) {
    struct Case {
        int preset;
        const char* filled;
        const char* status;
        int measured;
        const char* refreshed;
    };
    // Preset is the last node field, shown when the list is filled; measured is what the prober
    // later returns. Preset 250 fills with a marker text instead of a number, and a measured 1000
    // later shows that same marker.
    const Case cases[] = {
        {0, "0 ms", "可连接", 0, "0 ms"},
        {1, "1 ms", "可连接", 1, "1 ms"},
        {249, "249 ms", "可连接", 249, "249 ms"},
        {250, "防PING", "可连接", 250, "250 ms"},
        {501, "501 ms", "可连接", 501, "501 ms"},
        {1000, "1000 ms", "无法连接", 1000, "防PING"},
    };
    QString list;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QString address = QString("10.77.0.%1").arg(i + 1);
        list += QString("%1N%2-%3-1-l-3-x-%4").arg(i ? ":" : "").arg(i).arg(address).arg(cases[i].preset);
        prober_.SetResult(address.toLatin1(), cases[i].measured);
    }
    Table().PublishNodeCount(Table().LoadNodeList(list));
    auto window = Open();
    ASSERT_EQ(List(*window)->rowCount(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(Label(*window), QStringLiteral("正在更新当前节点速度，可以随时选择..."));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        EXPECT_EQ(Cell(*window, row, 0), QString("N%1").arg(row));
        EXPECT_EQ(Cell(*window, row, 1), QString::fromUtf8(cases[row].filled)) << cases[row].preset;
        EXPECT_EQ(Cell(*window, row, 2), QString::fromUtf8(cases[row].status)) << cases[row].preset;
    }
    ASSERT_TRUE(WaitForAllMeasured(*window));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        EXPECT_EQ(Cell(*window, row, 1), QString::fromUtf8(cases[row].refreshed)) << cases[row].preset;
        // Only the latency column changes on the timer; the status stays as first filled.
        EXPECT_EQ(Cell(*window, row, 2), QString::fromUtf8(cases[row].status)) << "the timer keeps the status";
    }
    // Each address is probed exactly once, six in all.
    EXPECT_EQ(prober_.Asked().size(), std::size(cases));
}

TEST_F(NodeListWindowTest, LastConnectionRowComesFirstWhenTheTableStillHasThatNode) {
    struct Case {
        const char* lastConnection;
        std::vector<QString> names;
        const char* firstStatus;
        const char* chosenFirst;  // the node that choosing row 0 returns
    };
    // A last connection still in the table gets an extra prefixed first row that returns that
    // node; a name not in the table, or none, adds no row.
    const Case cases[] = {
        {"B", {"上次连接线路：B", "A", "B"}, "可连接", "B"},
        {"gone", {"A", "B"}, "可连接", "A"},
        {"", {"A", "B"}, "可连接", "A"},
    };
    for (const Case& c : cases) {
        LoadNodes(u"A-10.77.0.1-1-l-3-x-40:B-10.77.0.2-1-l-3-x-1000");
        prober_.SetResult("10.77.0.1", 40);
        prober_.SetResult("10.77.0.2", 1000);
        auto window = Open(QString::fromUtf8(c.lastConnection));
        EXPECT_EQ(Column(*window, 0), c.names) << c.lastConnection;
        EXPECT_EQ(Cell(*window, 0, 2), QString::fromUtf8(c.firstStatus)) << c.lastConnection;
        List(*window)->selectRow(0);
        QTest::mouseClick(Button(*window, "IDC_BUTTON_SelectGame"), Qt::LeftButton);
        EXPECT_EQ(window->result(), QDialog::Accepted) << c.lastConnection;
        EXPECT_EQ(window->SelectedNodeName(), QString::fromUtf8(c.chosenFirst)) << c.lastConnection;
        // The fixture is shared across rounds, so workers and the refresh cursor are cleared
        // before the next window.
        DrainWorkers();
        RowRefreshState::Instance().Reset();
    }
}

TEST_F(NodeListWindowTest, LastConnectionRowStaysAsItWasThroughTheTimer) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-250:B-10.77.0.2-1-l-3-x-40");
    prober_.SetResult("10.77.0.2", 44);
    auto window = Open("B");
    ASSERT_TRUE(WaitForAllMeasured(*window));
    // The last-connection row keeps its preset 40 while B's own row shows the measured 44.
    EXPECT_EQ(Column(*window, 1), (std::vector<QString>{"40 ms", "250 ms", "44 ms"}));
}

TEST_F(NodeListWindowTest, TimerStepNeverWaitsForTheMeasurementOnTheWindowThread) {
    LoadNodes(u"S-10.77.0.6-1-l-3-x-250");
    std::atomic<bool> asked{false};
    std::atomic<bool> askedOnWindowThread{false};
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // A silent node: the measurement takes as long as the test holds it (2 s at most).
    InstallProber([&, released](const QByteArray&) {
        askedOnWindowThread = IsGuiThread();
        asked = true;
        released.wait_for(2s);
        return 250;
    });
    auto window = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load(); }, 5000));
    EXPECT_FALSE(askedOnWindowThread.load());
    // The window goes on handling events while the node is measured.
    bool handled = false;
    // The single-shot firing proves the GUI thread is free while the measurement is held.
    QTimer::singleShot(0, window.get(), [&] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 1000));
    EXPECT_EQ(Cell(*window, 0, 1), QStringLiteral("防PING")) << "the result is not in yet";
    release->set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Cell(*window, 0, 1) == "250 ms"; }, 5000));
    EXPECT_TRUE(WaitForAllMeasured(*window));
    // Must run before the locals the prober captures by reference leave scope.
    DrainWorkers();  // before the prober's captures go
}

TEST_F(NodeListWindowTest, ChoosingReturnsTheNodeNameAfterARegroup) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-90:B-10.77.0.2-1-l-3-x-40:C-10.77.0.3-1-l-3-x-60");
    prober_.SetResult("10.77.0.1", 90);
    prober_.SetResult("10.77.0.2", 40);
    prober_.SetResult("10.77.0.3", 60);
    auto window = Open();
    // Row 0 is selected before the table is re-sorted, so the choice must come from the row's own
    // node, not from table position 0, which becomes B.
    List(*window)->selectRow(0);
    ASSERT_EQ(Cell(*window, 0, 0), "A");
    // The start-up check ranks the table while the window is open.
    Table().SortAddressTable();
    Table().RegroupNodes();
    ASSERT_EQ(Table().NodeAt(0)->serverName, "B");
    QTest::mouseClick(Button(*window, "IDC_BUTTON_SelectGame"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(window->SelectedNodeName(), "A");
    // No remeasure happened, so the flag stays false.
    EXPECT_FALSE(window->RefreshedFlag());
}

TEST_F(NodeListWindowTest, ChoosingWithoutASelectionWarnsAndStaysOpen) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-40");
    auto window = Open();
    // With no row selected, the click records one warning box and the window stays open with
    // result 0.
    QTest::mouseClick(Button(*window, "IDC_BUTTON_SelectGame"), Qt::LeftButton);
    const std::vector<RecordedBox> boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("请选择加速服务器!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("警告"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
}

TEST_F(NodeListWindowTest, CloseButtonCancelsAndEnterOrEscapeCloseNothing) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-40");
    auto window = Open();
    List(*window)->selectRow(0);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Return, Enter and Escape must not close the window; only the close button rejects it.
        QTest::keyClick(List(*window), key);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    QTest::mouseClick(Button(*window, "IDC_BUTTON1"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(NodeListWindowTest, RemeasuringDisablesTheListSetsTheFlagAndRefillsFastestFirst) {
    // All presets are 0, so the order after the remeasure comes only from the prober: B 30, C 60,
    // A 90.
    LoadNodes(u"A-10.77.0.1-1-l-3-x-0:B-10.77.0.2-1-l-3-x-0:C-10.77.0.3-1-l-3-x-0");
    prober_.SetResult("10.77.0.1", 90);
    prober_.SetResult("10.77.0.2", 30);
    prober_.SetResult("10.77.0.3", 60);
    auto window = Open();
    ASSERT_TRUE(WaitForAllMeasured(*window));
    // Hidden in the template: the skin or the caller shows it.
    Button(*window, "IDC_BUTTON_FLUSH")->click();
    EXPECT_TRUE(window->RefreshedFlag());
    EXPECT_FALSE(List(*window)->isEnabled());
    EXPECT_TRUE(Notice(*window)->isEnabled());
    EXPECT_EQ(Notice(*window)->text(), QStringLiteral("正在进行刷新PING值计算请稍后......"));
    // The list is re-enabled only when the remeasure ends, with the notice text changed and the
    // field disabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List(*window)->isEnabled(); }, 5000));
    EXPECT_EQ(Notice(*window)->text(), QStringLiteral("PING值计算完成"));
    EXPECT_FALSE(Notice(*window)->isEnabled());
    EXPECT_EQ(Column(*window, 0), (std::vector<QString>{"B", "C", "A"}));
    EXPECT_EQ(Column(*window, 1), (std::vector<QString>{"30 ms", "60 ms", "90 ms"}));
    QTest::mouseClick(Button(*window, "IDC_BUTTON1"), Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Rejected);
    // Rejecting does not clear the flag, so the caller still learns the order may have changed.
    EXPECT_TRUE(window->RefreshedFlag()) << "the caller learns that the order may have changed";
}

TEST_F(NodeListWindowTest, WaitingForTheFetchEndsWhenTheCheckEndsOrFails) {
    // A successful and a failed check must both end the wait the same way: bar removed, notice
    // hidden, list filled, no box shown.
    for (const int end : {int(kNetStateMeasured), int(kNetStateFailed)}) {
        LoadNodes(u"A-10.77.0.1-1-l-3-x-40:B-10.77.0.2-1-l-3-x-50");
            SetNetworkState(kNetStateFetching);
        auto window = Open();
        ASSERT_NE(Bar(*window), nullptr);
        // The bar is expected at exactly this geometry.
        EXPECT_EQ(Bar(*window)->geometry(), QRect(71, 99, 301, 31));
        EXPECT_TRUE(Notice(*window)->isVisible());
        EXPECT_EQ(Notice(*window)->text(), QStringLiteral("正在进行IP列表初始化请稍后......"));
        EXPECT_EQ(List(*window)->rowCount(), 0);
        // A value above 1 shows the bar advances on its own while the state stays fetching.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Bar(*window)->value() > 1; }, 2000))
            << "the bar moves while waiting";

        SetNetworkState(end);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Bar(*window) == nullptr; }, 2000)) << end;
        EXPECT_FALSE(Notice(*window)->isVisible());
        EXPECT_FALSE(Notice(*window)->isEnabled());
        EXPECT_EQ(Column(*window, 0), (std::vector<QString>{"A", "B"}));
        EXPECT_EQ(Label(*window), QStringLiteral("正在更新当前节点速度，可以随时选择..."));
        EXPECT_TRUE(boxes_.Boxes().empty());
        EXPECT_TRUE(WaitForAllMeasured(*window)) << end;
        DrainWorkers();
        RowRefreshState::Instance().Reset();
    }
}

TEST_F(NodeListWindowTest, WaitingGivesUpAfter35SecondsWithAMessageAndFillsWhatIsThere) {
    LoadNodes(u"A-10.77.0.1-1-l-3-x-40");
    SetNetworkState(kNetStateFetching);
    // Shared so the test can move the clock after handing a copy of it to the window; time starts
    // at 5000 ms.
    auto now = std::make_shared<std::atomic<long long>>(5000);
    auto window = Open({}, [now] { return std::chrono::milliseconds(now->load()); });
    *now = 5000 + 34999;
    // 200 ms gives the wait timer time to tick while the clock reads 34999 ms elapsed, just under
    // the limit.
    QTest::qWait(200);
    EXPECT_NE(Bar(*window), nullptr) << "still waiting just before 35 s";
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_EQ(List(*window)->rowCount(), 0);

    *now = 5000 + 35000;
    // At exactly 35000 ms the window gives up: the bar goes, one box is recorded and the loaded
    // rows are filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bar(*window) == nullptr; }, 2000));
    const std::vector<RecordedBox> boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("由于网络原因，未能初始化完毕，请关闭重新尝试，谢谢！"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Larkway"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::None);
    EXPECT_EQ(Column(*window, 0), std::vector<QString>{"A"});
    // Giving up leaves the network state as fetching, and the refresh cursor stays at row 0
    // because the timer waits for the check.
    EXPECT_EQ(NetworkState(), kNetStateFetching);
    EXPECT_EQ(RowRefreshState::Instance().RowCursor(), 0) << "the timer waits for the check";
}

}  // namespace
