// The connection controller behind a recording window, a scripted tunnel port and a scheduler
// the test drives: the connect command's checks, the link result, the routes that did not go
// in, the elapsed time, the progress bar's pacing, the redials of a dropped link and the way
// out. The same sequences against a real link (stand-in pppd) are ConnectionNetTest's.

#include "app/ConnectionController.h"

#include <gtest/gtest.h>

#include "ManualScheduler.h"
#include "RecordingConnectionView.h"
#include "ScriptedTunnel.h"
#include "app/ElapsedTime.h"
#include "core/NodeTable.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "latency/LatencyWords.h"
#include "tunnel/GameList.h"
#include "tunnel/TunnelTestSupport.h"
#include "tunnel/UserFile.h"

namespace {

using namespace std::chrono_literals;
using State = ConnectionController::State;

// The name of the first node in SetUp's table, whose last field is 248; the case names show a 248
// node dials without a question.
const QString kFastNode = QStringLiteral("电信快线");

// The result of parsing the colon-separated list is handed to PublishNodeCount.
void LoadNodes(QStringView list) {
    NodeTable::Instance().PublishNodeCount(NodeTable::Instance().LoadNodeList(list));
}

// Each test gets a fresh temporary program directory, recording view, scripted tunnel and manual
// scheduler. Controller() builds the controller on first use, so a test can first replace
// scheduler_ or set view fields.
class ConnectionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameTable::Instance().Reset();
        // A scrambled game list is written to the temporary directory and loaded before each test;
        // the tests expect route key "7" for the game "Game".
        WriteScrambledFile(dir_, "glist.dat", "g,Game,x,7,h,No routes,y,99,");
        ASSERT_TRUE(LoadGameList(kGameListFailureMain));
        // Three nodes whose last fields, 248, 249 and 250, decide the connect command's branch in
        // the case table below.
        LoadNodes(
            u"电信快线-198.51.100.7-1-a-7-x-248:慢线甲-198.51.100.8-1-b-7-x-249:"
            u"慢线乙-198.51.100.9-1-c-7-x-250");
        view_.gameText = "Game";
        // These items come back as the saved recent games after a link goes up.
        view_.gameItems = {"Game", "Other game"};
        view_.nodeText = kFastNode;
        record_.userName = "player";
        record_.password = "secret";
        record_.serviceNumber = 7;
    }
    void TearDown() override {
        controller_.reset();
        GameTable::Instance().Reset();
    }

    // Because it is built lazily, a test that swaps scheduler_ before the first call (as the
    // progress-bar test does) gets a controller on the new scheduler.
    ConnectionController& Controller() {
        if (!controller_) {
            controller_ =
                std::make_unique<ConnectionController>(view_, tunnel_, scheduler_, record_);
            controller_->SetMode(SelectionMode::NodeTable);
        }
        return *controller_;
    }
    // Connect and let the link result arrive.
    void ConnectAndSettle() {
        Controller().ConnectCommand();
        // RunPosted delivers what the dial's worker posted back, so the link result has been
        // handled when this returns.
        scheduler_->RunPosted();
    }

    TempProgramDir dir_;
    // Tests queue answers on it for the controller's questions and read its Texts() for the boxes
    // shown.
    RecordingMessageBox boxes_;
    RecordingConnectionView view_;
    ScriptedTunnel tunnel_;
    std::shared_ptr<ManualScheduler> scheduler_ = std::make_shared<ManualScheduler>();
    LoginRecord record_;
    // Declared last, so it is destroyed before the view, tunnel and scheduler it was built with.
    std::unique_ptr<ConnectionController> controller_;
};

}  // namespace

