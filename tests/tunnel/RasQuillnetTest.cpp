// The dial-up link against a stand-in pppd: the kernel here has no PPP, so a small program
// (tests/fixtures/StandInPppd.cpp) takes pppd's place at the process boundary. It is started
// exactly as pppd is, reads the password from where the link hands it, refuses to run when the
// password reaches its command line or environment, and behaves as each test tells it through
// its environment: link up on a TUN interface, authentication failure, no kernel PPP, or hang.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "TunnelTestSupport.h"
#include "fakes/NetSandbox.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/DialUp.h"
#include "os/FileMode.h"
#include "tunnel/GameList.h"
#include "tunnel/RasQuillnet.h"
#include "tunnel/RouteInstaller.h"

namespace {

const QString kPassword = QStringLiteral("s3cret pass;$(id)");

// Runs the body in a child that is the first process of a new PID namespace, with that
// namespace's /proc, and returns the body's result (100 and above: the set-up failed). Process
// numbers there are small and can be handed out again on purpose (ns_last_pid). The
// namespace, and whatever still runs in it, ends with the body.
int RunAsInitOfNewPidNamespace(const std::function<int()>& body) {
    const pid_t outer = fork();
    if (outer < 0) return 100;
    if (outer == 0) {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) _exit(101);
        const pid_t init = fork();
        if (init < 0) _exit(102);
        if (init == 0) {
            if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                _exit(103);
            _exit(body());
        }
        int status = 0;
        while (waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 104);
    }
    int status = 0;
    while (waitpid(outer, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 105;
}

// The next process started in this PID namespace gets this number, when it is free.
bool HandOutNextPid(int pid) {
    QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    return lastPid.open(QIODevice::WriteOnly) && lastPid.write(QByteArray::number(pid - 1)) > 0;
}

class RasQuillnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (net_sandbox::Available()) {
            std::string whyNot;
            ASSERT_TRUE(EnterFreshNetworkNamespace(&whyNot)) << whyNot;
        }
        ASSERT_TRUE(QDir().mkpath(Peers()));
        ASSERT_TRUE(QDir().mkpath(Run()));
        SetTunnelSetting("PppdPath", QStringLiteral(LARKWAY_STANDIN_PPPD));
        SetTunnelSetting("PeersDir", Peers());
        SetTunnelSetting("PidDir", Run());
        SetTunnelSetting("DialTimeLimit", "2");
        qputenv("LARKWAY_STANDIN_PPPD_PEERS", Peers().toUtf8());
        qputenv("LARKWAY_STANDIN_PPPD_PIDDIR", Run().toUtf8());
        qputenv("LARKWAY_STANDIN_PPPD_REPORT", Report().toUtf8());
        Mode("up");
    }
    void TearDown() override {
        // Nothing stays behind: no peers file, no pppd, no pid file, no interface.
        const std::optional<int> pid = os::LivePidFromFile(PidFile());
        link_.HangUp();
        if (pid) {
            EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000));
        }
        EXPECT_TRUE(QDir(Peers()).isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(PidFile()); }, 5000));
        EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, 5000));
    }

    static void Mode(const char* mode) { qputenv("LARKWAY_STANDIN_PPPD_MODE", mode); }
    QString Peers() const { return dir_.FilePath("peers"); }
    QString Run() const { return dir_.FilePath("run"); }
    QString PidFile() const { return Run() + "/ppp-Larkway.pid"; }
    QString Report() const { return dir_.FilePath("pppd-report"); }
    // The values the stand-in recorded under a key, in order.
    QStringList Reported(const QString& key) const {
        QStringList values;
        for (const QByteArray& line : dir_.ReadFile("pppd-report").split('\n'))
            if (line.startsWith(key.toUtf8() + '='))
                values.append(QString::fromUtf8(line.mid(key.size() + 1)));
        return values;
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    CRasQuillnet link_;
};

}  // namespace

TEST_F(RasQuillnetTest, CreateEntryWritesThePeersFile) {
    ASSERT_TRUE(link_.CreateEntry("vpn1.larkway.example", kOptionSetGameRoutesOnly));
    const QString entry = Peers() + "/Larkway";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\npty \"/usr/sbin/pptp vpn1.larkway.example --nolaunchpppd\"\n"));
    EXPECT_TRUE(text.contains("\nnodefaultroute\n"));
    EXPECT_EQ(os::FileModeBits(entry), 0644);
    QFile::remove(entry);
}

