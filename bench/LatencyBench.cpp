// Latency prober figures, measured against TUN-backed test hosts in a network namespace of
// this process's own (run as root; nothing leaves the machine):
//  - per host at 5, 20 and 80 ms: the median |PingHost - iputils ping| over alternating rounds;
//  - for 20 answering hosts: the survey overhead per host, PingAll's wall time minus the sum
//    of the round trips it measured.

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/NodeTable.h"
#include "fakes/NetSandbox.h"
#include "fixtures/TunEchoHostProcess.h"
#include "latency/LatencySurvey.h"
#include "latency/PingHost.h"

namespace {

// Each host gets 31 PingHost and 31 iputils measurements, and an odd count keeps the median a
// single sample when every round succeeds.
constexpr int kRounds = 31;
constexpr int kSurveyHosts = 20;
constexpr int kSurveyRuns = 7;

// Sorts a copy: {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty vector gives
// NaN, which printf shows as nan.
double Median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One iputils ping; the round trip it reports in ms, or a negative number without a reply.
double IputilsPing(const QString& host) {
    QProcess ping;
    // With -W 1, ping waits one second for a reply; the five-second wait below only guards against
    // a ping process that never ends, and the round trip is read from its "time=... ms" text.
    ping.start(QStringLiteral("ping"), {"-n", "-c", "1", "-W", "1", host});
    if (!ping.waitForFinished(5000)) return -1;
    static const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
    const QRegularExpressionMatch match = time.match(QString::fromUtf8(ping.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

QString SurveyHost(int i) { return QStringLiteral("10.77.1.%1").arg(10 + i); }
int SurveyDelay(int i) { return 5 + 5 * i; }  // 5 to 100 ms

void CompareWithIputils() {
    std::printf("PingHost against iputils ping, %d alternating rounds per host\n", kRounds);
    std::printf("%-10s %8s %12s %14s %18s\n", "host", "delay", "PingHost", "iputils ping",
                "median |diff| ms");
    const struct {
        const char* address;
        int delay;
    } hosts[] = {{"10.77.0.5", 5}, {"10.77.0.20", 20}, {"10.77.0.80", 80}};
    for (const auto& host : hosts) {
        std::vector<double> ours, theirs, differences;
        for (int round = 0; round < kRounds; ++round) {
            // PingHost and then iputils ping run in the same round, so slow drift in the test
            // hosts affects both samples alike.
            const int measured = PingHost(host.address);
            const double reference = IputilsPing(QString::fromLatin1(host.address));
            // A round counts only when both tools got a reply, so the printed round count can be
            // below kRounds.
            if (measured <= 0 || measured >= kPingNoReply || reference < 0) continue;
            ours.push_back(measured);
            theirs.push_back(reference);
            differences.push_back(std::fabs(measured - reference));
        }
        std::printf("%-10s %6d ms %9.1f ms %11.2f ms %18.2f   (%zu rounds)\n", host.address,
                    host.delay, Median(ours), Median(theirs), Median(differences),
                    differences.size());
    }
}

void SurveyOverhead() {
    QString list;
    for (int i = 0; i < kSurveyHosts; ++i) {
        if (i) list += u':';
        // Entries are joined with ':', and each one names its survey host's address.
        list += QStringLiteral("N%1-%2-1-l-3-x-0").arg(i).arg(SurveyHost(i));
    }
    int delays = 0;
    // 5 × 20 + 5 × (0 + 1 + ... + 19) = 1050 ms, the sum printed below.
    for (int i = 0; i < kSurveyHosts; ++i) delays += SurveyDelay(i);
    std::vector<double> perHost, perHostOverDelays;
    double lastWall = 0, lastSum = 0;
    for (int run = 0; run < kSurveyRuns; ++run) {
        // Each run starts from an emptied table, so latencies from earlier runs are never summed
        // again.
        NodeTable::Instance().Reset();
        NodeTable::Instance().PublishNodeCount(NodeTable::Instance().LoadNodeList(list));
        const auto start = std::chrono::steady_clock::now();
        PingAll();
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - start;
        double sum = 0;
        // Adds up the latencies PingAll stored in the address table; subtracting them from the
        // wall time leaves the time spent outside the round trips.
        for (const AddressEntry& entry : NodeTable::Instance().Addresses()) sum += entry.latency;
        // For example, a 1100 ms wall time with 1060 ms of round trips gives (1100 - 1060) / 20 =
        // 2 ms per host.
        perHost.push_back((wall.count() - sum) / kSurveyHosts);
        // Measured against the configured 1050 ms instead, so this figure also includes how far
        // the measured round trips exceed the configured delays.
        perHostOverDelays.push_back((wall.count() - delays) / kSurveyHosts);
        lastWall = wall.count();
        lastSum = sum;
    }
    std::printf("\nPingAll over %d answering hosts (delays 5 to 100 ms, sum %d ms), %d runs\n",
                kSurveyHosts, delays, kSurveyRuns);
    std::printf("last run: wall %.1f ms, sum of measured round trips %.0f ms\n", lastWall, lastSum);
    std::printf("survey overhead per host (wall - sum of round trips) / %d: median %.2f ms, "
                "min %.2f ms, max %.2f ms\n",
                kSurveyHosts, Median(perHost), *std::min_element(perHost.begin(), perHost.end()),
                *std::max_element(perHost.begin(), perHost.end()));
    std::printf("wall time over the hosts' configured delays, per host: median %.2f ms\n",
                Median(perHostOverDelays));
}

}  // namespace

int main(int argc, char** argv) {
    // The sandbox is entered before the Qt application object exists; if that fails, for example
    // when not run as root, the reason is printed and the bench stops.
    if (!net_sandbox::Enter(argc, argv)) {
        std::fprintf(stderr, "latency_bench: %s\n", net_sandbox::WhyNot().c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
    TunEchoHostProcess::Options options;
    options.address = QStringLiteral("10.77.0.1/16");
    // Three comparison hosts in 10.77.0.x and twenty survey hosts in 10.77.1.x, each given as
    // address=delay.
    options.hosts = {"10.77.0.5=5ms", "10.77.0.20=20ms", "10.77.0.80=80ms"};
    for (int i = 0; i < kSurveyHosts; ++i)
        options.hosts << SurveyHost(i) + "=" + QString::number(SurveyDelay(i)) + "ms";
    // The echo hosts end on their own after ten minutes.
    options.lifetimeSeconds = 600;
    TunEchoHostProcess hosts;
    QString error;
    if (!hosts.Start(options, &error)) {
        std::fprintf(stderr, "latency_bench: %s\n", qPrintable(error));
        return 1;
    }
    CompareWithIputils();
    SurveyOverhead();
    return 0;
}
