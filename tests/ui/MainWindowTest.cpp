// The main window on the offscreen platform, each case in a network namespace of its own. The
// kernel here has no PPP: tests/fixtures/StandInPppd.cpp takes pppd's place at the process
// boundary and brings up a TUN interface ppp0 in the namespace; the routes are real.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <memory>

#include <signal.h>

#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

#include "app/LocalTunnel.h"
#include "core/ProcessEnd.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "fakes/NetSandbox.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/DialUp.h"
#include "skin/CColorStatic.h"
#include "tunnel/GameList.h"
#include "tunnel/TunnelTestSupport.h"
#include "tunnel/UserFile.h"
#include "ui/CDailogIPList.h"
#include "ui/CDialogPrompt.h"
#include "ui/CGameList.h"
#include "ui/MainTray.h"
#include "ui/SingleInstance.h"
#include "ui/WaysOut.h"
#include "ui/CQuillnetDlg.h"
#include "ui/NewsView.h"

namespace {

// A limit that only catches a hang.
constexpr int kHangLimitMs = 20000;

// Counts the news view's loads instead of showing a browser.
struct NewsRecorder : NewsView {
    // The counter is shared rather than owned, because the window may make and drop several
    // recorders while the fixture must read one running total through newsLoads_.
    explicit NewsRecorder(std::shared_ptr<int> loads) : loads_(std::move(loads)) {}
    // Each call counts one load and ignores the parent, area and address, so tests can assert only
    // how often the window refreshed its news, e.g. two game picks add exactly 2.
    void Show(QWidget*, const QRect&, const QString&) override { ++*loads_; }
    std::shared_ptr<int> loads_;
};

// Asked of the kernel through ip, which sees the test's own namespace.
bool TunnelUp() { return RunProgram("ip", {"link", "show", "ppp0"}) == 0; }

// qWaitFor keeps processing events while it polls, so the window's timers and queued calls still
// run; false after 20 s means something hung, not that it was slow.
bool PumpUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kHangLimitMs);
}

// Acts on the modal window of type W once it is open.
template <typename W>
void WhenOpen(const std::function<void(W&)>& act) {
    // The timer has no parent and must be started before the call that opens the modal window,
    // because that call blocks in its own event loop, where this timer then fires every 10 ms.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Modal widgets of any other type leave the timer polling, so a message box that opens
        // first does not consume the action.
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // Stopping before act matters: act may click or close, and that can spin the event
            // loop, which would let the timer fire again and run act a second time.
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start(10);
}

// Each case gets its own program directory, message-box recorder, local tunnel and login record;
// the window itself exists only after Open().
class MainWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        ASSERT_TRUE(UseStandInPppd(dir_, QStringLiteral(LARKWAY_STANDIN_PPPD)));
        // No desktop shortcut from a test.
        dir_.WriteFile("setting.ini", dir_.ReadFile("setting.ini") + "\n[Information]\nshortcut=1\n");

        // The game and node tables are process-wide singletons, so they are reset here and in
        // TearDown to keep one case's entries out of the next.
        GameTable::Instance().Reset();
        WriteScrambledFile(dir_, "glist.dat", "g,Game,G,7,");
        WriteScrambledFile(dir_, "rlist.dat", "7:198.51.100.0,255.255.255.0#");
        // The start-up check has ranked the table: fastest first. Node 甲 is not for service 7.
        NodeTable::Instance().Reset();
        // Four nodes in ranked order; 甲 is left out of the box, so the box expects 乙, 丙, 丁, and 丙
        // still qualifies because its service field lists 7 among others.
        NodeTable::Instance().PublishNodeCount(NodeTable::Instance().LoadNodeList(
            u"甲-198.51.100.1-1-a-9-x-20:乙-198.51.100.2-1-a-7-x-20:"
            u"丙-198.51.100.3-1-a-1,7-x-20:丁-198.51.100.4-1-a-7-x-20"));
        // Marking the start-up check as measured lets the window treat the ranking above as final,
        // so the how-chosen label reads as fastest chosen.
        SetNetworkState(kNetStateMeasured);

        // The maker captures a copy of the shared pointer, so recorders made after the fixture is
        // gone would still have a valid counter.
        InstallNewsViewMaker([loads = newsLoads_] { return std::make_unique<NewsRecorder>(loads); });
        record_.userName = "player";
        record_.password = "secret";
        record_.termText = "2030-12-31";
        record_.balanceText = QStringLiteral("88元");
        record_.serviceName = QStringLiteral("VIP 加速");
        // Service 7 ties the account to the game, route and node entries written above.
        record_.serviceNumber = 7;
    }
    void TearDown() override {
        // Shutdown runs before the window is destroyed so the tunnel is hung up; the wait below
        // then needs ppp0 gone within 5 s, so the next case starts with no interface left over.
        if (window_) {
            window_->Controller().Shutdown();
            window_.reset();
        }
        // An empty maker removes the recorder so no later test builds one.
        InstallNewsViewMaker({});
        EXPECT_TRUE(WaitUntil([] { return !TunnelUp(); }, 5000));
        GameTable::Instance().Reset();
        NodeTable::Instance().Reset();
    }

    // The start-up sources are stubs: the check counts as ended and the location page is fixed, so
    // opening needs no network; it returns once the window has sent its start-up notice.
    CQuillnetDlg& Open() {
        StartupSources sources;
        sources.checkEnded = [] { return true; };
        sources.fetchLocationPage = [] { return QByteArray("<b>Local</b>"); };
        window_ = std::make_unique<CQuillnetDlg>(record_, tunnel_, sources);
        window_->show();
        // EXPECT rather than ASSERT because the function must return a reference; a hang is still
        // reported.
        EXPECT_TRUE(PumpUntil([&] { return window_->StartupChoice().NoticeSent(); }));
        return *window_;
    }
    // Child widgets are looked up by object names that are their numeric ids.
    QComboBox* Box(int id) { return window_->findChild<QComboBox*>(QString::number(id)); }
    QPushButton* Button(const char* key) { return window_->findChild<QPushButton*>(key); }
    QStringList Items(int id) {
        QStringList items;
        for (int i = 0; i < Box(id)->count(); ++i) items << Box(id)->itemText(i);
        return items;
    }
    QString LabelText(int id) {
        return window_->findChild<QLabel*>(QString::number(id))->text();
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    LocalTunnel tunnel_;
    LoginRecord record_;
    std::shared_ptr<int> newsLoads_ = std::make_shared<int>(0);
    // Declared last so it is destroyed first, before the tunnel and record it was built from.
    std::unique_ptr<CQuillnetDlg> window_;
};

