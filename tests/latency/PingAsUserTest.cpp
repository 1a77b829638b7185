// Measuring as an ordinary user: no CAP_NET_RAW, so only the kernel's ICMP datagram socket,
// which net.ipv4.ping_group_range grants per group (the range is per network namespace: the
// test sets it in its own). The prober runs in ping_probe, started through setpriv with a
// user and group of its own and no supplementary groups; the kernel then hands it no
// capability at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "latency/NetTestHosts.h"

namespace {

// A user and group no account on this machine is expected to have.
constexpr int kTestUserId = 61234;
constexpr int kTestGroupId = 61234;

const QString kPingGroupRange = QStringLiteral("/proc/sys/net/ipv4/ping_group_range");

// Sets the namespace's ping_group_range while it lives and puts back the one it found.
class PingGroupRange {
public:
    explicit PingGroupRange(const QByteArray& range) {
        QFile file(kPingGroupRange);
        if (file.open(QIODevice::ReadOnly)) before_ = file.readAll();
        set_ = !before_.isEmpty() && Write(range + '\n');
    }
    ~PingGroupRange() {
        if (set_) Write(before_);
    }
    PingGroupRange(const PingGroupRange&) = delete;
    PingGroupRange& operator=(const PingGroupRange&) = delete;
    bool IsSet() const { return set_; }

private:
    static bool Write(const QByteArray& value) {
        QFile file(kPingGroupRange);
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
    }
    QByteArray before_;
    bool set_ = false;
};

struct ProbeRun {
    bool ran = false;
    QList<int> results;
    QString errors;
};

// ping_probe on the hosts as the test user; one result per host.
ProbeRun ProbeAsTestUser(const QStringList& hosts) {
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
                QStringList{"--reuid=" + QString::number(kTestUserId),
                            "--regid=" + QString::number(kTestGroupId), "--clear-groups",
                            "--inh-caps=-all", QStringLiteral(PING_PROBE_PATH)} +
                    hosts);
    ProbeRun run;
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished();
        run.errors = "ping_probe did not end";
        return run;
    }
    run.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    run.ran = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const int result = line.trimmed().toInt(&ok);
        if (ok) run.results << result;
    }
    return run;
}

class PingAsUserTest : public NetTestHosts {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "setpriv is not installed (util-linux)";
        NetTestHosts::SetUp();
    }
};

TEST_F(PingAsUserTest, AGroupInThePingRangeMeasuresRealDelaysWithoutPrivileges) {
    const PingGroupRange range(QByteArray::number(kTestGroupId) + ' ' +
                               QByteArray::number(kTestGroupId));
    ASSERT_TRUE(range.IsSet());
    // The kernel writes the socket's own identifier into each request and delivers only the
    // replies that carry it back: the wrong-identifier host's replies never arrive.
    const ProbeRun run =
        ProbeAsTestUser({kHost20ms, kHost80ms, kHost20ms, kHostSilent, kHostWrongId});
    ASSERT_TRUE(run.ran) << run.errors.toStdString();
    ASSERT_EQ(run.results.size(), 5);
    EXPECT_THAT(std::min(run.results[0], run.results[2]), AnsweredAfter(20));
    EXPECT_THAT(run.results[1], AnsweredAfter(80));
    EXPECT_EQ(run.results[3], kPingNoReply);
    EXPECT_EQ(run.results[4], kPingNoReply);
    EXPECT_GE(hosts_.RequestCount(kHost20ms), 2) << "the requests reached the test host";
}

// Outside the range and without CAP_NET_RAW no ICMP socket opens: the measurement is the
// socket-error result, which the node list shows as "501 ms" (there is no message of its own).
TEST_F(PingAsUserTest, OutsideThePingRangeMeasuringGivesTheSocketError) {
    const QByteArray ranges[] = {
        "1 0",  // the kernel's default: no group at all
        QByteArray::number(kTestGroupId + 1) + ' ' + QByteArray::number(kTestGroupId + 100),
        "0 0",  // root's group only
    };
    for (const QByteArray& value : ranges) {
        const PingGroupRange range(value);
        ASSERT_TRUE(range.IsSet());
        const ProbeRun run = ProbeAsTestUser({kHost20ms});
        ASSERT_TRUE(run.ran) << run.errors.toStdString();
        EXPECT_EQ(run.results, QList<int>{kPingSocketError}) << value.constData();
    }
    EXPECT_EQ(hosts_.RequestCount(kHost20ms), 0) << "nothing was sent";
}

}  // namespace
