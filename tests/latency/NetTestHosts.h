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

// A measured reply of a host answering after `delay` ms: never sooner, and not the no-reply
// result. A busy machine (tests run in parallel, under sanitizers) can only add to a time, so
// tests check lower bounds and orderings only; the precision is bench/LatencyBench.cpp's.
MATCHER_P(AnsweredAfter, delay, "") { return arg >= delay && arg < kPingNoReply; }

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
