// The start-up network check against the local service (devservice) and ICMP echo test hosts
// behind a TUN device in the test's own network namespace, so every latency is measured.

#include "app/NetworkCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "latency/LatencySurvey.h"
#include "latency/NetTestHosts.h"
#include "service/DevServiceProcess.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers after 5 ms; its only node in the served list is of the type that never answers.
const QString kHostNoReplyType = QStringLiteral("10.77.0.10");

// The served list: two nodes share 10.77.0.8, the silent host has one, and the node of type 2
// is the first (and only) node on its address.
const QByteArray kServedNodeList =
    "电信一区-10.77.0.8-1-dx-1,2,3-x-0:电信二区-10.77.0.5-1-dx-1,19-x-0:"
    "网通一区-10.77.0.6-1-wt-1,2-x-0:网通二区-10.77.0.8-1-wt-2,19-x-0:"
    "移动专线-10.77.0.10-2-yd-19-x-0:教育网-10.77.0.9-1-jy-3-x-0";
const std::set<QString> kServedNames{"电信一区", "电信二区", "网通一区",
                                     "网通二区", "移动专线", "教育网"};

// A cache as an earlier check left it: other names, stale latencies, and the no-reply node
// at 250 as a fetch writes it.
constexpr char16_t kCachedNodeList[] =
    u"甲-10.77.0.8-1-a-1-x-3:乙-10.77.0.6-1-b-1-x-7:丙-10.77.0.5-1-c-1-x-90:"
    u"丁-10.77.0.10-2-d-19-x-0";
const std::set<QString> kCachedNames{"甲", "乙", "丙", "丁"};

const QByteArray kStamp = "20240601b";

const QString kFirstRunText = QString::fromUtf8("正在进行第一次运行网络检测...");
const QString kUpdateText = QString::fromUtf8("正在进行更新网络信息...");
const QString kCannotReachServer = QString::fromUtf8("无法访问服务器。\n请再次运行该程序。");
const QString kCacheLoadError = QString::fromUtf8("程序文件加载错误请重新下载程序！\n");
const QString kServerCommError = QString::fromUtf8("错误发生在与服务器通信，请检查网络信息！\n");

constexpr std::chrono::seconds kCheckTimeout{60};

NodeTable& Table() {
    return NodeTable::Instance();
}

// The login window as the check sees it: records every call with the network state of the
// moment. Called from the workers' threads.
class RecordingView : public NetCheckView {
public:
    enum Kind { Status, Create, Position, Destroy, Done };
    struct Event {
        Kind kind;
        QString text;
        int position;
        int state;
    };

    void SetStatusText(const QString& text) override { Add({Status, text, 0, NetworkState()}); }
    void CreateProgressBar() override { Add({Create, {}, 0, NetworkState()}); }
    void SetProgressPos(int position) override { Add({Position, {}, position, NetworkState()}); }
    void DestroyProgressBar() override { Add({Destroy, {}, 0, NetworkState()}); }
    void NetCheckDone() override { Add({Done, {}, 0, NetworkState()}); }

    std::vector<Event> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> Of(std::initializer_list<Kind> kinds) const {
        std::vector<Event> chosen;
        for (const Event& event : Events())
            if (std::find(kinds.begin(), kinds.end(), event.kind) != kinds.end())
                chosen.push_back(event);
        return chosen;
    }
    std::vector<QString> StatusTexts() const {
        std::vector<QString> texts;
        for (const Event& event : Of({Status})) texts.push_back(event.text);
        return texts;
    }

private:
    void Add(Event event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// The bar was created, stepped up from 0 through 50 and 90, and destroyed.
void ExpectProgressBarRan(const RecordingView& view) {
    const std::vector<RecordingView::Event> bar =
        view.Of({RecordingView::Create, RecordingView::Position, RecordingView::Destroy});
    ASSERT_GE(bar.size(), 4u);
    EXPECT_EQ(bar.front().kind, RecordingView::Create);
    EXPECT_EQ(bar.back().kind, RecordingView::Destroy);
    std::vector<int> positions;
    for (const auto& event : view.Of({RecordingView::Position}))
        positions.push_back(event.position);
    ASSERT_EQ(positions.size(), bar.size() - 2);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), 100);
    EXPECT_TRUE(std::count(positions.begin(), positions.end(), 50));
    EXPECT_TRUE(std::count(positions.begin(), positions.end(), 90));
}