TEST_F(ConnectionControllerTest, TheConnectCommandChecksInItsOrder) {
    // alreadyOnline and expired are copied into the login record for each case.
    const struct {
        const char* name;
        int alreadyOnline, expired;
        QString nodeText;
        std::vector<MsgAnswer> answers;
        std::vector<QString> boxes;
        QString dialled;  // the address dialled, or nothing when "-"
        // An empty status means the case does not check the status line.
        QString status;   // the last status text
    } cases[] = {
        {"already online", 1, 0, kFastNode, {}, {kTextAlreadyOnline}, "-", ""},
        {"empty node box", 0, 0, "", {}, {kTextChooseServer}, "-", ""},
        {"248 connects at once", 0, 0, kFastNode, {}, {}, "198.51.100.7", kFastNode},
        {"249 asks, Yes",
         0,
         0,
         "慢线甲",
         {MsgAnswer::Yes},
         {kSlowLineQuestion},
         "198.51.100.8",
         "慢线甲"},
        {"249 asks, No", 0, 0, "慢线甲", {MsgAnswer::No}, {kSlowLineQuestion}, "-", ""},
        {"250 asks, Cancel", 0, 0, "慢线乙", {MsgAnswer::Cancel}, {kSlowLineQuestion}, "-", ""},
        {"250 asks, Yes",
         0,
         0,
         "慢线乙",
         {MsgAnswer::Yes},
         {kSlowLineQuestion},
         "198.51.100.9",
         "慢线乙"},
        {"a name of no node dials nothing known", 0, 0, "typed", {}, {}, "", ""},
        {"expired", 0, 1, kFastNode, {}, {kTextExpired}, "-", kTextExpiredStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own box, view, tunnel and record, so nothing carries over between
        // cases; only the scheduler is shared.
        RecordingMessageBox boxes;
        // Answers are queued in order for the slow-line question the 249 and 250 nodes ask.
        for (const MsgAnswer answer : c.answers) boxes.QueueAnswer(answer);
        RecordingConnectionView view;
        view.nodeText = c.nodeText;
        view.gameText = "Game";
        ScriptedTunnel tunnel;
        LoginRecord record = record_;
        record.alreadyOnline = c.alreadyOnline;
        record.expired = c.expired;
        {
            // The scope ends each case's controller before the next case's is made.
            ConnectionController controller(view, tunnel, scheduler_, record);
            controller.SetMode(SelectionMode::NodeTable);
            controller.ConnectCommand();
            scheduler_->RunPosted();
            EXPECT_EQ(boxes.Texts(), c.boxes);
            // "-" means no dial at all and the controller back in Ready; any other value,
            // including the empty one of the unknown-name case, expects exactly one dial to that
            // address.
            if (c.dialled == "-") {
                EXPECT_TRUE(tunnel.dials.empty());
                EXPECT_EQ(controller.CurrentState(), State::Ready);
            } else {
                ASSERT_EQ(tunnel.dials.size(), 1u);
                EXPECT_EQ(tunnel.dials[0].serverAddress, c.dialled);
                EXPECT_EQ(tunnel.dials[0].userName, "player");
                EXPECT_EQ(tunnel.dials[0].password, "secret");
                EXPECT_EQ(tunnel.dials[0].optionSet, 1);
            }
            if (!c.status.isEmpty()) {
                EXPECT_EQ(view.Status(), c.status);
            }
            // Shut down inside the scope, before the controller and this case's tunnel and view
            // go.
            controller.Shutdown();
        }
    }
}

// In NotReady the command does nothing visible: no dial, no status, no box.
TEST_F(ConnectionControllerTest, NotReadyIgnoresTheConnectCommand) {
    Controller().SetMode(SelectionMode::NotReady);
    Controller().ConnectCommand();
    EXPECT_TRUE(tunnel_.dials.empty());
    EXPECT_TRUE(view_.statuses.isEmpty());
    EXPECT_TRUE(boxes_.Texts().empty());
}

// Before RunPosted the dial's result is not handled yet, so the window is caught in the connecting
// state.
TEST_F(ConnectionControllerTest, LinkUpSwapsTheButtonsAndKeepsTheNode) {
    Controller().ConnectCommand();
    // While the dial runs: connecting, neither button, the picture.
    EXPECT_EQ(view_.Status(), kTextConnecting);
    EXPECT_EQ(view_.button, LinkButton::Neither);
    EXPECT_TRUE(view_.picture);
    EXPECT_TRUE(view_.progressShown);
    scheduler_->RunPosted();

    EXPECT_EQ(Controller().CurrentState(), State::Connected);
    EXPECT_TRUE(Controller().Connected());
    EXPECT_EQ(view_.Status(), kFastNode);
    EXPECT_EQ(view_.button, LinkButton::Disconnect);
    EXPECT_FALSE(view_.picture);
    EXPECT_FALSE(view_.gameBoxEnabled);
    EXPECT_FALSE(view_.nodeBoxEnabled);
    EXPECT_FALSE(view_.progressShown);
    // At link-up the bar's last recorded value is 100.
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_EQ(view_.newsRefreshes, 1);
    // The route key of the game "Game" from the list written in SetUp.
    EXPECT_EQ(tunnel_.routeKeys, std::vector<QString>{"7"});
    EXPECT_EQ(Controller().LastUsedNode(), (NodeChoice{"198.51.100.7", kFastNode}));
    // A successful link saves the node and the view's game items in the user file of the temporary
    // directory.
    const std::optional<UserFileContent> saved = ReadUserFile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lastNodeAddress, "198.51.100.7");
    EXPECT_EQ(saved->lastNodeName, kFastNode);
    EXPECT_EQ(saved->recentGames, (QStringList{"Game", "Other game"}));
}

