#pragma once
// The test hosts the namespace tests measure: tun_echo_host behind device larkway0.

#include <gtest/gtest.h>

#include "fakes/NetSandbox.h"
#include "fixtures/TunEchoHostProcess.h"

inline const QString kHost20ms = QStringLiteral("10.77.0.5");
inline const QString kHostSilent = QStringLiteral("10.77.0.6");
inline const QString kHostWrongId = QStringLiteral("10.77.0.7");
inline const QString kHost80ms = QStringLiteral("10.77.0.8");
inline const QString kHost50ms = QStringLiteral("10.77.0.9");

#include <algorithm>

#include "latency/PingHost.h"

// A measured reply of a host answering after `delay` ms: never sooner. A busy machine (tests
// run in parallel) can only add to a time, so where the precision matters a test takes the
// best of a few measurements; the precision itself is measured by bench/LatencyBench.cpp.
MATCHER_P(AnsweredAfter, delay, "") { return arg >= delay && arg < kPingNoReply; }
MATCHER_P(MeasuresAbout, delay, "") { return arg >= delay && arg <= delay + 5; }

template <typename Measure>
int BestOfThree(Measure measure) {
    return std::min({measure(), measure(), measure()});
}

class NetTestHosts : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        TunEchoHostProcess::Options options;
        options.hosts = {kHost20ms + "=20ms", kHostSilent + "=silent", kHostWrongId + "=wrongid",
                         kHost80ms + "=80ms", kHost50ms + "=50ms"};
        QString error;
        ASSERT_TRUE(hosts_.Start(options, &error)) << error.toStdString();
    }

    TunEchoHostProcess hosts_;
};