// The check failed while the bar ran: it was created, jumped to 50 and 90 and destroyed (it
// may not have stepped at all before the failure).
void ExpectProgressBarEnded(const RecordingView& view) {
    const std::vector<RecordingView::Event> bar =
        view.Of({RecordingView::Create, RecordingView::Position, RecordingView::Destroy});
    ASSERT_GE(bar.size(), 4u);
    EXPECT_EQ(bar.front().kind, RecordingView::Create);
    EXPECT_EQ(bar.back().kind, RecordingView::Destroy);
    std::vector<int> positions;
    for (const auto& event : view.Of({RecordingView::Position})) positions.push_back(event.position);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[positions.size() - 2], 50);
    EXPECT_EQ(positions.back(), 90);
}

// Records the network state at every measurement; the measurement itself is PingHost's.
class StateAtEveryProbe {
public:
    StateAtEveryProbe() {
        InstallProber([this](const QByteArray& host) {
            {
                std::lock_guard lock(mutex_);
                states_.push_back(NetworkState());
            }
            return PingHost(host);
        });
    }
    ~StateAtEveryProbe() { InstallProber({}); }
    std::vector<int> States() const {
        std::lock_guard lock(mutex_);
        return states_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> states_;
};

std::set<QString> NamesOf(const std::vector<Node>& nodes) {
    std::set<QString> names;
    for (const Node& node : nodes) names.insert(node.serverName);
    return names;
}

// Nodes ordered by address, fastest address first, each address's nodes together and with
// its latency.
void ExpectGroupedBySortedAddress(const std::vector<Node>& nodes) {
    std::vector<QString> addressOrder;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(nodes[i - 1].latency, nodes[i].latency) << "node " << i;
        }
        if (addressOrder.empty() || addressOrder.back() != nodes[i].serverAddress)
            addressOrder.push_back(nodes[i].serverAddress);
    }
    const std::set<QString> distinct(addressOrder.begin(), addressOrder.end());
    EXPECT_EQ(distinct.size(), addressOrder.size()) << "an address's nodes are not together";
}

std::map<QString, int> LatencyByAddress(const std::vector<Node>& nodes) {
    std::map<QString, int> latencies;
    for (const Node& node : nodes) latencies.emplace(node.serverAddress, node.latency);
    return latencies;
}

QString Ipver() {
    return ReadSetting(u"Information", u"ipver", u"", 64);
}

class NetworkCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        SetNetworkState(kNetStateIdle);
        TunEchoHostProcess::Options options;
        options.hosts = {kHost20ms + "=20ms", kHostSilent + "=silent", kHost80ms + "=80ms",
                         kHost50ms + "=50ms", kHostNoReplyType + "=5ms"};
        QString error;
        ASSERT_TRUE(hosts_.Start(options, &error)) << error.toStdString();
    }

    void TearDown() override {
        EXPECT_TRUE(WaitForWorkers(kCheckTimeout));
        SetNetworkState(kNetStateIdle);
    }

    // A devservice serving the test list and the stamp, and setting.ini pointing at it.
    std::unique_ptr<DevServiceProcess> StartService(const QStringList& arguments = {}) {
        auto service = std::make_unique<DevServiceProcess>(arguments);
        service->WriteDataFile("nodes.txt", kServedNodeList);
        service->WriteDataFile("stamp.txt", kStamp);
        service->UseForService();
        return service;
    }

    void WriteCache() {
        Table().PublishNodeCount(Table().LoadNodeList(kCachedNodeList));
        ASSERT_TRUE(Table().WriteNodeCache(false));
        Table().Reset();
    }

    // Runs the check to its end.
    void RunCheck() {
        StartNetworkCheck(view_);
        ASSERT_TRUE(WaitForWorkers(kCheckTimeout)) << "the check did not end";
    }

    TempProgramDir dir_;
    TunEchoHostProcess hosts_;
    RecordingMessageBox boxes_;
    StateAtEveryProbe probes_;
    std::shared_ptr<RecordingView> view_ = std::make_shared<RecordingView>();
};

