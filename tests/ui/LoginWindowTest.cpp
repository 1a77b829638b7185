/*
 * Drives the login window and the application's start-up against a local dev service inside the
 * network sandbox. SetUp writes that service's accounts and one loopback node, points the settings
 * at it and sets the network state to idle; OpenWindow then shows a window and serves its events
 * until its start-up steps are done. DrainWorkers and WaitForWorkers keep the event loop running
 * while background workers finish, since those workers call back into the GUI thread.
 * StalledService swaps in a service that never answers one page, and WindowThreadProbe measures
 * whether the window thread was blocked meanwhile. RecordingApp runs the real InitInstance but
 * records, instead of running, what would go to the main window.
 */
#include "ui/CLoginDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>

#include "app/NetworkCheck.h"
#include "core/NetworkState.h"
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "fakes/NetSandbox.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "service/AccountStore.h"
#include "service/DevServiceProcess.h"
#include "ui/QuillnetApp.h"

namespace {

using namespace std::chrono_literals;

// Accounts of the local service: user|password|term|balance|online|service|extra|name|expired|update
const QByteArray kAccounts =
    "demo|demo123|2030-12-31|88|0|19|30|VIP 加速|0|0\n"
    "玩家一号|密码 & +|2030-06-30|12|0|7|3|标准|0|0\n"
    "update|secret|2030-06-30|5|0|19|30|VIP|0|1\n";

// One node on loopback keeps the start-up check short.
const QByteArray kNodes = "本机-127.0.0.1-1-lo-19-x-0";

// Reads the updater key from the dev service's shipped data; SetUp stores it in the Service
// settings before any window opens.
QString DemoPublicKey() {
    QFile file(ShippedDevServiceData() + "/demo-updater.pub");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(file.readAll().trimmed());
}

// Waits, serving the window's event loop, until the window's start-up steps are done (the
// network check's decision and the remembered account run once it is shown).
void WaitForStartUp(CLoginDlg& window) {
    // Up to 500 waits of 20 ms, about 10 s; each qWait runs the event loop, which the window's
    // start-up steps need in order to advance.
    for (int i = 0; i < 500 && !window.StartUpDone(); ++i) QTest::qWait(20);
    ASSERT_TRUE(window.StartUpDone()) << "the window's start-up steps did not end";
}

// A service whose page `page` reads the request and never answers; the client gives up after
// stallSeconds.
constexpr int kStallSeconds = 3;
std::unique_ptr<DevServiceProcess> StalledService(const char* page,
                                                  int stallSeconds = kStallSeconds) {
    // The stalled service gets the same accounts and node as the fixture's, and UseForService
    // makes it the one the program talks to from here on.
    auto service = std::make_unique<DevServiceProcess>(
        QStringList{"--fault", "stall", "--fault-page", page});
    EXPECT_TRUE(service->IsRunning());
    service->WriteDataFile("accounts.txt", kAccounts);
    service->WriteDataFile("nodes.txt", kNodes);
    service->UseForService();
    // Connect and receive timeouts are set to the stall length, so a request to the stalled page
    // gives up after stallSeconds, e.g. 3 s by default.
    WriteSetting(u"Service", u"ConnectTimeout", QString::number(stallSeconds));
    WriteSetting(u"Service", u"ReceiveTimeout", QString::number(stallSeconds));
    return service;
}

// A 10 ms timer on the window thread: the longest gap between its ticks is the longest time
// the thread was kept from its events.
class WindowThreadProbe {
public:
    WindowThreadProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        // restart gives the time since the last tick and starts counting again, so each tick
        // measures one gap; a thread blocked for 900 ms yields one gap of about 900.
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { worstGapMs_ = std::max(worstGapMs_, clock_.restart()); });
        clock_.start();
        timer_.start(10);
    }
    qint64 WorstGapMs() {
        timer_.stop();
        // The time since the last tick is included, so a block still in progress when this is
        // called, with no tick after it, still counts.
        return std::max(worstGapMs_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worstGapMs_ = 0;
};

// Lets the start-up workers finish while the GUI thread keeps serving their calls.
void DrainWorkers() {
    // Polls WaitForWorkers with no wait instead of blocking, so the GUI thread keeps serving the
    // workers' calls; up to 300 rounds of 20 ms, about 6 s.
    for (int i = 0; i < 300 && !WaitForWorkers(0ms); ++i) QTest::qWait(20);
    ASSERT_TRUE(WaitForWorkers(0ms)) << "start-up workers still running";
}

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        ASSERT_TRUE(service_.IsRunning());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        service_.WriteDataFile("accounts.txt", kAccounts);
        service_.WriteDataFile("nodes.txt", kNodes);
        service_.UseForService();
        WriteSetting(u"Service", u"SupportSite", service_.HostAndPort());
        WriteSetting(u"Service", u"UpdaterPublicKey", DemoPublicKey());
        // Each test starts the network check from idle, whatever state the previous test left.
        SetNetworkState(kNetStateIdle);
    }
    void TearDown() override {
        // Workers left running by a test are drained here, when the sandbox is available, so they
        // do not run into the next test.
        if (net_sandbox::Available()) DrainWorkers();
    }

    // A login window, shown (which runs its initialisation) and active.
    std::unique_ptr<CLoginDlg> OpenWindow() {
        auto window = std::make_unique<CLoginDlg>();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Waiting here means callers see the remembered account already filled in, as that step
        // runs once the window is shown.
        WaitForStartUp(*window);
        return window;
    }

    static QLineEdit* UserNameBox(CLoginDlg& w) { return w.findChild<QLineEdit*>("user_name"); }
    static QLineEdit* PasswordBox(CLoginDlg& w) { return w.findChild<QLineEdit*>("password"); }
    static QCheckBox* RememberBox(CLoginDlg& w) { return w.findChild<QCheckBox*>("remember"); }
    static QString Status(CLoginDlg& w) { return w.findChild<QLabel*>("status")->text(); }
    static void Type(QLineEdit* box, const QString& text) {
        box->clear();
        // keyClicks refuses text outside Latin-1: send the text in one key event.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    }

    TempProgramDir dir_;
    QTemporaryDir config_;
    DevServiceProcess service_;
    RecordingMessageBox boxes_;
};