TEST_F(MainWindowTest, OpensWithTheAccountAndTheServicesNodesFastestChosen) {
    CQuillnetDlg& window = Open();
    // 甲 is filtered out, and the first remaining node is the one chosen.
    EXPECT_EQ(Items(CQuillnetDlg::kIdNodeBox), (QStringList{"乙", "丙", "丁"}));
    EXPECT_EQ(Box(CQuillnetDlg::kIdNodeBox)->currentText(), "乙");
    EXPECT_EQ(LabelText(CQuillnetDlg::kIdTerm), "2030-12-31");
    EXPECT_EQ(LabelText(CQuillnetDlg::kIdBalance), QStringLiteral("88元"));
    EXPECT_EQ(window.findChild<QLabel*>("service_name")->text(), QStringLiteral("VIP 加速"));
    EXPECT_EQ(LabelText(CQuillnetDlg::kIdStatus), kTextLoggedIn);
    EXPECT_EQ(LabelText(CQuillnetDlg::kIdHowChosen), kTextFastestChosen);
    EXPECT_EQ(window.windowTitle(), "Larkway");
    EXPECT_GE(*newsLoads_, 1);
    EXPECT_TRUE(Button("IDC_BUTTON_CONNECT")->isVisible());
    EXPECT_FALSE(Button("IDC_BUTTON_DISCONN")->isVisible());
}

// Each round opens a fresh window and resets it; expected red is exactly 255,0,0, otherwise the
// term takes the balance label's own text colour.
TEST_F(MainWindowTest, TheTermIsRedOnlyWhenExpired) {
    for (const int expired : {0, 1}) {
        record_.expired = expired;
        Open();
        const QColor balance = window_->findChild<QLabel*>("1044")->palette().color(QPalette::WindowText);
        const QColor expected = expired ? QColor(255, 0, 0) : balance;
        EXPECT_EQ(window_->findChild<CColorStatic*>("1034")->TextColor(), expected) << expired;
        window_.reset();
    }
}

TEST_F(MainWindowTest, TheComboBoxesAreEditableWithANormalHeight) {
    Open();
    // Both boxes must be editable and keep their size-hint height; the node box must sit at
    // kNodeBoxRect's top-left.
    for (const int id : {CQuillnetDlg::kIdGameBox, CQuillnetDlg::kIdNodeBox}) {
        EXPECT_TRUE(Box(id)->isEditable()) << id;
        EXPECT_EQ(Box(id)->height(), Box(id)->sizeHint().height()) << id;
    }
    EXPECT_EQ(Box(CQuillnetDlg::kIdNodeBox)->pos(), CQuillnetDlg::kNodeBoxRect.topLeft());
}