// A failed dial adds no routes and writes no user file, so ReadUserFile returns nothing.
TEST_F(ConnectionControllerTest, LinkNotUpSaysSoAndOffersConnectAgain) {
    tunnel_.dialUp = false;
    ConnectAndSettle();
    EXPECT_EQ(Controller().CurrentState(), State::Ready);
    EXPECT_EQ(view_.Status(), kTextConnectFailed);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_FALSE(view_.picture);
    EXPECT_FALSE(view_.progressShown);
    EXPECT_TRUE(tunnel_.routeKeys.empty());
    EXPECT_FALSE(ReadUserFile());
    // Ready for another try at once.
    tunnel_.dialUp = true;
    // The same controller dials again with no reset in between.
    ConnectAndSettle();
    EXPECT_EQ(Controller().CurrentState(), State::Connected);
}

// The status line reports routes that failed to go in. "Two of three missing" counts the entries
// whose last flag is false: 2. For a game without a route key nothing is tried, so the scripted
// report is ignored and the plain node name shows.
TEST_F(ConnectionControllerTest, RoutesThatDidNotGoInAreNotHidden) {
    const struct {
        const char* name;
        QString game;
        RouteReport report;
        QString status;
    } cases[] = {
        {"all in", "Game", {true, {{"198.51.100.0", "255.255.255.0", true}}}, kFastNode},
        {"no tunnel address", "Game", {false, {}}, kTextNoTunnelAddress.arg(kFastNode)},
        {"two of three missing",
         "Game",
         {true,
          {{"198.51.100.0", "255.255.255.0", false},
           {"203.0.113.0", "255.255.255.0", true},
           {"192.0.2.0", "255.255.255.0", false}}},
         kTextRoutesMissing.arg(kFastNode).arg(2)},
        {"a game without a route key tries none", "Not a game", {false, {}}, kFastNode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConnectionView view;
        view.nodeText = kFastNode;
        view.gameText = c.game;
        ScriptedTunnel tunnel;
        tunnel.routes = c.report;
        ConnectionController controller(view, tunnel, scheduler_, record_);
        controller.SetMode(SelectionMode::NodeTable);
        controller.ConnectCommand();
        scheduler_->RunPosted();
        EXPECT_EQ(controller.CurrentState(), State::Connected);
        EXPECT_EQ(view.Status(), c.status);
    }
}

TEST_F(ConnectionControllerTest, ElapsedTimeTicksFromTheMonotonicClock) {
    ConnectAndSettle();
    EXPECT_TRUE(view_.elapsed.isEmpty());
    // 999 ms gives no text yet; the first tick comes at the full second.
    scheduler_->Advance(999ms);
    EXPECT_TRUE(view_.elapsed.isEmpty());
    scheduler_->Advance(1ms);
    EXPECT_EQ(view_.Elapsed(), "00:00:01");
    scheduler_->Advance(58s);
    EXPECT_EQ(view_.Elapsed(), "00:00:59");
    scheduler_->Advance(1s);
    EXPECT_EQ(view_.Elapsed(), "00:01:00");
    // One text per second: 60 texts after 60 s.
    EXPECT_EQ(view_.elapsed.size(), 60);
    // Once a second, whole seconds since link-up, however late the window gets to it.
    scheduler_->Advance(3599s);
    EXPECT_EQ(view_.Elapsed(), "01:00:59");

    Controller().DisconnectButton();
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_TRUE(view_.nodeBoxEnabled);
    EXPECT_EQ(tunnel_.hangUps, 1);
    // After a disconnect the count of texts freezes, and the last text stays.
    const qsizetype shown = view_.elapsed.size();
    scheduler_->Advance(5s);
    EXPECT_EQ(view_.elapsed.size(), shown);  // stopped, the last text stays
    EXPECT_EQ(view_.Elapsed(), "01:00:59");

    // A new link starts its time from zero again.
    ConnectAndSettle();
    scheduler_->Advance(1s);
    EXPECT_EQ(view_.Elapsed(), "00:00:01");
}

TEST(ElapsedTextTest, FormatAndWrap) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00"},     {1, "00:00:01"},     {59, "00:00:59"},
        {60, "00:01:00"},    {3599, "00:59:59"},  {3600, "01:00:00"},
        {86399, "23:59:59"}, {86400, "00:00:00"}, {90061, "01:01:01"},
    };
    // Wraps at 24 hours: 86400 gives 00:00:00, and 90061 = 86400 + 3661 gives 01:01:01.
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ElapsedText(seconds), text) << seconds;
}

