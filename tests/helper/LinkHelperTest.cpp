// The root link helper (the real larkway-helper program) in the test's own network namespace,
// its clients run as an unprivileged user through setpriv. The kernel here has no PPP, so the
// stand-in pppd (tests/fixtures/StandInPppd.cpp) takes pppd's place at the process boundary and
// brings up a TUN ppp0; the socket, the access check, the routes and the hosts file are real.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <memory>

#include "app/HelperTunnel.h"
#include "fakes/NetSandbox.h"
#include "fakes/TestEnvironment.h"
#include "linkproto/LinkFrames.h"
#include "linkproto/LinkMessages.h"
#include "os/DialUp.h"
#include "os/LocalStream.h"
#include "tunnel/TunnelTestSupport.h"

namespace {

// Limits that only catch a hang: each step takes well under a second here.
constexpr int kHangLimitMs = 20000;
// The helper's own promise: a dead client's link is gone this soon.
constexpr int kDeadClientCleanUpMs = 2000;
constexpr const char* kPassword = "Zq9-secret-word";
// Not root, and in the helper's group or not: `users` (gid 100) stands for larkway.
constexpr int kUnprivilegedUid = 65534;
constexpr const char* kMemberGroup = "users";
constexpr int kMemberGid = 100;

// A child speaking in lines: commands on its standard input, results on its output.
class LineProcess {
public:
    LineProcess() { process_.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~LineProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kHangLimitMs);
    }

    bool Start(const QString& program, const QStringList& arguments) {
        process_.start(program, arguments);
        return process_.waitForStarted(kHangLimitMs);
    }
    void Send(const QString& line) {
        process_.write((line + u'\n').toUtf8());
        process_.waitForBytesWritten(kHangLimitMs);
    }
    // The first line starting with `prefix` that comes (earlier lines are kept in Seen()).
    QString Await(const QString& prefix, int limitMs = kHangLimitMs) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                seen_ << line;
                if (line.startsWith(prefix)) return line;
            }
            const qint64 left = limitMs - clock.elapsed();
            if (left <= 0) return {};
            if (!process_.waitForReadyRead(static_cast<int>(left)) &&
                process_.state() == QProcess::NotRunning && !process_.canReadLine())
                return {};
        }
    }
    const QStringList& Seen() const { return seen_; }
    qint64 Pid() const { return process_.processId(); }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
    QStringList seen_;
};

class LinkHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        // The unprivileged client reaches the socket through these directories, whatever the
        // umask made them.
        const auto passable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(dir_.Path(), passable);
        ASSERT_TRUE(QDir().mkpath(dir_.FilePath("sock")));
        QFile::setPermissions(dir_.FilePath("sock"), passable);
        // The stand-in takes its part from the environment it inherits through the helper.
        ASSERT_TRUE(UseStandInPppd(dir_, QStringLiteral(LARKWAY_STANDIN_PPPD)));
        WriteScrambledFile(dir_, "rlist.dat",
                           "7:198.51.100.0,255.255.255.0;203.0.113.0,255.255.255.0#");
        // A hosts file changed while linked, and the copy the helper puts back.
        dir_.WriteFile("hosts", "127.0.0.1 localhost\n198.51.100.9 game.test\n");
        dir_.WriteFile("hostslkbk", "127.0.0.1 localhost\n");
        ASSERT_TRUE(StartHelper());
    }

    void TearDown() override {
        helper_.reset();
        // Whatever a failed case left: no pppd outlives the test.
        if (const std::optional<int> pid = LinkPid()) {
            ::kill(*pid, SIGTERM);
            os::WaitForProcessEnd(*pid, 5000);
        }
        EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, 5000));
    }

    QString SocketPath() const { return dir_.FilePath("sock/helper.sock"); }
    QString PidFile() const { return dir_.FilePath("run/ppp-Larkway.pid"); }
    std::optional<int> LinkPid() const { return os::LivePidFromFile(PidFile()); }
    bool HostsRestored() const {
        return dir_.ReadFile("hosts") == "127.0.0.1 localhost\n" &&
               !QFile::exists(dir_.FilePath("hostslkbk"));
    }

    // The helper making its own socket, or (`activated`) handed it by systemd's socket
    // activation tool, as the socket unit does.
    bool StartHelper(bool activated = false, int idleExitSeconds = 0) {
        QFile::remove(SocketPath());
        helper_ = std::make_unique<LineProcess>();
        const QStringList options{"--program-dir", dir_.Path(), "--group", kMemberGroup,
                                  "--idle-exit", QString::number(idleExitSeconds)};
        const bool started =
            activated ? helper_->Start("systemd-socket-activate",
                                       QStringList{"--listen=" + SocketPath(),
                                                   // passes on only what it is told to
                                                   "--setenv=LARKWAY_STANDIN_PPPD_MODE",
                                                   "--setenv=LARKWAY_STANDIN_PPPD_PEERS",
                                                   "--setenv=LARKWAY_STANDIN_PPPD_PIDDIR",
                                                   "--setenv=LARKWAY_STANDIN_PPPD_REPORT",
                                                   LARKWAY_HELPER} +
                                           options)
                      : helper_->Start(LARKWAY_HELPER, QStringList{"--listen", SocketPath()} +
                                                           options);
        if (!started) return false;
        if (!WaitUntil([this] { return QFile::exists(SocketPath()); }, kHangLimitMs)) return false;
        // The socket unit's SocketGroup= and SocketMode=.
        const QByteArray socket = QFile::encodeName(SocketPath());
        return !activated || (::chown(socket, 0, kMemberGid) == 0 && ::chmod(socket, 0660) == 0);
    }

    // The client as the unprivileged user, in the helper's group or not.
    std::unique_ptr<LineProcess> StartClient(bool member) {
        auto client = std::make_unique<LineProcess>();
        QStringList arguments{QStringLiteral("--reuid=%1").arg(kUnprivilegedUid),
                              QStringLiteral("--regid=%1").arg(kUnprivilegedUid)};
        arguments << (member ? QStringLiteral("--groups=%1").arg(kMemberGid)
                             : QStringLiteral("--clear-groups"));
        arguments << QStringLiteral(LARKWAY_LINK_CLIENT) << SocketPath();
        EXPECT_TRUE(client->Start("setpriv", arguments));
        return client;
    }

    static QString DialLine() {
        return QStringLiteral("dial 198.51.100.7 player %1 1").arg(kPassword);
    }

    TempProgramDir dir_;
    std::unique_ptr<LineProcess> helper_;
};

