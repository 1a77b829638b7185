// The node choice prepared when the main window opens, behind a recording window, a scripted
// tunnel port and a scheduler the test drives.

#include "app/StartupNodeChoice.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>

#include "ManualScheduler.h"
#include "RecordingConnectionView.h"
#include "ScriptedTunnel.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"
#include "tunnel/GameList.h"
#include "tunnel/TunnelTestSupport.h"

namespace {

using namespace std::chrono_literals;
using State = ConnectionController::State;

// LoadNodeList only parses the list. The count takes effect once it is published, and it does so
// on the shared table instance.
void LoadNodes(QStringView list) {
    NodeTable::Instance().PublishNodeCount(NodeTable::Instance().LoadNodeList(list));
}

// Eight nodes, fastest first; all but the third may be used by service 7.
constexpr char16_t kRankedNodes[] =
    u"一区-10.0.0.1-1-a-7-x-10:二区-10.0.0.2-1-a-3,7-x-20:三区-10.0.0.3-1-a-17,70-x-30:"
    u"四区-10.0.0.4-1-a-7,19-x-40:五区-10.0.0.5-1-a-7-x-50:六区-10.0.0.6-1-a-7-x-60:"
    u"七区-10.0.0.7-1-a-7-x-70:八区-10.0.0.8-1-a-7-x-80";

class StartupNodeChoiceTest : public ::testing::Test {
protected:
    // The game table and network state are process-wide, so each test starts from a reset table, a
    // scrambled glist.dat holding one game for service 7, and the idle state.
    void SetUp() override {
        GameTable::Instance().Reset();
        WriteScrambledFile(dir_, "glist.dat", "g,Game,x,7,");
        record_.userName = "player";
        record_.password = "secret";
        record_.serviceNumber = 7;
        SetNetworkState(kNetStateIdle);
    }
    void TearDown() override {
        // choice_ is built on *controller_, so it is destroyed first, while the controller still
        // exists.
        choice_.reset();
        controller_.reset();
        GameTable::Instance().Reset();
        SetNetworkState(kNetStateIdle);
    }

