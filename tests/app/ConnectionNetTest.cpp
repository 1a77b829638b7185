// The connection controller over the in-process tunnel port against a stand-in pppd: the
// kernel here has no PPP, so tests/fixtures/StandInPppd.cpp takes pppd's place at the process
// boundary and brings up a TUN interface ppp0 in the test's own network namespace. The routes,
// the hosts file and everything else are real.

#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <functional>

#include "ManualScheduler.h"
#include "RecordingConnectionView.h"
#include "RunTool.h"
#include "app/ConnectionController.h"
#include "app/LocalTunnel.h"
#include "app/TunnelShutdown.h"
#include "core/NodeTable.h"
#include "fakes/NetSandbox.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/DialUp.h"
#include "tunnel/GameList.h"
#include "tunnel/RasQuillnet.h"
#include "tunnel/TunnelTestSupport.h"
#include "tunnel/UserFile.h"

namespace {

using namespace std::chrono_literals;
using State = ConnectionController::State;

const QString kNode = QStringLiteral("测试节点");
// A limit that only catches a hang: each step takes well under a second here.
constexpr int kHangLimitMs = 20000;

// Each test gets a fresh program directory, a real LocalTunnel and a controller driven by a
// ManualScheduler. Its workers are real threads, so dial work runs on its own, but timers and
// posted callbacks only move when the test pumps or advances the scheduler.
class ConnectionNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        // If this assertion fails, SetUp returns before the controller is built, and TearDown then
        // has nothing to undo.
        ASSERT_TRUE(UseStandInPppd(dir_, QStringLiteral(LARKWAY_STANDIN_PPPD)));

        // The game table is a singleton, so it is reset here and again in TearDown to keep one
        // test's list out of the next.
        GameTable::Instance().Reset();
        WriteScrambledFile(dir_, "glist.dat", "g,Game,x,7,");
        WriteScrambledFile(dir_, "rlist.dat",
                           "7:198.51.100.0,255.255.255.0;203.0.113.0,255.255.255.0#");
        ASSERT_TRUE(LoadGameList(kGameListFailureMain));
        NodeTable::Instance().PublishNodeCount(
            NodeTable::Instance().LoadNodeList(u"测试节点-198.51.100.7-1-a-7-x-20"));

        view_.gameText = "Game";
        view_.gameItems = {"Game"};
        view_.nodeText = kNode;
        record_.userName = "player";
        record_.password = "secret";
        // This is the same 7 that keys the game list and the route list above.
        record_.serviceNumber = 7;
        // The controller is built over the members above. TearDown destroys it first, before
        // hanging up the tunnel.
        controller_ = std::make_unique<ConnectionController>(view_, tunnel_, scheduler_, record_);
        controller_->SetMode(SelectionMode::NodeTable);
    }
    // The order matters: take the link's pid while its pid file still exists, destroy the
    // controller, join the workers so no dial is still running, then hang up. Only after that can
    // the process, ppp0 and peers be checked as gone.
    void TearDown() override {
        if (!controller_) return;
        const std::optional<int> pid = LinkPid();
        controller_.reset();
        scheduler_->JoinWorkers();
        tunnel_.HangUp();
        if (pid) {
            EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000));
        }
        QFile::remove(PidFile());
        EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, 5000));
        // No dial may leave a file in peers behind once its link has ended.
        EXPECT_TRUE(QDir(dir_.FilePath("peers")).isEmpty());
        GameTable::Instance().Reset();
    }

    static void Mode(const char* mode) { qputenv("LARKWAY_STANDIN_PPPD_MODE", mode); }
    QString PidFile() const { return dir_.FilePath("run/ppp-Larkway.pid"); }
    std::optional<int> LinkPid() const { return os::LivePidFromFile(PidFile()); }
    // Returns false after kHangLimitMs. Pumping is needed because posted results only run while
    // the scheduler is pumped.
    bool SettleIn(State state) {
        return scheduler_->PumpUntil([&] { return controller_->CurrentState() == state; },
                                     kHangLimitMs);
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    RecordingConnectionView view_;
    LocalTunnel tunnel_;
    std::shared_ptr<ManualScheduler> scheduler_ =
        std::make_shared<ManualScheduler>(ManualScheduler::Workers::Threads);
    LoginRecord record_;
    std::unique_ptr<ConnectionController> controller_;
};

}  // namespace