TEST_F(LinkHelperTest, AMemberDialsRoutesTheGameAndHangsUp) {
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_EQ(client->Await("dial"), "dial 1") << client->Seen().join('\n').toStdString();
    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);

    client->Send("routes 7");
    EXPECT_EQ(client->Await("routes"), "routes found=1 installed=2 failed=0");
    const QStringList routes = RoutesOf("ppp0");
    EXPECT_TRUE(routes.filter("198.51.100.0/24").size() == 1) << routes.join('|').toStdString();
    EXPECT_TRUE(routes.filter("203.0.113.0/24").size() == 1) << routes.join('|').toStdString();

    client->Send("hangup");
    EXPECT_EQ(client->Await("hangup"), "hangup 1");
    EXPECT_TRUE(os::WaitForProcessEnd(*pid, kHangLimitMs));
    EXPECT_TRUE(WaitUntil([] { return !InterfaceExists("ppp0"); }, kHangLimitMs));

    client->Send("shutdown");
    EXPECT_EQ(client->Await("shutdown"), "shutdown");
    EXPECT_TRUE(HostsRestored());
    EXPECT_TRUE(client->Seen().filter("message:").isEmpty()) << client->Seen().join('\n').toStdString();
}

TEST_F(LinkHelperTest, ANonMemberIsRefusedAndNothingRuns) {
    // First the socket's mode turns the stranger away; then, with the socket opened to
    // everyone by mistake, the helper's own check of the peer does.
    for (const bool socketOpenToAll : {false, true}) {
        if (socketOpenToAll) {
            ASSERT_EQ(::chmod(QFile::encodeName(SocketPath()), 0666), 0);
        }
        const auto stranger = StartClient(false);
        stranger->Send(DialLine());
        EXPECT_EQ(stranger->Await("message:"), "message: " + kHelperRefusedMessage)
            << socketOpenToAll;
        EXPECT_EQ(stranger->Await("dial"), "dial 0");
        EXPECT_FALSE(QFile::exists(dir_.FilePath("pppd-report")));  // no pppd was started
        EXPECT_TRUE(QDir(dir_.FilePath("peers")).isEmpty());
        EXPECT_EQ(dir_.ReadFile("hostslkbk"), "127.0.0.1 localhost\n");  // nothing touched
    }

    const auto member = StartClient(true);
    member->Send(DialLine());
    EXPECT_EQ(member->Await("dial"), "dial 1");
}