TEST_F(ConnectionControllerTest, TheProgressBarIsPacedByWindowTimers) {
    // The dial has not returned yet: the bar runs on by itself.
    scheduler_ = std::make_shared<ManualScheduler>(ManualScheduler::Workers::Held);
    Controller().ConnectCommand();
    EXPECT_EQ(view_.progress, std::vector<int>{0});
    // 100 ms steps: 19 steps after the initial 0 give 20 values, the last 19.
    scheduler_->Advance(1900ms);
    EXPECT_EQ(view_.progress.back(), 19);
    EXPECT_EQ(view_.progress.size(), 20u);
    // One more 100 ms step reaches 20, then 74 steps of 3 ms reach 94: 95 values in all.
    scheduler_->Advance(100ms + 74 * 3ms);
    EXPECT_EQ(view_.progress.back(), 94);
    EXPECT_EQ(view_.progress.size(), 95u);
    // Its last 3 ms step reaches 95, where it waits 1500 rounds of 10 ms.
    scheduler_->Advance(3ms + 15s - 1ms);
    EXPECT_TRUE(view_.progressShown);
    // 3 ms + 15 s in total after 94: the bar is hidden once the wait at 95 has run out.
    scheduler_->Advance(1ms);
    EXPECT_FALSE(view_.progressShown);
    // The link result still arrives later and is handled.
    scheduler_->RunHeldWorkers();
    scheduler_->RunPosted();
    EXPECT_EQ(Controller().CurrentState(), State::Connected);
    // The late result appends no value once the bar is hidden; the last recorded value stays 94.
    EXPECT_EQ(view_.progress.back(), 94);
}

