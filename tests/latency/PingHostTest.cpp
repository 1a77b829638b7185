/*
 * Drives PingHost against the namespace's test hosts and counts what those hosts received through
 * the fixture's hosts_. The hosts answer after about 20, 50 or 80 ms, stay silent, or reply with
 * another identifier. Most tests call PingHost in this process. PingInChild runs it in a separate
 * probe program, so raw-socket rights can be dropped there without touching the test process.
 * Results are compared with the named constants kPingNoReply, kPingUnresolved and
 * kPingSocketError.
 */
#include "latency/PingHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <future>
#include <vector>

#include "latency/NetTestHosts.h"

namespace {

using ::testing::Each;

// toLatin1 turns the QString into the byte string that PingHost takes.
int Ping(const QString& host) { return PingHost(host.toLatin1()); }

// PingHost in a child process, optionally with CAP_NET_RAW dropped, `times` times in a row;
// the best result, or -1 when the child did not run.
int PingInChild(const QString& host, bool withoutNetRaw, int times = 1) {
    QProcess probe;
    QStringList arguments;
    if (withoutNetRaw) arguments << "--without-net-raw";
    // The host is repeated once per run, so times 3 gives the arguments --without-net-raw, h, h,
    // h, and the loop below keeps the smallest integer the child prints.
    for (int i = 0; i < times; ++i) arguments << host;
    probe.start(QStringLiteral(PING_PROBE_PATH), arguments);
    // A child still running after 10 s, or one exiting nonzero, counts as not run and gives -1.
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) return -1;
    int best = -1;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        // Lines that do not parse as integers are skipped, among them the empty piece after the
        // final newline.
        const int result = line.trimmed().toInt(&ok);
        if (ok && (best < 0 || result < best)) best = result;
    }
    return best;
}

using PingHostTest = NetTestHosts;

TEST_F(PingHostTest, AnsweringHostsMeasureTheirDelay) {
    const int near = BestOfThree([] { return Ping(kHost20ms); });
    const int far = BestOfThree([] { return Ping(kHost80ms); });
    EXPECT_THAT(near, AnsweredAfter(20));
    EXPECT_THAT(far, AnsweredAfter(80));
    EXPECT_LT(near, far) << "the nearer host measures shorter";
}

TEST_F(PingHostTest, SilentHostGivesNoReplyAfterTwoAttempts) {
    const quint16 before = EchoSequenceCounter();
    EXPECT_EQ(Ping(kHostSilent), kPingNoReply);
    // The quint16 cast keeps the difference right across wraparound: before 65535 and after 1
    // gives 2.
    EXPECT_EQ(static_cast<quint16>(EchoSequenceCounter() - before), 2);
    EXPECT_EQ(hosts_.RequestCount(kHostSilent), 2);
}

TEST_F(PingHostTest, ReplyWithAnotherIdentifierIsNoReply) {
    EXPECT_EQ(Ping(kHostWrongId), kPingNoReply);
    EXPECT_EQ(hosts_.RequestCount(kHostWrongId), 2);
}

TEST_F(PingHostTest, UnresolvableNameGivesZeroWithoutSendingAnything) {
    const quint16 before = EchoSequenceCounter();
    EXPECT_EQ(PingHost("no-such-host.invalid"), kPingUnresolved);
    EXPECT_EQ(PingHost(""), kPingUnresolved);
    // An embedded NUL must make the name unresolvable rather than cut it to the address in front
    // of the NUL.
    EXPECT_EQ(PingHost(QByteArray("10.77.0.5\0x", 11)), kPingUnresolved);
    EXPECT_EQ(EchoSequenceCounter(), before);
    EXPECT_TRUE(hosts_.RequestLines().isEmpty());
}

TEST_F(PingHostTest, HostNamesAreLookedUpBeforeDottedAddresses) {
    // This test's own mount namespace: the hosts file is replaced for this process only.
    QTemporaryFile hostsFile;
    ASSERT_TRUE(hostsFile.open());
    hostsFile.write("127.0.0.1 localhost\n10.77.0.5 node-east.larkway.test\n");
    hostsFile.close();
    ASSERT_EQ(QProcess::execute("mount", {"--bind", hostsFile.fileName(), "/etc/hosts"}), 0);
    // EXPECT rather than ASSERT, so a failure still reaches the umount below.
    EXPECT_THAT(PingHost("node-east.larkway.test"), AnsweredAfter(20));
    EXPECT_THAT(PingHost("10.77.5"), AnsweredAfter(20)) << "the classic short dotted form";
    QProcess::execute("umount", {"/etc/hosts"});
}

TEST_F(PingHostTest, WithoutRawSocketsTheDatagramSocketMeasures) {
    const IcmpDatagramSocketsAllowed allowed;
    ASSERT_TRUE(allowed.Allowed());
    // Three runs in one child, and the fastest of them is compared.
    EXPECT_THAT(PingInChild(kHost20ms, true, 3), AnsweredAfter(20));
    EXPECT_EQ(PingInChild(kHostSilent, true), kPingNoReply);
    EXPECT_EQ(PingInChild(kHostWrongId, true), kPingNoReply);
}

TEST_F(PingHostTest, WithNeitherSocketTheResultIsSocketError) {
    EXPECT_THAT(PingInChild(kHost20ms, false), AnsweredAfter(20)) << "the probe itself works";
    EXPECT_EQ(PingInChild(kHost20ms, true), kPingSocketError);
    EXPECT_EQ(PingInChild("no-such-host.invalid", true), kPingUnresolved)
        << "the name is resolved before any socket is opened";
}

// A raw socket sees every probe's replies; each must keep waiting for its own rather than
// count the others' as unanswered attempts.
TEST_F(PingHostTest, ConcurrentProbesEachMeasureTheirOwnHost) {
    const QString hosts[] = {kHost20ms, kHost80ms, kHost50ms, kHost20ms, kHost80ms};
    const int delays[] = {20, 80, 50, 20, 80};
    // Three rounds, with two hosts probed twice in each, give replies more chances to cross
    // between probes.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::future<int>> probes;
        for (const QString& host : hosts)
            probes.push_back(std::async(std::launch::async, [host] { return Ping(host); }));
        for (std::size_t i = 0; i < probes.size(); ++i)
            EXPECT_THAT(probes[i].get(), AnsweredAfter(delays[i])) << hosts[i].toStdString();
    }
}

}  // namespace