// One raw request on a connection of its own; the reply, or nullopt when none came.
std::optional<linkproto::Reply> RawExchange(const QString& socketPath, const QByteArray& bytes,
                                            bool* closedAfter) {
    const os::LocalStream stream = os::LocalStream::Connect(socketPath);
    if (!stream.IsOpen() || !stream.WriteAll(bytes)) return std::nullopt;
    linkproto::FrameReader frames(linkproto::kMaxReplyBytes);
    QByteArray message;
    char buffer[4096];
    std::optional<linkproto::Reply> reply;
    while (!reply) {
        const qsizetype n = stream.Read(buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        frames.Append(QByteArrayView(buffer, n));
        if (frames.Next(message) == linkproto::FrameReader::Status::Message)
            reply = linkproto::DecodeReply(message);
    }
    if (closedAfter) {
        // A second request on the same connection: answered only if it stayed open.
        linkproto::Request state;
        state.id = 77;
        state.kind = linkproto::RequestKind::LinkState;
        stream.WriteAll(*linkproto::Frame(linkproto::EncodeRequest(state), linkproto::kMaxRequestBytes));
        const qsizetype n = stream.Read(buffer, sizeof buffer);
        *closedAfter = n <= 0;
    }
    return reply;
}

QByteArray Framed(const QByteArray& message) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(message.size()), frame.data());
    return frame + message;
}

TEST_F(LinkHelperTest, MalformedRequestsGetAnErrorAndTheHelperKeepsServing) {
    linkproto::Request dial;
    dial.id = 5;
    dial.kind = linkproto::RequestKind::Dial;
    dial.serverAddress = "198.51.100.7;reboot";
    dial.userName = "player";
    dial.password = kPassword;
    dial.optionSet = 1;
    linkproto::Request routes;
    routes.id = 6;
    routes.kind = linkproto::RequestKind::InstallRoutes;
    routes.routeKey = "999";
    QByteArray oversized(4, '\0');
    qToBigEndian<quint32>(linkproto::kMaxRequestBytes + 1, oversized.data());
    oversized += QByteArray(64, 'x');

    struct Case {
        const char* what;
        QByteArray bytes;
        linkproto::ErrorCode error;
        bool closes;
    };
    const Case cases[] = {
        {"truncated", Framed(QByteArray::fromHex("000000")), linkproto::ErrorCode::Malformed, true},
        {"oversized", oversized, linkproto::ErrorCode::Malformed, true},
        {"bad address", Framed(linkproto::EncodeRequest(dial)), linkproto::ErrorCode::Malformed, true},
        {"unknown route key", Framed(linkproto::EncodeRequest(routes)),
         linkproto::ErrorCode::UnknownRouteKey, false},
        {"wrong type", Framed(QByteArray::fromHex("0000000963")), linkproto::ErrorCode::Malformed, true},
    };
    for (const Case& c : cases) {
        bool closed = false;
        const std::optional<linkproto::Reply> reply = RawExchange(SocketPath(), c.bytes, &closed);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->kind, linkproto::ReplyKind::Error) << c.what;
        EXPECT_EQ(reply->error, c.error) << c.what;
        EXPECT_EQ(closed, c.closes) << c.what;
    }
    EXPECT_FALSE(QFile::exists(dir_.FilePath("pppd-report")));
    EXPECT_EQ(helper_->Process().state(), QProcess::Running);

    const auto member = StartClient(true);
    member->Send(DialLine());
    EXPECT_EQ(member->Await("dial"), "dial 1");
}

TEST_F(LinkHelperTest, ConnectionsPastTheHelpersLimitAreTurnedAwayUntilOthersClose) {
    linkproto::Request state;
    state.id = 1;
    state.kind = linkproto::RequestKind::LinkState;
    const QByteArray request = Framed(linkproto::EncodeRequest(state));
    std::vector<std::unique_ptr<os::LocalStream>> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<os::LocalStream>(os::LocalStream::Connect(SocketPath())));
        ASSERT_TRUE(held.back()->IsOpen());
    }
    // Each held one is served (so all sixteen are in), and the next is turned away.
    for (const auto& stream : held) {
        ASSERT_TRUE(stream->WriteAll(request));
        char buffer[64];
        ASSERT_GT(stream->Read(buffer, sizeof buffer), 0);
    }
    const std::optional<linkproto::Reply> turnedAway = RawExchange(SocketPath(), request, nullptr);
    ASSERT_TRUE(turnedAway);
    EXPECT_EQ(turnedAway->kind, linkproto::ReplyKind::Error);
    EXPECT_EQ(turnedAway->error, linkproto::ErrorCode::Busy);

    held.clear();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::optional<linkproto::Reply> reply = RawExchange(SocketPath(), request, nullptr);
            return reply && reply->kind == linkproto::ReplyKind::LinkState;
        },
        kHangLimitMs));
}

TEST_F(LinkHelperTest, AClientKilledWhileLinkedHasItsLinkHungUpAndHostsRestored) {
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_EQ(client->Await("dial"), "dial 1");
    client->Send("routes 7");
    ASSERT_EQ(client->Await("routes"), "routes found=1 installed=2 failed=0");
    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(client->Pid()), SIGKILL);
    ASSERT_TRUE(os::WaitForProcessEnd(*pid, kHangLimitMs));
    ASSERT_TRUE(WaitUntil([this] { return !InterfaceExists("ppp0") && HostsRestored(); },
                          kHangLimitMs));
    const qint64 took = clock.elapsed();
    std::printf("link hung up and hosts restored %lld ms after the client was killed\n",
                static_cast<long long>(took));
    EXPECT_LE(took, kDeadClientCleanUpMs);
}