// The controller resolves the node by its name when the command runs. Though the reload moves 慢线乙
// to another place and address, the dial keeps its address from then, 198.51.100.9.
TEST_F(ConnectionControllerTest, TheNodeIsTakenByItsNameNotItsPlace) {
    scheduler_ = std::make_shared<ManualScheduler>(ManualScheduler::Workers::Held);
    view_.nodeText = "慢线乙";
    // Yes for the slow-line question that the 250 node asks.
    boxes_.QueueAnswer(MsgAnswer::Yes);
    Controller().ConnectCommand();
    // The table is regrouped while the dial waits for its worker.
    LoadNodes(u"慢线乙-198.51.100.99-1-c-7-x-5:电信快线-198.51.100.7-1-a-7-x-248");
    scheduler_->RunHeldWorkers();
    scheduler_->RunPosted();
    ASSERT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(tunnel_.dials[0].serverAddress, "198.51.100.9");
    EXPECT_EQ(Controller().LastUsedNode(), (NodeChoice{"198.51.100.9", "慢线乙"}));
}

TEST_F(ConnectionControllerTest, ASecondConnectPressWhileDialingIsIgnored) {
    Controller().ConnectCommand();
    // Both the second command and the unchecked connect are ignored while the first dial runs.
    Controller().ConnectCommand();
    Controller().ConnectWithoutChecks();
    scheduler_->RunPosted();
    EXPECT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(Controller().CurrentState(), State::Connected);
}

TEST_F(ConnectionControllerTest, APressWhileTheStatusLineLetsMessagesRunIsIgnored) {
    // The window runs pending messages while it shows a status: a click queued there arrives
    // in the middle of the sequence.
    view_.onStatus = [&](const QString& text) {
        // Fires inside the first command's own status update, while that command is still running.
        if (text == kTextConnecting) Controller().ConnectCommand();
    };
    Controller().ConnectCommand();
    scheduler_->RunPosted();
    EXPECT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(Controller().CurrentState(), State::Connected);
}

TEST_F(ConnectionControllerTest, TheConnectCommandWhileConnectedDisconnects) {
    ConnectAndSettle();
    scheduler_->Advance(3s);
    // While connected, the same command hangs up instead of dialling again.
    Controller().ConnectCommand();
    EXPECT_EQ(Controller().CurrentState(), State::Ready);
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_EQ(tunnel_.hangUps, 1);
    EXPECT_EQ(tunnel_.dials.size(), 1u);
    const qsizetype shown = view_.elapsed.size();
    // The elapsed time no longer ticks after the hang-up.
    scheduler_->Advance(3s);
    EXPECT_EQ(view_.elapsed.size(), shown);
}

TEST_F(ConnectionControllerTest, GameAndNodeCannotChangeWhileConnected) {
    EXPECT_TRUE(Controller().MayChangeGame());
    EXPECT_TRUE(Controller().MayChangeNode());
    ConnectAndSettle();
    EXPECT_FALSE(Controller().MayChangeGame());
    EXPECT_FALSE(Controller().MayChangeNode());
    // The two calls before connecting showed no box; only the two made while connected did.
    EXPECT_EQ(boxes_.Texts(), (std::vector<QString>{kTextGameLocked, kTextNodeLocked}));
}

TEST_F(ConnectionControllerTest, ADroppedLinkIsRedialledWithItsRoutes) {
    ConnectAndSettle();
    scheduler_->Advance(10s);
    tunnel_.EndLink();
    scheduler_->RunPosted();
    // value() takes the text just before the final node name, which is the first redial's.
    EXPECT_EQ(view_.statuses.value(view_.statuses.size() - 2), kTextRedialing.arg(1));
    ASSERT_EQ(tunnel_.dials.size(), 2u);
    EXPECT_EQ(tunnel_.dials[1].serverAddress, "198.51.100.7");
    // The redial puts the same route key in again.
    EXPECT_EQ(tunnel_.routeKeys, (std::vector<QString>{"7", "7"}));
    EXPECT_EQ(Controller().CurrentState(), State::Connected);
    EXPECT_EQ(view_.Status(), kFastNode);
    EXPECT_EQ(view_.button, LinkButton::Disconnect);
    // The new link's time.
    scheduler_->Advance(1s);
    EXPECT_EQ(view_.Elapsed(), "00:00:01");
}