TEST_F(NetworkCheckTest, FirstRunFetchesMeasuresAndCachesTheList) {
    const auto service = StartService();
    RunCheck();

    EXPECT_THAT(boxes_.Texts(), IsEmpty());
    EXPECT_THAT(view_->StatusTexts(), ElementsAre(kFirstRunText));
    EXPECT_EQ(view_->Of({RecordingView::Status}).front().state, kNetStateIdle);
    ExpectProgressBarRan(*view_);
    // Once from the address ping worker, before the state leaves 1, once from the progress bar.
    const auto done = view_->Of({RecordingView::Done});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done.front().state, kNetStateFetching);
    EXPECT_THAT(probes_.States(), Each(kNetStateFetching));
    EXPECT_EQ(NetworkState(), kNetStateMeasured);

    const std::vector<Node> measured = Table().Nodes();
    EXPECT_EQ(Table().NodeCount(), 6);
    EXPECT_EQ(NamesOf(measured), kServedNames);
    ExpectGroupedBySortedAddress(measured);

    // seti.dat holds the same table, as the next start reads it.
    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    const std::vector<Node> cached = Table().Nodes();
    EXPECT_EQ(cached, measured);
    std::map<QString, int> latency = LatencyByAddress(cached);
    EXPECT_THAT(latency[kHost20ms], AnsweredAfter(20));
    EXPECT_THAT(latency[kHost50ms], AnsweredAfter(50));
    EXPECT_THAT(latency[kHost80ms], AnsweredAfter(80));
    EXPECT_EQ(latency[kHostSilent], kLatencyNoReply);
    // The nodes on one address keep the order of the list.
    std::vector<QString> on80ms;
    for (const Node& node : cached)
        if (node.serverAddress == kHost80ms) on80ms.push_back(node.serverName);
    EXPECT_THAT(on80ms, ElementsAre("电信一区", "网通二区"));

    // Its first node is of type 2, so the address starts at 250 and is not measured.
    EXPECT_EQ(latency[kHostNoReplyType], kLatencyNoReply);
    EXPECT_EQ(hosts_.RequestCount(kHostNoReplyType), 0);
    EXPECT_EQ(hosts_.RequestCount(kHost20ms), 1);
}

TEST_F(NetworkCheckTest, UnchangedStampReadsTheCacheAndMeasuresEveryAddressAgain) {
    WriteCache();
    const QByteArray cacheBytes = dir_.ReadFile("seti.dat");
    WriteSetting(u"Information", u"ipver", QString::fromLatin1(kStamp));
    // Serves another list: had it been fetched, its names would be in the table.
    const auto service = StartService();
    RunCheck();

    EXPECT_THAT(boxes_.Texts(), IsEmpty());
    EXPECT_THAT(view_->Events(), IsEmpty()) << "no status text, no progress bar, no done";
    EXPECT_THAT(probes_.States(), ElementsAre(kNetStateCacheLoaded, kNetStateCacheLoaded,
                                              kNetStateCacheLoaded, kNetStateCacheLoaded));
    EXPECT_EQ(NetworkState(), kNetStateMeasured);
    EXPECT_EQ(dir_.ReadFile("seti.dat"), cacheBytes);

    const std::vector<Node> nodes = Table().Nodes();
    EXPECT_EQ(Table().NodeCount(), 4);
    EXPECT_EQ(NamesOf(nodes), kCachedNames);
    ExpectGroupedBySortedAddress(nodes);
    std::map<QString, int> latency = LatencyByAddress(nodes);
    EXPECT_THAT(latency[kHost20ms], AnsweredAfter(20));
    EXPECT_THAT(latency[kHost80ms], AnsweredAfter(80));
    EXPECT_EQ(latency[kHostSilent], kLatencyNoReply);
    // Cached at 250 from its type, measured all the same.
    EXPECT_THAT(latency[kHostNoReplyType], AnsweredAfter(5));
    for (const QString& host : {kHost20ms, kHost80ms, kHostSilent, kHostNoReplyType})
        EXPECT_GE(hosts_.RequestCount(host), 1) << host.toStdString();
}

// The stamp is the service's text: a line break in it must not reach setting.ini, where it
// would start keys or sections of its own (here the dial-up program's path).
TEST_F(NetworkCheckTest, StampWithALineBreakIsNotStored) {
    WriteCache();
    WriteSetting(u"Information", u"ipver", u"20240501");
    const auto service = StartService();
    service->WriteDataFile("stamp.txt", "20240601b\n[Tunnel]\nPppdPath=/tmp/not-pppd");
    RunCheck();

    EXPECT_THAT(view_->StatusTexts(), ElementsAre(kUpdateText));
    EXPECT_EQ(NetworkState(), kNetStateMeasured);
    EXPECT_EQ(Ipver(), QStringLiteral("20240501"));
    EXPECT_EQ(ReadConfig(u"Tunnel", u"PppdPath", u"unset"), QStringLiteral("unset"));
}