TEST_F(ConnectionNetTest, LinkUpRoutesTheGameThroughTheTunnel) {
    EXPECT_EQ(RouteDevice("198.51.100.5"), QString());  // no route at all before
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    EXPECT_TRUE(boxes_.Texts().empty());
    // Once connected, the status line shows just the node name.
    EXPECT_EQ(view_.Status(), kNode);
    EXPECT_EQ(view_.button, LinkButton::Disconnect);
    EXPECT_EQ(RouteDevice("198.51.100.5"), "ppp0");
    EXPECT_EQ(RouteDevice("203.0.113.77"), "ppp0");
    // A successful connect saves the node to the user file; a failed one saves nothing.
    const std::optional<UserFileContent> saved = ReadUserFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lastNodeAddress, "198.51.100.7");
    EXPECT_EQ(saved->lastNodeName, kNode);

    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);
    // The status and button change at once, before pppd has ended, so the process and the
    // interface are waited for separately.
    controller_->DisconnectButton();
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000));
    EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, 5000));
}

TEST_F(ConnectionNetTest, ARouteTheKernelRefusesIsToldOnTheStatusLine) {
    // Another interface already has one of the game's networks.
    ASSERT_EQ(RunTool("ip", {"tuntap", "add", "mode", "tun", "name", "tun9"}), 0);
    ASSERT_EQ(RunTool("ip", {"addr", "add", "10.9.0.2/24", "dev", "tun9"}), 0);
    ASSERT_EQ(RunTool("ip", {"link", "set", "tun9", "up"}), 0);
    ASSERT_EQ(RunTool("ip", {"route", "add", "203.0.113.0/24", "dev", "tun9"}), 0);
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    EXPECT_EQ(view_.Status(), kTextRoutesMissing.arg(kNode).arg(1));
    EXPECT_EQ(RouteDevice("198.51.100.5"), "ppp0");
    EXPECT_EQ(RouteDevice("203.0.113.77"), "tun9");
    // Deleting tun9 also drops its route, so the next test starts without it.
    RunTool("ip", {"link", "del", "tun9"});
}

TEST_F(ConnectionNetTest, ALinkWithoutATunnelAddressIsToldOnTheStatusLine) {
    qputenv("LARKWAY_STANDIN_PPPD_ADDRESS", "10.66.0.10");
    controller_->ConnectCommand();
    const bool connected = SettleIn(State::Connected);
    // The variable is unset before the assertion, so a failure cannot carry it into later tests.
    qunsetenv("LARKWAY_STANDIN_PPPD_ADDRESS");
    ASSERT_TRUE(connected);
    EXPECT_EQ(view_.Status(), kTextNoTunnelAddress.arg(kNode));
    EXPECT_EQ(RouteDevice("198.51.100.5"), QString());
}

TEST_F(ConnectionNetTest, DisconnectThenConnectAtOnceDialsAgain) {
    // The pppd just hung up may still be tearing its link down when the next dial starts.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        controller_->ConnectCommand();
        ASSERT_TRUE(SettleIn(State::Connected));
        controller_->DisconnectButton();
    }
    EXPECT_TRUE(boxes_.Texts().empty());
}

// In auth-fail mode, onStatus copies the shown boxes at the moment the failure text appears. This
// proves the link's message came before the failure status, not after.
TEST_F(ConnectionNetTest, LinkNotUpShowsTheLinksMessageThenTheFailure) {
    Mode("auth-fail");
    std::vector<QString> boxesAtFailure;
    view_.onStatus = [&](const QString& text) {
        if (text == kTextConnectFailed) boxesAtFailure = boxes_.Texts();
    };
    controller_->ConnectCommand();
    ASSERT_TRUE(
        scheduler_->PumpUntil([&] { return view_.Status() == kTextConnectFailed; }, kHangLimitMs));
    EXPECT_EQ(boxesAtFailure, std::vector<QString>{kDialAuthenticationMessage});
    EXPECT_EQ(controller_->CurrentState(), State::Ready);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_FALSE(ReadUserFile());
}