TEST_F(MainWindowTest, ConnectRoutesTheGameThroughTheTunnelAndSwapsTheButtons) {
    Open();
    Box(CQuillnetDlg::kIdGameBox)->setEditText("Game");
    const auto exactlyOneShown = [&] {
        return Button("IDC_BUTTON_CONNECT")->isVisible() !=
               Button("IDC_BUTTON_DISCONN")->isVisible();
    };
    // Two rounds check that connecting again after a hang-up works the same way.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(Button("IDC_BUTTON_CONNECT"), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return window_->Controller().Connected(); })) << round;
        EXPECT_EQ(RouteDevice("198.51.100.9"), "ppp0");
        EXPECT_TRUE(Button("IDC_BUTTON_DISCONN")->isVisible());
        EXPECT_TRUE(exactlyOneShown());
        // The node box is locked while connected, and the node is saved to the user file at
        // connect time.
        EXPECT_FALSE(Box(CQuillnetDlg::kIdNodeBox)->isEnabled());
        const std::optional<UserFileContent> saved = ReadUserFile();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->lastNodeName, "乙");

        QTest::mouseClick(Button("IDC_BUTTON_DISCONN"), Qt::LeftButton);
        // The buttons swap at once on the click, but ppp0's removal is awaited separately because
        // the hang-up completes later.
        EXPECT_TRUE(Button("IDC_BUTTON_CONNECT")->isVisible());
        EXPECT_TRUE(exactlyOneShown());
        EXPECT_TRUE(WaitUntil([] { return !TunnelUp(); }, 5000));
        EXPECT_NE(RouteDevice("198.51.100.9"), "ppp0");
    }
    // Neither round may have shown a message box.
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(MainWindowTest, TheSameGameChosenTwiceIsTwiceInTheGameBox) {
    Open();
    const int loadsBefore = *newsLoads_;
    for (int pick = 0; pick < 2; ++pick) {
        // Armed before OnGameButton because that call blocks until the picker closes; rejecting on
        // an empty list makes the case fail on its expectations instead of hanging.
        WhenOpen<CGameList>([](CGameList& picker) {
            QTest::keyClicks(picker.findChild<QLineEdit*>("search"), "G");
            QListWidget* games = picker.findChild<QListWidget*>("game_list");
            if (games->count() == 0) return picker.reject();
            const QRect item = games->visualItemRect(games->item(0));
            QTest::mouseClick(games->viewport(), Qt::LeftButton, {}, item.center());
        });
        window_->OnGameButton();
    }
    // Picking the same game twice adds a second item rather than reusing the first, selects the
    // newer one, and refreshes the news once per pick.
    EXPECT_EQ(Items(CQuillnetDlg::kIdGameBox), (QStringList{"Game", "Game"}));
    EXPECT_EQ(Box(CQuillnetDlg::kIdGameBox)->currentIndex(), 1);
    EXPECT_EQ(*newsLoads_, loadsBefore + 2);
}

TEST_F(MainWindowTest, CancelInTheNodeListKeepsTheBoxButRefreshesTheNews) {
    Open();
    const QStringList items = Items(CQuillnetDlg::kIdNodeBox);
    const int loadsBefore = *newsLoads_;
    // Cancel leaves items, selection and how-chosen label untouched, yet the news is still
    // reloaded once.
    WhenOpen<CDailogIPList>([](CDailogIPList& list) { list.reject(); });
    window_->OnNodeButton();
    EXPECT_EQ(Items(CQuillnetDlg::kIdNodeBox), items);
    EXPECT_EQ(Box(CQuillnetDlg::kIdNodeBox)->currentText(), "乙");
    EXPECT_EQ(LabelText(CQuillnetDlg::kIdHowChosen), kTextFastestChosen);
    EXPECT_EQ(*newsLoads_, loadsBefore + 1);
}

TEST_F(MainWindowTest, ToTrayWithoutATrayMinimisesInsteadOfHiding) {
    Open();
    // Guarded so the case cannot silently test the hiding path on a platform that does have a
    // tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen has none
    window_->GoToTray();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
    window_->BringForward();
    EXPECT_FALSE(window_->isMinimized());
}

// The ways out of the process; each ends it, so each runs in a child of the test.
enum class WayOut { TrayExit, PromptExit, Signal, EventLoopEnd };

