/*
 * Starts devservice as a child process with port 0 and a temporary data directory seeded from the
 * shipped data set. The first line the service prints is read as the port it listens on. The
 * object owns the process: the destructor asks it to end and kills it if it is still running 10
 * seconds later. UseForService writes that port into the program's settings, so it is only
 * meaningful after the constructor has read a port.
 */
#include "service/DevServiceProcess.h"

#include <sys/prctl.h>

#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/Settings.h"

namespace {
constexpr int kStartMilliseconds = 10000;
}

QString ShippedDevServiceData() {
    return QStringLiteral(LARKWAY_DEVSERVICE_DATA);
}

DevServiceProcess::DevServiceProcess(const QStringList& extraArguments) {
    // Loopback requests must never be sent to a proxy from the environment.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    const QDir shipped(ShippedDevServiceData());
    // Copied before the process starts, so the service sees the data set from its first request;
    // later WriteDataFile calls change these copies.
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), data_.filePath(name));

    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ends with the test even when the test dies without running its destructors.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QStringLiteral(LARKWAY_DEVSERVICE_PATH),
                   QStringList{"--port", "0", "--data", data_.path()} + extraArguments);
    if (!process_.waitForStarted(kStartMilliseconds)) {
        ADD_FAILURE() << "devservice did not start";
        return;
    }
    // Waits until a whole line is available or a wait times out. If nothing arrives, port_ stays 0
    // and IsRunning reports false.
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartMilliseconds)) {
    }
    // A missing or non-numeric line converts to 0, which the expectation below reports.
    port_ = process_.readLine().trimmed().toInt();
    EXPECT_GT(port_, 0) << "devservice printed no port";
}

DevServiceProcess::~DevServiceProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate only asks the process to end; kill follows if it has not finished within 10
    // seconds.
    if (!process_.waitForFinished(kStartMilliseconds)) {
        process_.kill();
        process_.waitForFinished(kStartMilliseconds);
    }
}

QString DevServiceProcess::HostAndPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

QString DevServiceProcess::Url(const QString& path) const {
    return QStringLiteral("http://") + HostAndPort() + path;
}

void DevServiceProcess::WriteDataFile(const QString& name, const QByteArray& bytes) const {
    QFile file(data_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void DevServiceProcess::UseForService() const {
    // Both settings get the same host and port, so every request the program makes reaches this
    // one process.
    WriteSetting(u"Service", u"WebHost", HostAndPort());
    WriteSetting(u"Service", u"LocationSite", HostAndPort());
}