TEST_F(ConnectionControllerTest, FailedRedialsEndInTheDisconnectedState) {
    ConnectAndSettle();
    scheduler_->Advance(10s);
    EXPECT_EQ(view_.Elapsed(), "00:00:10");
    // The first redial fails, giving a 60 s pause; the second also fails, ending the link.
    tunnel_.dialResults = {false, false};
    tunnel_.EndLink();
    scheduler_->RunPosted();
    EXPECT_EQ(Controller().CurrentState(), State::RedialPause);
    EXPECT_EQ(view_.Status(), kTextRedialPause.arg(60));
    // During the pause the controller still counts as connected, though the time has stopped.
    EXPECT_TRUE(Controller().Connected());
    EXPECT_EQ(tunnel_.dials.size(), 2u);
    scheduler_->Advance(60s - 1ms);
    EXPECT_EQ(tunnel_.dials.size(), 2u);
    EXPECT_EQ(view_.Elapsed(), "00:00:10");  // the time stopped with the link
    scheduler_->Advance(1ms);
    // One dial plus two redials: 3.
    EXPECT_EQ(tunnel_.dials.size(), 3u);
    EXPECT_TRUE(view_.statuses.contains(kTextRedialing.arg(2)));

    EXPECT_EQ(Controller().CurrentState(), State::Ready);
    EXPECT_FALSE(Controller().Connected());
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.button, LinkButton::Connect);
    EXPECT_TRUE(view_.nodeBoxEnabled);
    // No further redials follow once the controller is back in Ready.
    scheduler_->Advance(120s);
    EXPECT_EQ(tunnel_.dials.size(), 3u);
    EXPECT_EQ(view_.Elapsed(), "00:00:10");
}

TEST_F(ConnectionControllerTest, DisconnectDuringTheRedialPauseStopsTheRedials) {
    ConnectAndSettle();
    tunnel_.dialResults = {false};
    tunnel_.EndLink();
    scheduler_->RunPosted();
    ASSERT_EQ(Controller().CurrentState(), State::RedialPause);
    Controller().DisconnectButton();
    EXPECT_EQ(Controller().CurrentState(), State::Ready);
    scheduler_->Advance(120s);
    // Only the first dial and the failed redial; the pause's redial never comes.
    EXPECT_EQ(tunnel_.dials.size(), 2u);
}

TEST_F(ConnectionControllerTest, ALinkEndedAfterHangUpIsNoDrop) {
    ConnectAndSettle();
    Controller().DisconnectCommand();
    tunnel_.EndLink();
    // The end of a link already hung up is not treated as a drop, so no redial follows.
    scheduler_->RunPosted();
    EXPECT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(view_.Status(), kTextDisconnected);
    EXPECT_EQ(view_.newsRefreshes, 1);  // only the link result's: the command refreshes nothing
}

TEST_F(ConnectionControllerTest, ShutdownAbandonsTheDialAndDropsItsLink) {
    Controller().ConnectCommand();  // the result is still on its way
    Controller().Shutdown();
    EXPECT_EQ(tunnel_.shutdowns, 1);
    // The link came up anyway; handling its result after the shutdown hangs it up.
    tunnel_.linkUp = true;  // it came up before the port could stop it
    scheduler_->RunPosted();
    EXPECT_FALSE(tunnel_.linkUp);
    EXPECT_EQ(tunnel_.hangUps, 1);
    // After a shutdown, connect commands dial nothing.
    Controller().ConnectCommand();
    EXPECT_EQ(tunnel_.dials.size(), 1u);
}