// SIGKILL gives the process no chance to clean up. The controller must notice the drop by itself,
// redial once, and restore both routes.
TEST_F(ConnectionNetTest, ADroppedLinkIsNoticedAndRedialledWithItsRoutes) {
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    const std::optional<int> first = LinkPid();
    ASSERT_TRUE(first);

    // The link's process dies without a word.
    const auto killedAt = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    ASSERT_TRUE(scheduler_->PumpUntil(
        [&] { return view_.statuses.contains(kTextRedialing.arg(1)); }, kHangLimitMs));
    const auto noticedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - killedAt)
                               .count();
    // The delay is only printed; just the hang limit bounds it.
    std::printf("dropped link noticed after %lld ms\n", static_cast<long long>(noticedMs));

    ASSERT_TRUE(SettleIn(State::Connected));
    const std::optional<int> second = LinkPid();
    ASSERT_TRUE(second);
    // A different pid shows a new pppd was started, not the old one surviving.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(view_.Status(), kNode);
    EXPECT_EQ(RouteDevice("198.51.100.5"), "ppp0");
    EXPECT_EQ(RouteDevice("203.0.113.77"), "ppp0");
    EXPECT_TRUE(boxes_.Texts().empty());
}

// Flushing the address leaves pppd running. The controller must still treat the link as dropped,
// hang up that pppd and redial.
TEST_F(ConnectionNetTest, ATunnelAddressThatGoesAwayIsADroppedLink) {
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    const std::optional<int> first = LinkPid();
    ASSERT_TRUE(first);
    // pppd still runs, but the link's address is gone: nothing goes through it any more.
    ASSERT_EQ(RunTool("ip", {"addr", "flush", "dev", "ppp0"}), 0);
    ASSERT_TRUE(scheduler_->PumpUntil(
        [&] { return view_.statuses.contains(kTextRedialing.arg(1)); }, kHangLimitMs));
    ASSERT_TRUE(SettleIn(State::Connected));
    EXPECT_TRUE(os::WaitForProcessEnd(*first, 5000));  // the old pppd was hung up
    EXPECT_EQ(RouteDevice("198.51.100.5"), "ppp0");
}

TEST_F(ConnectionNetTest, FailedRedialsLeaveTheDisconnectedState) {
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    // Time here is the scheduler's, so the 5 s pass at once and the elapsed clock reads 00:00:05.
    scheduler_->Advance(5s);
    EXPECT_EQ(view_.Elapsed(), "00:00:05");
    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);

    // In no-kernel mode every later dial fails. There are two failures, one before the 60-second
    // pause and one after it, and each shows the same box.
    Mode("no-kernel");
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    ASSERT_TRUE(SettleIn(State::RedialPause));
    EXPECT_EQ(view_.Status(), kTextRedialPause.arg(60));
    scheduler_->Advance(60s);
    ASSERT_TRUE(SettleIn(State::Ready));
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>(2, kDialOtherFailureMessage));
    // The elapsed clock stops when the link drops and stays stopped through the pause and
    // afterwards.
    EXPECT_EQ(view_.Elapsed(), "00:00:05");
    scheduler_->Advance(5s);
    EXPECT_EQ(view_.Elapsed(), "00:00:05");
    EXPECT_FALSE(InterfaceExists("ppp0"));
}