TEST_F(RasQuillnetTest, RefusedAddressesAndUnwritableEntriesDialNothing) {
    for (const QString address : {"", "a b", "x;reboot", "$(id)", "-oProxy", "198.51.100.7 x"}) {
        EXPECT_FALSE(link_.Connect(address, "player", kPassword, kOptionSetGameRoutesOnly));
    }
    SetTunnelSetting("PeersDir", dir_.FilePath("no-such-directory"));
    EXPECT_FALSE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>(7, u"Failed to create SurrogateConnection!"_qs));
    EXPECT_FALSE(QFile::exists(Report()));  // pppd never ran
}

TEST_F(RasQuillnetTest, ALinkComesUpAndHangsUp) {
    REQUIRE_NET_SANDBOX();
    ASSERT_TRUE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_TRUE(boxes_.Texts().empty());
    EXPECT_TRUE(link_.IsConnected());
    // The password arrived through the pipe, and nowhere else.
    EXPECT_EQ(Reported("user"), QStringList{"player"});
    EXPECT_EQ(Reported("password"), QStringList{kPassword});
    EXPECT_EQ(Reported("leak"), QStringList{"none"});
    EXPECT_TRUE(Reported("peers").value(0).contains(
        "|pty \"/usr/sbin/pptp 198.51.100.7 --nolaunchpppd\"|"));
    EXPECT_TRUE(QDir(Peers()).isEmpty());
    EXPECT_EQ(FindLocalAddresses(), QStringList{"172.16.0.10"});

    const std::optional<int> pid = os::LivePidFromFile(PidFile());
    ASSERT_TRUE(pid);
    EXPECT_EQ(Reported("up"), QStringList{QString::number(*pid)});
    const os::ProcessHandle watch = link_.WatchLink();
    EXPECT_TRUE(link_.HangUp());
    EXPECT_FALSE(link_.IsConnected());
    EXPECT_TRUE(watch.WaitForEnd(5000));
    EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000));
    EXPECT_TRUE(
        WaitUntil([&] { return Reported("hungup") == QStringList{QString::number(*pid)}; }, 5000));
    EXPECT_FALSE(link_.HangUp());
}

TEST_F(RasQuillnetTest, TheDialledLinkCarriesTheGameRoutes) {
    REQUIRE_NET_SANDBOX();
    GameTable::Instance().Reset();
    WriteScrambledFile(dir_, "glist.dat", "g,Game,x,7,");
    WriteScrambledFile(dir_, "rlist.dat", "7:198.51.100.0,255.255.255.0#");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    const QStringList preDial = FindLocalAddresses();
    ASSERT_TRUE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    InstallGameRoutes(u"Game", preDial);
    EXPECT_TRUE(
        WaitUntil([] { return RoutesOf("ppp0").contains("198.51.100.0/24 scope link"); }, 5000));
    GameTable::Instance().Reset();
}

TEST_F(RasQuillnetTest, DialFailuresShowTheirMessages) {
    const struct {
        const char* mode;
        QString message;
    } cases[] = {
        {"auth-fail", u"账号异常，请联系客服！"_qs},
        {"no-kernel", u"连接错误请选择其他线路连接"_qs},
        {"hang", u"连接错误请选择其他线路连接"_qs},  // given up after the dial time limit
    };
    for (const auto& c : cases) {
        Mode(c.mode);
        RecordingMessageBox boxes;
        EXPECT_FALSE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly))
            << c.mode;
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message}) << c.mode;
        EXPECT_FALSE(link_.IsConnected());
        EXPECT_TRUE(QDir(Peers()).isEmpty()) << c.mode;
    }
    // Each dial logged in once: a wrong password is not tried again.
    EXPECT_EQ(Reported("login"), QStringList{"player"});
    // The hanging pppd was stopped when the dial gave up.
    const QStringList hanging = Reported("hanging");
    ASSERT_EQ(hanging.size(), 1);
    EXPECT_FALSE(os::IsProcessAlive(hanging[0].toInt()));
    EXPECT_EQ(Reported("leak"), QStringList(3, "none"));
}

