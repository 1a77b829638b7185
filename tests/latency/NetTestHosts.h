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

// A measured time of a host answering after `delay` ms: the millisecond ticks can add one,
// and a busy machine a few more.
MATCHER_P(MeasuresAbout, delay, "") { return arg >= delay && arg <= delay + 8; }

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