    // The main window's initialisation, in its order.
    void OpenMainWindow() {
        // The controller comes first because the node choice is given it, and the steps after
        // construction follow the order the window itself uses.
        controller_ = std::make_unique<ConnectionController>(view_, tunnel_, scheduler_, record_);
        StartupSources sources;
        // The startup check counts as ended only when a test sets checkEnded_ and then advances
        // the scheduler to the next poll.
        sources.checkEnded = [this] { return checkEnded_.load(); };
        // The page comes back in the ANSI code page. The location the tests expect is the text
        // between the brackets.
        sources.fetchLocationPage = [] { return os::UnicodeToAnsi(u"x[203.0.113.9 某省某市]y"); };
        choice_ = std::make_unique<StartupNodeChoice>(view_, *controller_, scheduler_, sources);
        choice_->StartWorkers();
        choice_->Reset();
        choice_->ApplyUserFile();
        choice_->LoadGames();
    }
    void WriteUserDat(QStringView text) {
        WriteScrambledFile(dir_, "user.dat", os::UnicodeToAnsi(text));
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    RecordingConnectionView view_;
    ScriptedTunnel tunnel_;
    // The tests move this scheduler's time with Advance and run its posted work with RunPosted, so
    // each step of the choice happens at a point the test picks.
    std::shared_ptr<ManualScheduler> scheduler_ = std::make_shared<ManualScheduler>();
    LoginRecord record_;
    std::atomic<bool> checkEnded_{false};
    std::unique_ptr<ConnectionController> controller_;
    std::unique_ptr<StartupNodeChoice> choice_;
};

}  // namespace

TEST(ServiceListTest, AServiceMatchesWholeNumbersOfTheList) {
    const QString longList =
        QStringLiteral("1,2,3,4,5,6,8,9,10,11,12,13,14,15,16,17,18,20,21,22,7");
    // The long list is checked to pass 51 characters, and its 7 sits at the very end, so a match
    // past that length must still be found.
    ASSERT_GT(longList.size(), 51);
    const struct {
        int service;
        QString list;
        bool matches;
    } cases[] = {
        {7, "17,70", false}, {7, "7", true},        {7, "1,7", true},         {7, "3,7,12", true},
        {7, "17", false},    {70, "7,700", false},  {7, "", false},           {-1, "1,2", false},
        {7, longList, true}, {19, longList, false}, {12345, "1,12345", true},
    };
    // Only whole numbers match: 7 is not found in "17,70" and 70 is not found in "7,700". An empty
    // list and a negative service match nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ServiceListContains(c.list, c.service), c.matches)
            << c.service << " in " << c.list.toStdString();
}

TEST_F(StartupNodeChoiceTest, WithoutALastUsedNodeConnectWaitsForTheNotice) {
    WriteUserDat(u"Game;Other;#;;");
    LoadNodes(kRankedNodes);
    OpenMainWindow();
    // Until the notice, the node box offers only the detecting text and stays disabled, and the
    // controller is not ready to pick a node.
    EXPECT_EQ(view_.nodeItems, QStringList{kTextDetectingFastestNode});
    EXPECT_FALSE(view_.nodeBoxEnabled);
    EXPECT_EQ(view_.gameItems, (QStringList{"Game", "Other"}));
    EXPECT_EQ(view_.gameText, "Game");
    EXPECT_EQ(view_.Elapsed(), "00:00:00");
    EXPECT_EQ(controller_->Mode(), SelectionMode::NotReady);
    EXPECT_TRUE(GameTable::Instance().Loaded());

    // A connect before the notice dials nothing.
    controller_->ConnectCommand();
    EXPECT_TRUE(tunnel_.dials.empty());

    checkEnded_ = true;
    // Once the check has ended, a single poll interval is enough for the notice to be sent.
    scheduler_->Advance(kStartupPollInterval);
    ASSERT_TRUE(choice_->NoticeSent());
    EXPECT_TRUE(view_.nodeBoxEnabled);
    // 三区 is left out because its list "17,70" has no whole 7. Of the seven eligible nodes, only
    // the first kMaxOfferedNodes are offered in table order, and that limit also drops 八区.
    EXPECT_EQ(view_.nodeItems, (QStringList{"一区", "二区", "四区", "五区", "六区", "七区"}));
    EXPECT_EQ(view_.nodeText, "一区");
    EXPECT_EQ(view_.location, "203.0.113.9 某省某市");
    EXPECT_EQ(controller_->Mode(), SelectionMode::NodeTable);

    controller_->ConnectCommand();
    // The dials are checked only after RunPosted has run the scheduler's posted work.
    scheduler_->RunPosted();
    ASSERT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(tunnel_.dials[0].serverAddress, "10.0.0.1");
}

// The user file names a last-used node, 旧节点 at 10.9.9.9. That node alone fills the node box and
// puts the controller in LastUsed mode.
TEST_F(StartupNodeChoiceTest, ALastUsedNodeIsDialledWhateverTheBoxShows) {
    WriteUserDat(u"Game;#10.9.9.9;旧节点;");
    LoadNodes(kRankedNodes);
    OpenMainWindow();
    EXPECT_EQ(view_.nodeItems, QStringList{"旧节点"});
    EXPECT_TRUE(view_.nodeBoxEnabled);
    EXPECT_EQ(controller_->Mode(), SelectionMode::LastUsed);
    // Editing the box to another node does not change the target: the dial still goes to the saved
    // address, and the status shows the saved name.
    view_.nodeText = "二区";
    controller_->ConnectCommand();
    scheduler_->RunPosted();
    ASSERT_EQ(tunnel_.dials.size(), 1u);
    EXPECT_EQ(tunnel_.dials[0].serverAddress, "10.9.9.9");
    EXPECT_EQ(view_.Status(), "旧节点");
}

TEST_F(StartupNodeChoiceTest, TheNoticeWhileConnectedLeavesTheLinkAlone) {
    WriteUserDat(u"Game;#10.9.9.9;旧节点;");
    LoadNodes(kRankedNodes);
    OpenMainWindow();
    controller_->ConnectCommand();
    scheduler_->RunPosted();
    ASSERT_EQ(controller_->CurrentState(), State::Connected);

    checkEnded_ = true;
    scheduler_->Advance(kStartupPollInterval);
    ASSERT_TRUE(choice_->NoticeSent());
    // The notice refills the list to the full offer and switches the mode, yet the link that is up
    // is neither hung up nor dialled again.
    EXPECT_EQ(view_.nodeItems.size(), kMaxOfferedNodes);
    EXPECT_TRUE(view_.nodeBoxEnabled);
    EXPECT_EQ(controller_->Mode(), SelectionMode::NodeTable);
    EXPECT_EQ(controller_->CurrentState(), State::Connected);
    EXPECT_EQ(tunnel_.hangUps, 0);
    EXPECT_EQ(tunnel_.dials.size(), 1u);
}

TEST_F(StartupNodeChoiceTest, TheNoticeWaitsForTheRanking) {
    WriteUserDat(u"Game;#;;");
    OpenMainWindow();
    // The location came back, but the check is still measuring.
    SetNetworkState(kNetStateCacheLoaded);
    scheduler_->Advance(10s);
    EXPECT_FALSE(choice_->NoticeSent());
    EXPECT_EQ(view_.nodeItems, QStringList{kTextDetectingFastestNode});
    EXPECT_EQ(view_.nodeListStatus, (QStringList{kTextReadingNodeList, kTextNodeListRead}));

    LoadNodes(kRankedNodes);
    SetNetworkState(kNetStateMeasured);
    checkEnded_ = true;
    scheduler_->Advance(kStartupPollInterval);
    EXPECT_TRUE(choice_->NoticeSent());
    EXPECT_EQ(view_.nodeText, "一区");
    // seti.dat is written from the ranked table.
    EXPECT_TRUE(QFile::exists(dir_.FilePath("seti.dat")));
    // Once the notice is sent, no poll timer is left pending.
    EXPECT_FALSE(scheduler_->TimerPending());
}

TEST_F(StartupNodeChoiceTest, AFailedCheckLeavesTheCacheAlone) {
    WriteUserDat(u"Game;#;;");
    dir_.WriteFile("seti.dat", "earlier cache");
    OpenMainWindow();
    // With no node table published, the notice still goes out. The box then offers nothing, and
    // the seti.dat written earlier stays unchanged.
    checkEnded_ = true;  // ended without a table
    scheduler_->Advance(kStartupPollInterval);
    ASSERT_TRUE(choice_->NoticeSent());
    EXPECT_TRUE(view_.nodeItems.isEmpty());
    EXPECT_EQ(dir_.ReadFile("seti.dat"), "earlier cache");
}

TEST_F(StartupNodeChoiceTest, TheNoticeAlsoWaitsForTheLocation) {
    WriteUserDat(u"Game;#;;");
    LoadNodes(kRankedNodes);
    controller_ = std::make_unique<ConnectionController>(view_, tunnel_, scheduler_, record_);
    // Workers here run on real threads, so the blocking page fetch can hold the choice back while
    // the check has already ended.
    auto threaded = std::make_shared<ManualScheduler>(ManualScheduler::Workers::Threads);
    std::atomic<bool> release{false};
    StartupSources sources;
    sources.checkEnded = [] { return true; };
    sources.fetchLocationPage = [&release] {
        while (!release) QThread::msleep(5);
        return QByteArray();
    };
    choice_ = std::make_unique<StartupNodeChoice>(view_, *controller_, threaded, sources);
    choice_->StartWorkers();
    choice_->ApplyUserFile();
    threaded->Advance(2s);
    EXPECT_FALSE(choice_->NoticeSent());
    release = true;
    EXPECT_TRUE(threaded->PumpUntil([&] { return choice_->NoticeSent(); }, 10000));
    // An empty page gives an empty location, yet it still releases the notice.
    EXPECT_EQ(view_.location, "");
    // Reset here, while release and threaded are still alive, because the fetch lambda holds
    // release by reference.
    choice_.reset();
}

TEST_F(StartupNodeChoiceTest, AMissingUserFileAsksService19ForAGame) {
    // No user.dat is written here. With service 19 a message box asks the user to choose a game
    // first, while service 7 shows no box, and in both cases no nodes are offered.
    for (const int service : {19, 7}) {
        RecordingMessageBox boxes;
        record_.serviceNumber = service;
        RecordingConnectionView view;
        ConnectionController controller(view, tunnel_, scheduler_, record_);
        StartupNodeChoice choice(view, controller, scheduler_);
        choice.ApplyUserFile();
        EXPECT_EQ(boxes.Texts(), service == 19 ? std::vector<QString>{kTextChooseGameFirst}
                                               : std::vector<QString>{});
        EXPECT_TRUE(view.nodeItems.isEmpty());
        EXPECT_EQ(controller.Mode(), SelectionMode::NotReady);
    }
}