TEST_F(LinkHelperTest, AHelperEndedBySignalHangsUpAndRemovesItsSocket) {
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_EQ(client->Await("dial"), "dial 1");
    const std::optional<int> pid = LinkPid();
    ASSERT_TRUE(pid);

    ::kill(static_cast<pid_t>(helper_->Pid()), SIGTERM);
    ASSERT_TRUE(helper_->Process().waitForFinished(kHangLimitMs));
    EXPECT_EQ(helper_->Process().exitCode(), 0);
    EXPECT_FALSE(QFile::exists(SocketPath()));
    EXPECT_TRUE(os::WaitForProcessEnd(*pid, kHangLimitMs));
    EXPECT_TRUE(HostsRestored());
    EXPECT_EQ(client->Await("ended"), "ended");
}

TEST_F(LinkHelperTest, AKilledHelperIsNoticedAndARestartedOneDialsAgain) {
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_EQ(client->Await("dial"), "dial 1");

    ::kill(static_cast<pid_t>(helper_->Pid()), SIGKILL);
    EXPECT_EQ(client->Await("ended"), "ended");
    client->Send("up");
    EXPECT_EQ(client->Await("up"), "up 0");

    // As the service manager would: a new helper on the socket. It ends the orphaned link.
    ASSERT_TRUE(StartHelper());
    client->Send(DialLine());
    EXPECT_EQ(client->Await("dial"), "dial 1") << client->Seen().join('\n').toStdString();
}

TEST_F(LinkHelperTest, AClientKilledWhileDialingLeavesNoLinkBehind) {
    qputenv("LARKWAY_STANDIN_PPPD_MODE", "hang");
    helper_.reset();
    ASSERT_TRUE(StartHelper());
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_TRUE(WaitUntil([this] { return QFile::exists(dir_.FilePath("pppd-report")); },
                          kHangLimitMs));  // the dial's pppd runs
    ::kill(static_cast<pid_t>(client->Pid()), SIGKILL);
    // The abandoned dial ends, then the helper restores the hosts file.
    EXPECT_TRUE(WaitUntil([this] { return QDir(dir_.FilePath("peers")).isEmpty() && HostsRestored(); },
                          kHangLimitMs));
    EXPECT_FALSE(LinkPid());
    EXPECT_FALSE(InterfaceExists("ppp0"));
    EXPECT_EQ(helper_->Process().state(), QProcess::Running);
}

TEST_F(LinkHelperTest, UnderSocketActivationTheHelperServesAndEndsWhenIdle) {
    helper_.reset();
    ASSERT_TRUE(StartHelper(true, 1));
    // The activation tool holds the socket; the helper starts with the first connection.
    const auto client = StartClient(true);
    client->Send(DialLine());
    ASSERT_EQ(client->Await("dial"), "dial 1") << client->Seen().join('\n').toStdString();
    client->Send("hangup");
    ASSERT_EQ(client->Await("hangup"), "hangup 1");
    client->Send("quit");
    ASSERT_TRUE(client->Process().waitForFinished(kHangLimitMs));
    // No client and no link: it ends by itself after its idle second.
    ASSERT_TRUE(helper_->Process().waitForFinished(kHangLimitMs));
    EXPECT_EQ(helper_->Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper_->Process().exitCode(), 0);
}

// Every process's command line and environment, for a text that must not be there.
QStringList ProcessesShowing(const QByteArray& secret, bool* sawPppd) {
    QStringList found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric) continue;
        for (const char* part : {"cmdline", "environ"}) {
            QFile file("/proc/" + entry + '/' + part);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            if (bytes.contains(secret)) found << entry + '/' + part;
            if (QByteArrayView(part) == "cmdline" && bytes.contains("passwordfd")) *sawPppd = true;
        }
    }
    return found;
}

TEST_F(LinkHelperTest, ThePasswordIsInNoCommandLineOrEnvironmentDuringADial) {
    qputenv("LARKWAY_STANDIN_PPPD_MODE", "hang");  // the dial stays in pppd until its time limit
    helper_.reset();
    ASSERT_TRUE(StartHelper());
    const auto client = StartClient(true);
    client->Send(DialLine());
    bool sawPppd = false;
    QStringList showing;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        showing << ProcessesShowing(kPassword, &sawPppd);
        QThread::msleep(20);
    }
    EXPECT_TRUE(sawPppd) << "the scan never met the dial's pppd";
    EXPECT_TRUE(showing.isEmpty()) << showing.join(' ').toStdString();
    EXPECT_EQ(client->Await("dial"), "dial 0");
}

}  // namespace