// Connects, then leaves the way given. An exit step after the tunnel's says on standard error
// what the client left behind.
[[noreturn]] void ConnectThenLeave(MainWindowTest& test, CQuillnetDlg& (MainWindowTest::*open)(),
                                   LocalTunnel& tunnel, const TempProgramDir& dir, WayOut way) {
    // The backup holds the content the exit step expects the hosts file to return to, so only a
    // restore from it makes the check pass.
    dir.WriteFile("hosts", "10.1.1.1 changed.example\n");
    dir.WriteFile("hostslkbk", "127.0.0.1 localhost\n");
    InstallWaysOut(tunnel);
    EndProcessOnSignals();
    const QString pidFile = dir.FilePath("run/ppp-Larkway.pid");
    // Added after InstallWaysOut so it runs after the tunnel's own step and sees what the hang-up
    // left; 5 s is its time limit.
    AddExitStep(
        "check",
        [&dir, pidFile] {
            // Each leftover is named separately, so a failed death test shows which one remained.
            QStringList left;
            if (os::LivePidFromFile(pidFile)) left << "pppd";
            if (TunnelUp()) left << "ppp0";
            if (RouteDevice("198.51.100.9") == "ppp0") left << "route";
            if (dir.ReadFile("hosts") != "127.0.0.1 localhost\n") left << "hosts";
            std::fprintf(stderr, "left behind: %s\n",
                         left.isEmpty() ? "nothing" : left.join(' ').toUtf8().constData());
        },
        std::chrono::seconds(5));
    CQuillnetDlg& window = (test.*open)();
    window.findChild<QComboBox*>("1049")->setEditText("Game");
    QTest::mouseClick(window.findChild<QPushButton*>("IDC_BUTTON_CONNECT"), Qt::LeftButton);
    // Exit codes 3, 4 and 5 differ from the 0 the test demands, so a non-zero code tells which
    // stage went wrong.
    if (!PumpUntil([&] { return window.Controller().Connected(); })) _exit(3);
    if (RouteDevice("198.51.100.9") != "ppp0") _exit(4);
    switch (way) {
        case WayOut::TrayExit:
            // Every tray menu action whose text is kTrayExit is triggered.
            for (QAction* action : window.Tray().Menu()->actions())
                if (action->text() == kTrayExit) action->trigger();
            break;
        case WayOut::PromptExit:
            // Armed before OnCloseButton, which opens the prompt modally and blocks; the exit
            // option is chosen before any confirm button is clicked.
            WhenOpen<CDialogPrompt>([](CDialogPrompt& prompt) {
                prompt.findChild<QRadioButton*>("exit")->click();
                for (QPushButton* button : prompt.findChildren<QPushButton*>())
                    if (button->objectName() == "ID_BTN_SURE" || button->objectName() == "1073")
                        button->click();
            });
            window.OnCloseButton();
            break;
        case WayOut::Signal:
            ::kill(::getpid(), SIGTERM);
            break;
        case WayOut::EventLoopEnd:
            // The queued quit runs as soon as exec starts, so the loop ends at once and only the
            // event loop's end path ends the process.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            qApp->exec();
            break;
    }
    // A working way out never gets here; the wait gives slow teardown 20 s before code 5 reports
    // that it did not end.
    QTest::qWait(kHangLimitMs);
    _exit(5);  // still here: that way out did not end the process
}

TEST_F(MainWindowTest, EveryWayOutHangsUpRemovesTheRoutesAndRestoresTheHosts) {
    // The threadsafe style re-runs the test binary for each death test, so every child starts from
    // a fresh process rather than a fork of one that already runs Qt threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        WayOut way;
    } cases[] = {
        {"the tray's exit", WayOut::TrayExit},
        {"the close prompt's exit", WayOut::PromptExit},
        {"SIGTERM", WayOut::Signal},
        {"the event loop's end", WayOut::EventLoopEnd},
    };
    for (const auto& c : cases) {
        // The child must exit with 0 and its standard error must contain the nothing-left report;
        // the case name tags any failure.
        EXPECT_EXIT(ConnectThenLeave(*this, &MainWindowTest::Open, tunnel_, dir_, c.way),
                    ::testing::ExitedWithCode(0), "left behind: nothing")
            << c.name;
    }
}

// The first instance claims a lock in a private runtime directory; the second process is pointed
// at the same directory and the offscreen platform, so it must find the first, wake it and exit 0.
TEST(SecondStartTest, ASecondStartBringsTheFirstForwardAndExitsZero) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    SingleInstance first(runtime.path());
    ASSERT_EQ(first.ClaimOrWakeFirst(), SingleInstance::Claim::First);
    int broughtForward = 0;
    first.SetBringForward([&] { ++broughtForward; });

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(LARKWAY_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted());
    // Pumping events rather than blocking lets the first instance receive the wake-up while the
    // second is still running.
    ASSERT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(PumpUntil([&] { return broughtForward == 1; }));
}

}  // namespace