TEST_F(RasQuillnetTest, ServersOfferingWhatTheEntryAcceptsBringTheLinkUp) {
    REQUIRE_NET_SANDBOX();
    const struct {
        const char* auth;
        const char* encryption;
        bool up;
    } cases[] = {
        {"chap", "none", true},       {"chap", "optional", true},  {"mschap", "none", true},
        {"mschap", "optional", true}, {"mschap-v2", "none", true}, {"mschap-v2", "optional", true},
        {"pap", "optional", false},   {"eap", "optional", false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.auth) + '/' + c.encryption;
        qputenv("LARKWAY_STANDIN_PPPD_SERVER_AUTH", c.auth);
        qputenv("LARKWAY_STANDIN_PPPD_SERVER_ENCRYPTION", c.encryption);
        RecordingMessageBox boxes;
        EXPECT_EQ(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly),
                  c.up)
            << name;
        EXPECT_EQ(boxes.Texts(),
                  c.up ? std::vector<QString>{} : std::vector<QString>{kDialOtherFailureMessage})
            << name;
        const std::optional<int> pid = os::LivePidFromFile(PidFile());
        link_.HangUp();
        if (pid) EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000)) << name;
        EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(PidFile()); }, 5000)) << name;
    }
    qunsetenv("LARKWAY_STANDIN_PPPD_SERVER_AUTH");
    qunsetenv("LARKWAY_STANDIN_PPPD_SERVER_ENCRYPTION");
    // One login per dial, failed or not.
    EXPECT_EQ(Reported("login").size(), std::size(cases));
}

TEST_F(RasQuillnetTest, APppdAlreadyRunningForTheEntryIs756) {
    QFile pidFile(PidFile());
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
    pidFile.write(QByteArray::number(getpid()) + "\nppp0\n");  // a live process
    pidFile.close();
    EXPECT_FALSE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{kDialAlreadyDialingMessage});
    EXPECT_FALSE(QFile::exists(Report()));
    QFile::remove(PidFile());
}