TEST_F(LoginWindowTest, EmptyBoxesAreRefusedWithAWarningAndTheFocus) {
    struct Case {
        const char* userName;
        const char* password;
        const char* message;
        const char* focused;
    };
    const Case cases[] = {
        {"", "demo123", "请输入用户名", "user_name"},
        {"demo", "", "请输入密码", "password"},
    };
    auto window = OpenWindow();
    // Draining first keeps the start-up check out of the way, since a login pressed while a check
    // runs is held back.
    DrainWorkers();
    for (const Case& c : cases) {
        // Only the box that this case adds is counted, since earlier cases' boxes stay recorded.
        const size_t before = boxes_.Boxes().size();
        Type(UserNameBox(*window), QString::fromUtf8(c.userName));
        Type(PasswordBox(*window), QString::fromUtf8(c.password));
        QTest::keyClick(UserNameBox(*window), Qt::Key_Return);  // Enter anywhere logs in
        const auto boxes = boxes_.Boxes();
        ASSERT_EQ(boxes.size(), before + 1) << c.message;
        EXPECT_EQ(boxes.back().text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.back().title, "Larkway");
        EXPECT_EQ(boxes.back().icon, MsgIcon::Warning);
        // Focus moves to whichever box was left empty, by its object name.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focused);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(LoginWindowTest, WrongPasswordShowsTheVerdictInABoxAndTheStatusLine) {
    auto window = OpenWindow();
    DrainWorkers();
    Type(UserNameBox(*window), "demo");
    Type(PasswordBox(*window), "wrong");
    QTest::mouseClick(window->findChild<QPushButton*>("IDC_BUTTON_LOGIN"), Qt::LeftButton);
    ASSERT_EQ(boxes_.Texts(), std::vector<QString>{QString::fromUtf8("用户名或密码错误")});
    EXPECT_EQ(Status(*window), QString::fromUtf8("用户名或密码错误"));
    EXPECT_TRUE(window->isVisible());
    // A result of 0 means the dialog was neither accepted nor rejected.
    EXPECT_EQ(window->result(), 0);
}

TEST_F(LoginWindowTest, APressDuringARunningCheckIsIgnored) {
    auto window = OpenWindow();
    DrainWorkers();
    Type(UserNameBox(*window), "demo");
    Type(PasswordBox(*window), "wrong");
    // Waiting in the queue: the status line's message pumping will deliver it mid-login.
    QCoreApplication::postEvent(PasswordBox(*window),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QTest::mouseClick(window->findChild<QPushButton*>("IDC_BUTTON_LOGIN"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(boxes_.Texts().size(), 1u) << "one account check, not a nested second one";
}

TEST_F(LoginWindowTest, RememberedAccountRoundTrip) {
    struct Case {
        const char* name;
        const char* userName;
        const char* password;
        bool remember;
        const char* shownUserName;
        const char* shownPassword;
    };
    const Case cases[] = {
        {"remembered", "demo", "demo123", true, "demo", "demo123"},
        {"forgotten", "demo", "demo123", false, "", ""},
        {"non-ASCII name", "玩家一号", "密码 & +", true, "玩家一号", "密码 & +"},
    };
    for (const Case& c : cases) {
        {
            auto window = OpenWindow();
            Type(UserNameBox(*window), QString::fromUtf8(c.userName));
            Type(PasswordBox(*window), QString::fromUtf8(c.password));
            // click toggles, so it is used only when the box is not already in the wanted state.
            if (RememberBox(*window)->isChecked() != c.remember) RememberBox(*window)->click();
            // Enter from the keypad logs in as well as Return.
            QTest::keyClick(PasswordBox(*window), Qt::Key_Enter);
            EXPECT_EQ(window->result(), QDialog::Accepted) << c.name;
            EXPECT_TRUE(boxes_.Texts().empty()) << c.name;
            // Workers started by the login are drained before the window is destroyed at the end
            // of the block.
            DrainWorkers();
        }
        auto next = OpenWindow();
        EXPECT_EQ(UserNameBox(*next)->text(), QString::fromUtf8(c.shownUserName)) << c.name;
        EXPECT_EQ(PasswordBox(*next)->text(), QString::fromUtf8(c.shownPassword)) << c.name;
        EXPECT_EQ(RememberBox(*next)->isChecked(), c.remember) << c.name;
        DrainWorkers();
    }
}

TEST_F(LoginWindowTest, ARememberedNameWithoutPasswordLeavesTheBoxCleared) {
    // A name stored with an empty password shows the name, but leaves the remember box unchecked.
    AccountStore::Save("demo", "");
    auto window = OpenWindow();
    EXPECT_EQ(UserNameBox(*window)->text(), "demo");
    EXPECT_EQ(PasswordBox(*window)->text(), "");
    EXPECT_FALSE(RememberBox(*window)->isChecked());
}

TEST_F(LoginWindowTest, TheUpdatePathStartsTheUpdaterAndEndsTheProcess) {
    // With the threadsafe style the death test's child re-runs this test binary from its start, so
    // its SetUp makes a fresh program directory of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AccountStore::Save("kept", "as it was");
    // The child process runs this test again from the start: it takes the parent's program
    // directory (and so its settings and service) from the environment.
    const char* kSharedDir = "LARKWAY_TEST_PROGRAM_DIR";
    // Set only when absent, so the child, which inherits the variable, uses the parent's directory
    // instead of its own.
    if (!qEnvironmentVariableIsSet(kSharedDir)) qputenv(kSharedDir, QFile::encodeName(dir_.Path()));
    const QString programDir = QFile::decodeName(qgetenv(kSharedDir));
    // The "update" account has its update field at 1 in kAccounts; the child must end with code 0
    // during the login, and reaching exit(3) means the login carried on.
    EXPECT_EXIT(
        {
            SetProgramDirectory(programDir);
            QDir::setCurrent(programDir);
            auto window = OpenWindow();
            Type(UserNameBox(*window), "update");
            Type(PasswordBox(*window), "secret");
            RememberBox(*window)->setChecked(true);
            QTest::keyClick(PasswordBox(*window), Qt::Key_Return);
            std::fprintf(stderr, "the login went on after the update\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // The demo updater leaves a mark beside itself when it runs.
    const QString mark = dir_.FilePath("update.exe.ran");
    // Waits up to 100 rounds of 50 ms, about 5 s, for the updater's mark, since the updater runs
    // apart from the child that started it.
    for (int i = 0; i < 100 && !QFile::exists(mark); ++i) QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(mark)) << QDir(dir_.Path()).entryList().join(" ").toStdString();
    // The account saved before the child ran is still the one loaded, though the child logged in
    // with remember checked.
    const RememberedAccount remembered = AccountStore::Load();
    EXPECT_EQ(remembered.userName, "kept");
    EXPECT_EQ(remembered.password, "as it was");
}

TEST_F(LoginWindowTest, TheFirstRunShowsItsTextAndProgressThenTheDoneText) {
    std::vector<QString> statuses;
    bool sawProgressBar = false;
    QRect progressGeometry;
    // The window is built but not shown yet, so the 1 ms poll is running before the start-up
    // begins and catches its early texts.
    auto window = std::make_unique<CLoginDlg>();
    QLabel* status = window->findChild<QLabel*>("status");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only changes of the status text are recorded, giving the sequence of texts shown.
        if (statuses.empty() || statuses.back() != status->text()) statuses.push_back(status->text());
        // The progress bar exists only while its worker runs, so its geometry is captured while it
        // can still be found.
        if (auto* bar = window->findChild<QProgressBar*>("12")) {
            sawProgressBar = true;
            progressGeometry = bar->geometry();
        }
    });
    poll.start(1);
    window->show();
    WaitForStartUp(*window);
    DrainWorkers();
    poll.stop();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), kTextFirstNetworkCheck), statuses.end());
    EXPECT_EQ(status->text(), kTextNetworkCheckDone);
    EXPECT_TRUE(sawProgressBar);
    EXPECT_EQ(progressGeometry, QRect(81, 215, 174, 10));
    EXPECT_EQ(window->findChild<QProgressBar*>("12"), nullptr) << "the bar goes with its worker";
    // The fresh program directory has no seti.dat, so this is the first-run path, which writes the
    // file and leaves the state measured.
    EXPECT_TRUE(QFile::exists(dir_.FilePath("seti.dat")));
    EXPECT_EQ(NetworkState(), kNetStateMeasured);

    // A second completion call, such as one arriving late, leaves the done text as it is.
    window->OnNetCheckDone();  // a second completion changes nothing
    EXPECT_EQ(status->text(), kTextNetworkCheckDone);
}

TEST_F(LoginWindowTest, HotSpotTogglesTheRememberBoxAndStillDrags) {
    auto window = OpenWindow();
    DrainWorkers();
    QCheckBox* remember = RememberBox(*window);
    const bool before = remember->isChecked();
    // A click at (220, 145) toggles the remember box; the click at (20, 180) must leave it as that
    // first click set it.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(220, 145));
    EXPECT_NE(remember->isChecked(), before);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 180));
    EXPECT_NE(remember->isChecked(), before) << "a press elsewhere only drags";

    const QPoint start = window->pos();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(220, 145));
    QTest::mouseMove(window.get(), QPoint(260, 165));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 165));
    // The window moves by exactly the mouse's travel: (260 − 220, 165 − 145) = (40, 20).
    EXPECT_EQ(window->pos(), start + QPoint(40, 20));
}