// A fetched list whose cache cannot be created is measured but not published.
TEST_F(NetworkCheckTest, ListThatCannotBeCachedLeavesTheNodeCountAtZero) {
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("seti.dat"));
    WriteSetting(u"Information", u"ipver", u"20240501");
    const auto service = StartService();
    RunCheck();

    EXPECT_THAT(boxes_.Texts(), IsEmpty());
    EXPECT_EQ(NetworkState(), kNetStateMeasured);
    EXPECT_EQ(Table().NodeCount(), 0);
    EXPECT_EQ(Table().AddressCount(), 5);
}

struct ChangedStampCase {
    const char* name;
    QStringList serviceArguments;
    bool fetchFails;
};
void PrintTo(const ChangedStampCase& tested, std::ostream* out) {
    *out << tested.name;
}

class NetworkCheckChangedStampTest : public NetworkCheckTest,
                                     public ::testing::WithParamInterface<ChangedStampCase> {};

TEST_P(NetworkCheckChangedStampTest, ShowsTheUpdateTextAndStoresTheNewStampOnceItsListIsCached) {
    WriteCache();
    const QByteArray cacheBytes = dir_.ReadFile("seti.dat");
    WriteSetting(u"Information", u"ipver", u"20240501");
    const auto service = StartService(GetParam().serviceArguments);
    RunCheck();

    EXPECT_THAT(view_->StatusTexts(), ElementsAre(kUpdateText));
    EXPECT_EQ(view_->Of({RecordingView::Status}).front().state, kNetStateUpdateDue);
    if (GetParam().fetchFails)
        ExpectProgressBarEnded(*view_);
    else
        ExpectProgressBarRan(*view_);

    if (GetParam().fetchFails) {
        // The cache still holds the old list: its stamp stays, and the next start fetches.
        EXPECT_EQ(Ipver(), QStringLiteral("20240501"));
        EXPECT_THAT(boxes_.Texts(), ElementsAre(kServerCommError));
        EXPECT_EQ(NetworkState(), kNetStateFailed);
        EXPECT_EQ(dir_.ReadFile("seti.dat"), cacheBytes);
    } else {
        EXPECT_EQ(Ipver(), QString::fromLatin1(kStamp));
        EXPECT_THAT(boxes_.Texts(), IsEmpty());
        EXPECT_EQ(NetworkState(), kNetStateMeasured);
        Table().Reset();
        ASSERT_TRUE(Table().ReadNodeCache());
        EXPECT_EQ(NamesOf(Table().Nodes()), kServedNames);
    }
}