TEST_F(ConnectionNetTest, TheWayOutHangsUpAndRestoresHosts) {
    dir_.WriteFile("hosts", "127.0.0.1 changed\n");
    // hostslkbk holds the hosts content that the way out restores. The backup file is deleted
    // afterwards.
    dir_.WriteFile("hostslkbk", "127.0.0.1 localhost\n");
    // This registers tunnel_ as the port ShutdownTunnel acts on; it is cleared right after the
    // shutdown.
    InstallTunnelPort(&tunnel_);
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Connected));
    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);

    ShutdownTunnel();
    InstallTunnelPort(nullptr);
    EXPECT_FALSE(os::IsProcessAlive(*pid));
    EXPECT_FALSE(tunnel_.IsLinkUp());
    EXPECT_EQ(dir_.ReadFile("hosts"), "127.0.0.1 localhost\n");
    EXPECT_FALSE(QFile::exists(dir_.FilePath("hostslkbk")));
    EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, 5000));
    EXPECT_EQ(RouteDevice("198.51.100.5"), QString());
    // Nothing dials after the way out.
    controller_->DisconnectCommand();
    controller_->ConnectCommand();
    ASSERT_TRUE(SettleIn(State::Ready));
    EXPECT_FALSE(LinkPid());
}

TEST_F(ConnectionNetTest, LeavingDuringADialEndsTheStartingPppd) {
    // Long enough that a dial running to its time limit cannot pass for an abandoned one.
    SetTunnelSetting("DialTimeLimit", "60");
    const QString report = dir_.FilePath("pppd-report");
    // The stand-in's process number once it hangs in its dial.
    const auto hanging = [&]() -> int {
        for (const QByteArray& line : dir_.ReadFile("pppd-report").split('\n'))
            if (line.startsWith("hanging=")) return line.mid(8).toInt();
        return 0;
    };
    const struct {
        const char* name;
        std::function<void()> leave;
        bool dialsAfter;  // the way out refuses later dials
    } cases[] = {
        {"disconnect", [&] { controller_->DisconnectCommand(); }, true},
        {"the way out", [&] { ShutdownTunnel(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's report is removed so that hanging() waits for this case's pppd.
        QFile::remove(report);
        Mode("hang");
        InstallTunnelPort(&tunnel_);
        controller_->ConnectCommand();
        // The dial runs on a worker thread, so waiting for the report needs no pumping.
        ASSERT_TRUE(WaitUntil([&] { return hanging() > 0; }, kHangLimitMs));
        const int pid = hanging();
        const auto leftAt = std::chrono::steady_clock::now();
        c.leave();
        controller_->ConnectCommand();  // while the sequence still runs: ignored
        InstallTunnelPort(nullptr);
        const bool ended = os::WaitForProcessEnd(pid, kHangLimitMs);
        EXPECT_TRUE(ended) << "the dial ran on after it was given up";
        if (!ended) {
            ::kill(pid, SIGKILL);  // let the dial end
            scheduler_->JoinWorkers();
            scheduler_->RunPosted();
            continue;
        }
        std::printf("%s: the starting pppd ended after %lld ms\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - leftAt)
                                               .count()));
        // Draining the workers and running what they posted lets the dial sequence finish before
        // the leftovers are checked.
        scheduler_->JoinWorkers();
        scheduler_->RunPosted();
        // Exactly one hanging line means the connect issued while leaving started no second pppd.
        EXPECT_EQ(dir_.ReadFile("pppd-report").count("hanging="), 1);
        EXPECT_TRUE(QDir(dir_.FilePath("peers")).isEmpty());
        EXPECT_FALSE(LinkPid());
        EXPECT_TRUE(boxes_.Texts().empty());
        // Once the sequence has ended a dial goes through again.
        Mode("up");
        controller_->ConnectCommand();
        // After a disconnect, a dial connects again; after the way out, the controller stays Ready
        // with no link.
        if (c.dialsAfter) {
            ASSERT_TRUE(SettleIn(State::Connected));
            EXPECT_EQ(RouteDevice("198.51.100.5"), "ppp0");
            controller_->DisconnectCommand();
        } else {
            ASSERT_TRUE(SettleIn(State::Ready));
            EXPECT_FALSE(LinkPid());
        }
    }
}