TEST_F(LoginWindowTest, EscapeAndOkCloseNothing) {
    auto window = OpenWindow();
    DrainWorkers();
    // Escape to a box and to the window, and even a direct accept(), all leave the window open
    // with no box shown.
    QTest::keyClick(UserNameBox(*window), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    window->accept();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes_.Texts().empty());
}

// The application with the main window replaced by a recorder of what it was handed.
class RecordingApp : public CQuillnetApp {
public:
    // Stays empty unless RunMainWindow is called, so the tests can tell a handover from none.
    std::optional<LoginRecord> handedOver;

protected:
    void FindProgramDirectory() override {}  // the test's program directory stays
    void RunMainWindow(LoginRecord record) override { handedOver = std::move(record); }
};

// Acts on the login window once the application has opened it and its start-up check has
// ended. Polled from the window's own event loop, so the check's workers are served meanwhile.
void WhenLoginWindowOpens(const std::function<void(CLoginDlg&)>& act) {
    // Heap-allocated and freed with deleteLater after acting once; InitInstance does not return
    // while the login window is up, so the action has to come from a timer the window's event loop
    // serves.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* window = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        // Acts only once start-up is done and no worker runs, so the action does not race the
        // start-up check.
        if (window && window->StartUpDone() && WaitForWorkers(0ms)) {
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start(10);
}

TEST_F(LoginWindowTest, TheCloseButtonEndsTheProgramWithoutTheMainWindow) {
    RecordingApp app;
    WhenLoginWindowOpens([](CLoginDlg& window) {
        QTest::mouseClick(window.findChild<QPushButton*>("IDC_BUTTON_CLOSE"), Qt::LeftButton);
    });
    // InitInstance returns false, and the main window is never handed anything.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(app.handedOver.has_value());
}

TEST_F(LoginWindowTest, ASuccessfulLoginHandsACopyOfTheRecordToTheMainWindow) {
    RecordingApp app;
    WhenLoginWindowOpens([](CLoginDlg& window) {
        Type(UserNameBox(window), "demo");
        Type(PasswordBox(window), "demo123");
        QTest::mouseClick(window.findChild<QPushButton*>("IDC_BUTTON_LOGIN"), Qt::LeftButton);
    });
    // InitInstance returns false here too; handedOver still holds the record after the login
    // window is gone.
    EXPECT_FALSE(app.InitInstance());
    ASSERT_TRUE(app.handedOver.has_value()) << "login window gone, the copy remains";
    // Built from the demo line of kAccounts: balance 88 shown as "88元", the name "VIP 加速", then 19
    // and 30 from its service and extra fields.
    const LoginRecord expected{"demo", "demo123", "2030-12-31", QString::fromUtf8("88元"),
                               QString::fromUtf8("VIP 加速"), 19, 30, 0, 0};
    EXPECT_EQ(*app.handedOver, expected);
}

}  // namespace