INSTANTIATE_TEST_SUITE_P(Check, NetworkCheckChangedStampTest,
                         ::testing::Values(ChangedStampCase{"ListFetched", {}, false},
                                           ChangedStampCase{"ListUnreadable",
                                                            {"--fault", "empty", "--fault-page",
                                                             "srv_list2.asp"},
                                                            true},
                                           // Read, but no node in it.
                                           ChangedStampCase{"ErrorPageInPlaceOfTheList",
                                                            {"--fault", "error500", "--fault-page",
                                                             "srv_list2.asp"},
                                                            true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

enum class Cache { None, Valid, Directory };

struct FailureCase {
    const char* name;
    QStringList serviceArguments;
    QString webHostSuffix;  // "/fault/NAME": every page of the service misbehaves
    Cache cache;
    QString message;
    int stateAfter;
};
void PrintTo(const FailureCase& tested, std::ostream* out) {
    *out << tested.name;
}

class NetworkCheckFailureTest : public NetworkCheckTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NetworkCheckFailureTest, ShowsItsMessageAndLeavesTheTableEmpty) {
    const FailureCase& failure = GetParam();
    if (failure.cache == Cache::Valid) WriteCache();
    if (failure.cache == Cache::Directory) {
        ASSERT_TRUE(QDir(dir_.Path()).mkdir("seti.dat"));
    }
    const auto service = StartService(failure.serviceArguments);
    WriteSetting(u"Information", u"ipver", QString::fromLatin1(kStamp));
    if (!failure.webHostSuffix.isEmpty())
        WriteSetting(u"Service", u"WebHost", service->HostAndPort() + failure.webHostSuffix);
    RunCheck();

    const std::vector<RecordedBox> boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, failure.message);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Larkway"));
    EXPECT_EQ(boxes[0].icon, MsgIcon::None);
    EXPECT_EQ(boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(NetworkState(), failure.stateAfter);
    EXPECT_EQ(Table().NodeCount(), 0);
    EXPECT_EQ(Table().AddressCount(), 0);
    EXPECT_THAT(probes_.States(), IsEmpty());

    if (failure.stateAfter == kNetStateFailed) {
        // The list fetch failed: the bar stops at once and reports the check done.
        EXPECT_THAT(view_->StatusTexts(), ElementsAre(kFirstRunText));
        ExpectProgressBarEnded(*view_);
        EXPECT_EQ(view_->Of({RecordingView::Done}).size(), 1u);
        EXPECT_FALSE(QFile::exists(dir_.FilePath("seti.dat")));
    } else {
        EXPECT_THAT(view_->Events(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Check, NetworkCheckFailureTest,
    ::testing::Values(
        FailureCase{"StampUnreachable",
                    {"--fault", "refuse"},
                    {},
                    Cache::Valid,
                    kCannotReachServer,
                    kNetStateIdle},
        FailureCase{"CacheUnreadable", {}, {}, Cache::Directory, kCacheLoadError, kNetStateIdle},
        FailureCase{"ListUnreachable",
                    {"--fault", "refuse"},
                    {},
                    Cache::None,
                    kCannotReachServer,
                    kNetStateFailed},
        FailureCase{"ListUnreadable",
                    {},
                    "/fault/empty",
                    Cache::None,
                    kServerCommError,
                    kNetStateFailed}),
    [](const auto& tested) { return std::string(tested.param.name); });

// What the measuring gives: `answered` for the 20 ms host, `others` for every other address.
struct MeasuringCase {
    const char* name;
    bool cached;  // the cache path (every address measured) or a first run (type-2 preset)
    int answered;
    int others;
    bool told;
};
void PrintTo(const MeasuringCase& tested, std::ostream* out) {
    *out << tested.name;
}

class NetworkCheckMeasuringTest : public NetworkCheckTest,
                                  public ::testing::WithParamInterface<MeasuringCase> {};

// When no echo could be sent at all, the player learns why every row reads 501 ms; a single
// answer, or silence alone, shows that measuring works and says nothing.
TEST_P(NetworkCheckMeasuringTest, TellsThePlayerOnlyWhenNoEchoCouldBeSent) {
    const MeasuringCase& measuring = GetParam();
    InstallProber([&measuring](const QByteArray& host) {
        return host == kHost20ms.toLatin1() ? measuring.answered : measuring.others;
    });
    if (measuring.cached) {
        WriteCache();
        WriteSetting(u"Information", u"ipver", QString::fromLatin1(kStamp));
    }
    const auto service = StartService();
    RunCheck();

    EXPECT_EQ(NetworkState(), kNetStateMeasured);
    const std::vector<QString> told = boxes_.Texts();
    if (measuring.told) {
        EXPECT_THAT(told, ElementsAre(QString::fromUtf8(
                              "无法测量线路延迟：本机无法发送 ICMP 回显（ping）。\n"
                              "请检查网络连接；网络正常时，请重新安装 Larkway 以恢复测速所需的权限。")));
    } else {
        EXPECT_THAT(told, IsEmpty());
    }
    // The rows keep what was measured, as before.
    EXPECT_EQ(LatencyByAddress(Table().Nodes())[kHost20ms], measuring.answered);
}

INSTANTIATE_TEST_SUITE_P(
    Check, NetworkCheckMeasuringTest,
    ::testing::Values(
        MeasuringCase{"FirstRunNoEchoSent", false, kPingSocketError, kPingSocketError, true},
        MeasuringCase{"CachedNoEchoSent", true, kPingSocketError, kPingSocketError, true},
        MeasuringCase{"OneAnswerAmongSocketErrors", true, 20, kPingSocketError, false},
        MeasuringCase{"OnlySilence", true, kPingNoReply, kPingNoReply, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
