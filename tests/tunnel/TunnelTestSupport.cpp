#include "TunnelTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <chrono>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/DataFileScramble.h"

void WriteScrambledFile(const TempProgramDir& dir, const QString& name, QByteArray text) {
    ScrambleBytes(text);
    dir.WriteFile(name, text);
}

QByteArray ReadUnscrambledFile(const TempProgramDir& dir, const QString& name) {
    QByteArray bytes = dir.ReadFile(name);
    ScrambleBytes(bytes);
    return bytes;
}

void SetTunnelSetting(const QString& key, const QString& value) {
    WriteSetting(u"Tunnel", key, value);
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return -1;
    if (output) *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

bool AddTunInterface(const QString& name, const QString& local, const QString& peer) {
    const QString ip = QStringLiteral("ip");
    QStringList address = {"addr", "add", local};
    if (!peer.isEmpty()) address << "peer" << peer;
    address << "dev" << name;
    return RunProgram(ip, {"tuntap", "add", "mode", "tun", "name", name}) == 0 &&
           RunProgram(ip, address) == 0 && RunProgram(ip, {"link", "set", name, "up"}) == 0;
}

bool InterfaceExists(const QString& name) {
    return QDir(QStringLiteral("/sys/class/net/") + name).exists();
}

QStringList RoutesOf(const QString& device) {
    QString output;
    if (RunProgram(QStringLiteral("ip"), {"route", "show", "dev", device}, &output) != 0) return {};
    QStringList lines;
    // A TUN interface without a program attached has no carrier: its routes say "linkdown".
    for (QString line : output.split(u'\n', Qt::SkipEmptyParts))
        lines.append(line.remove(QStringLiteral(" linkdown")).trimmed());
    return lines;
}

bool WaitUntil(const std::function<bool()>& condition, int timeLimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QThread::msleep(20);
    }
    return true;
}