TEST_F(RasQuillnetTest, ASecondConnectHangsUpTheFirstLink) {
    REQUIRE_NET_SANDBOX();
    ASSERT_TRUE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    const std::optional<int> first = os::LivePidFromFile(PidFile());
    ASSERT_TRUE(first);
    ASSERT_TRUE(link_.Connect("198.51.100.8", "player", kPassword, kOptionSetGameRoutesOnly));
    const std::optional<int> second = os::LivePidFromFile(PidFile());
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(os::IsProcessAlive(*first));
    EXPECT_TRUE(Reported("hungup").contains(QString::number(*first)));
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(RasQuillnetTest, DestroyingTheLinkHangsUp) {
    REQUIRE_NET_SANDBOX();
    std::optional<int> pid;
    {
        CRasQuillnet link;
        ASSERT_TRUE(link.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
        pid = os::LivePidFromFile(PidFile());
    }
    ASSERT_TRUE(pid);
    EXPECT_TRUE(os::WaitForProcessEnd(*pid, 5000));
}

TEST_F(RasQuillnetTest, ALinkWhosePppdEndedIsNoLongerConnected) {
    REQUIRE_NET_SANDBOX();
    // Dropped by the server (pppd exits by itself), and pppd killed from outside.
    for (const bool dropped : {true, false}) {
        qputenv("LARKWAY_STANDIN_PPPD_DROP_AFTER_MS", dropped ? "300" : "0");
        ASSERT_TRUE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
        const std::optional<int> pid = os::LivePidFromFile(PidFile());
        ASSERT_TRUE(pid);
        EXPECT_TRUE(link_.IsConnected());
        // What a window watches: a descriptor that becomes readable when the link ends.
        const os::ProcessHandle watch = link_.WatchLink();
        ASSERT_TRUE(watch.IsOpen());
        EXPECT_EQ(watch.Pid(), *pid);
        EXPECT_FALSE(watch.HasEnded());
        if (!dropped) ASSERT_EQ(kill(*pid, SIGKILL), 0);
        EXPECT_TRUE(watch.WaitForEnd(20000)) << dropped;
        EXPECT_FALSE(link_.IsConnected()) << dropped;
        EXPECT_TRUE(link_.HangUp());  // forgets the ended link; signals nobody
        EXPECT_FALSE(link_.HangUp());
        EXPECT_FALSE(link_.WatchLink().IsOpen());
        EXPECT_TRUE(watch.HasEnded());  // the caller's watch outlives the link's handle
        QFile::remove(PidFile());       // a killed pppd leaves its pid file behind
    }
    qunsetenv("LARKWAY_STANDIN_PPPD_DROP_AFTER_MS");
    EXPECT_EQ(Reported("dropped").size(), 1);
}

TEST_F(RasQuillnetTest, HangingUpAnEndedLinkNeverSignalsTheProcessThatReusedItsNumber) {
    REQUIRE_NET_SANDBOX();
    const int result = RunAsInitOfNewPidNamespace([this] {
        CRasQuillnet link;
        if (!link.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly)) return 1;
        const std::optional<int> pppd = os::LivePidFromFile(PidFile());
        if (!pppd) return 2;
        // pppd dies; as the namespace's first process we collect it, which frees its number.
        kill(*pppd, SIGKILL);
        while (waitpid(*pppd, nullptr, 0) < 0 && errno == EINTR) {
        }
        QFile::remove(PidFile());
        if (!HandOutNextPid(*pppd)) return 3;
        const pid_t bystander = fork();
        if (bystander == 0) {
            for (;;) pause();
        }
        if (bystander != *pppd) return 4;  // the number was not handed out again
        const bool connected = link.IsConnected();
        link.HangUp();
        QThread::msleep(300);
        const bool bystanderAlive = waitpid(bystander, nullptr, WNOHANG) == 0;
        kill(bystander, SIGKILL);
        if (!bystanderAlive) return 6;
        return connected ? 5 : 0;
    });
    EXPECT_EQ(result, 0) << "1 dial failed, 2 no pppd, 3/4 pid not reused, 5 still connected, "
                            "6 the bystander was signalled, 100+ namespace set-up";
}

TEST_F(RasQuillnetTest, AnAbandonedDialStopsTheStartingPppdAndTheNextDialWorks) {
    REQUIRE_NET_SANDBOX();
    // Long enough that a dial running to its time limit cannot pass for an abandoned one.
    SetTunnelSetting("DialTimeLimit", "60");
    constexpr int kHangGuardMs = 20000;  // an abandoned dial returns in well under 2 s
    Mode("hang");
    std::atomic_bool done = false;
    bool dialled = true;
    std::thread dial([&] {
        dialled = link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly);
        done = true;
    });
    const bool started = WaitUntil([&] { return !Reported("hanging").isEmpty(); }, kHangGuardMs);
    const auto abandonedAt = std::chrono::steady_clock::now();
    link_.AbandonDial();
    const bool returned = WaitUntil([&] { return done.load(); }, kHangGuardMs);
    if (!returned) kill(Reported("hanging").value(0).toInt(), SIGKILL);  // let the dial end
    dial.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(returned) << "the dial ran on after it was abandoned";
    std::printf("abandoned dial returned after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - abandonedAt)
                                           .count()));
    EXPECT_FALSE(dialled);
    EXPECT_FALSE(os::IsProcessAlive(Reported("hanging").value(0).toInt()));
    EXPECT_TRUE(QDir(Peers()).isEmpty());
    EXPECT_FALSE(link_.IsConnected());
    EXPECT_TRUE(boxes_.Texts().empty());  // given up on purpose: no failure to tell

    Mode("up");
    EXPECT_TRUE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_TRUE(link_.IsConnected());
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(RasQuillnetTest, AbandoningBeforeTheDialStartsGivesUpThatDialOnly) {
    // An abandon that comes before the dial has begun is not lost: that dial starts no pppd.
    link_.AbandonDial();
    EXPECT_FALSE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_FALSE(QFile::exists(Report()));
    EXPECT_TRUE(boxes_.Texts().empty());
    // Withdrawn, or taken by a dial: the next dial runs.
    link_.AbandonDial();
    link_.ClearAbandon();
    Mode("no-kernel");
    EXPECT_FALSE(link_.Connect("198.51.100.7", "player", kPassword, kOptionSetGameRoutesOnly));
    EXPECT_EQ(Reported("leak"), QStringList{"none"});
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{kDialOtherFailureMessage});
}

TEST_F(RasQuillnetTest, HangUpWithoutALinkReturnsFalse) {
    EXPECT_FALSE(link_.IsConnected());
    EXPECT_FALSE(link_.HangUp());
}