namespace {

QPushButton* Button(CLoginDlg& window, const char* key) {
    return window.findChild<QPushButton*>(key);
}

TEST_F(LoginWindowTest, AStalledAccountCheckLeavesTheWindowAnsweringWithItsInputHeld) {
    const auto stalled = StalledService("Checktheuseridentity.asp");
    auto window = OpenWindow();
    DrainWorkers();
    Type(UserNameBox(*window), "demo");
    Type(PasswordBox(*window), "demo123");
    QString statusMeanwhile, nameMeanwhile;
    // Fires 300 ms into the stalled check: reads the status, types "x" into the name box, and
    // presses login again.
    QTimer::singleShot(300ms, window.get(), [&] {
        statusMeanwhile = Status(*window);
        QTest::sendKeyEvent(QTest::Click, UserNameBox(*window), Qt::Key_unknown, "x",
                            Qt::NoModifier);
        nameMeanwhile = UserNameBox(*window)->text();
        QTest::mouseClick(Button(*window, "IDC_BUTTON_LOGIN"), Qt::LeftButton);
    });
    WindowThreadProbe probe;
    // Returns once the check has given up on the service.
    QTest::mouseClick(Button(*window, "IDC_BUTTON_LOGIN"), Qt::LeftButton);
    // With a 3 s stall the worst gap must stay under 1000 ms, so no single wait on the request
    // blocked the thread.
    EXPECT_LT(probe.WorstGapMs(), kStallSeconds * 1000 / 3)
        << "the window thread waited on the request";
    EXPECT_EQ(statusMeanwhile, QString::fromUtf8("正在登陆.."));
    // The name is still "demo", so the "x" typed during the check was held back from the box.
    EXPECT_EQ(nameMeanwhile, "demo") << "typing reached a box during the check";
    // A single box shows the second press started no second check.
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{QString::fromUtf8("无法连接验证服务器.\n")})
        << "one check: the second press was held back";
    // Once the check gives up, the status line returns to the welcome text.
    EXPECT_EQ(Status(*window), QString::fromUtf8("欢迎使用Larkway"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LoginWindowTest, TheCloseButtonEndsTheProgramDuringAStalledAccountCheck) {
    const auto stalled = StalledService("Checktheuseridentity.asp");
    RecordingApp app;
    WhenLoginWindowOpens([](CLoginDlg& window) {
        Type(UserNameBox(window), "demo");
        Type(PasswordBox(window), "demo123");
        // The close press comes 300 ms into the stalled check, while the login click below is
        // still waiting for it.
        QTimer::singleShot(300ms, &window, [&window] {
            QTest::mouseClick(Button(window, "IDC_BUTTON_CLOSE"), Qt::LeftButton);
        });
        QTest::mouseClick(Button(window, "IDC_BUTTON_LOGIN"), Qt::LeftButton);
    });
    EXPECT_FALSE(app.InitInstance());
    // The application installed the real message boxes; the check's worker will still show one.
    InstallMessageBoxPort(&boxes_);
    EXPECT_FALSE(WaitForWorkers(0ms)) << "the window ended only after the check gave up";
    EXPECT_FALSE(app.handedOver.has_value());
}

TEST_F(LoginWindowTest, AStalledStampRequestLeavesTheWindowPaintingAndClosable) {
    // The probe spans the window's first showing, which a sanitized build on a busy machine
    // stretches past a second: the request stalls far longer than that, so a window thread that
    // waited on it still stands out.
    constexpr int kStampStallSeconds = 15;
    const auto stalled = StalledService("IsUpdateIp.html", kStampStallSeconds);
    // An empty seti.dat is enough to count as a cache and send the decision down the stamp path.
    dir_.WriteFile("seti.dat", "");  // a cache exists: the start-up decision asks for the stamp
    auto window = std::make_unique<CLoginDlg>();
    // The decision's wait runs the window's events: act from there, once the window is up.
    bool doneMeanwhile = true;
    QString nameMeanwhile;
    // Fires 300 ms into the stalled stamp request: checks that start-up is not done, types "x",
    // and presses the close button.
    QTimer::singleShot(300ms, window.get(), [&] {
        doneMeanwhile = window->StartUpDone();
        QTest::sendKeyEvent(QTest::Click, UserNameBox(*window), Qt::Key_unknown, "x",
                            Qt::NoModifier);
        nameMeanwhile = UserNameBox(*window)->text();
        QTest::mouseClick(Button(*window, "IDC_BUTTON_CLOSE"), Qt::LeftButton);
    });
    WindowThreadProbe probe;
    window->show();
    // 600 ms lets the single-shot fire and the close take effect, far short of the 15 s stall.
    QTest::qWait(600);
    EXPECT_FALSE(doneMeanwhile) << "the stamp request should still have been waiting";
    EXPECT_EQ(nameMeanwhile, "") << "typing reached a box during the decision";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    // The window closed before start-up finished, so the remembered account was never loaded and
    // the request's worker still runs.
    EXPECT_FALSE(window->StartUpDone()) << "closed: the remembered account is not loaded";
    EXPECT_FALSE(WaitForWorkers(0ms)) << "the window closed only after the request gave up";
    // With a 15 s stall the worst gap must stay under 5000 ms, well above the slow first showing
    // the comment above allows for.
    EXPECT_LT(probe.WorstGapMs(), kStampStallSeconds * 1000 / 3)
        << "the window thread waited on the request";
}

}  // namespace
