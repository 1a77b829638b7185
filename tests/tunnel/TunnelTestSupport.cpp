/*
 * Implements the tunnel test helpers on Linux: scrambled data files, setting.ini entries and
 * network set-up. The network work runs the ip tool through RunProgram, whose exit code and merged
 * output the other helpers read. EnterFreshNetworkNamespace moves the calling thread into a new
 * network namespace, so it must run before any interface or route is made for a test. Every ip run
 * after that sees only the new namespace.
 */
#include "TunnelTestSupport.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "os/ProfileFile.h"
#include "tunnel/DataFileScramble.h"

// ScrambleBytes is used both for writing and for reading, so applying it twice gives back the
// original bytes.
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
    os::ProfileFile::WriteString(GetInstalledSettingsPath(), u"Tunnel", key, value);
}

QString RouteDevice(const QString& address) {
    QString output;
    if (RunProgram("ip", {"route", "get", address}, &output) != 0) return {};
    const QStringList words = output.split(u' ', Qt::SkipEmptyParts);
    const qsizetype dev = words.indexOf("dev");
    return dev >= 0 ? words.value(dev + 1) : QString();
}

bool UseStandInPppd(const TempProgramDir& dir, const QString& standInPppd) {
    if (!QDir().mkpath(dir.FilePath("peers")) || !QDir().mkpath(dir.FilePath("run"))) return false;
    SetTunnelSetting("PppdPath", standInPppd);
    SetTunnelSetting("PeersDir", dir.FilePath("peers"));
    SetTunnelSetting("PidDir", dir.FilePath("run"));
    SetTunnelSetting("HostsDir", dir.Path());
    SetTunnelSetting("DialTimeLimit", "3");
    qputenv("LARKWAY_STANDIN_PPPD_PEERS", dir.FilePath("peers").toUtf8());
    qputenv("LARKWAY_STANDIN_PPPD_PIDDIR", dir.FilePath("run").toUtf8());
    qputenv("LARKWAY_STANDIN_PPPD_REPORT", dir.FilePath("pppd-report").toUtf8());
    qputenv("LARKWAY_STANDIN_PPPD_MODE", "up");
    return true;
}

bool EnterFreshNetworkNamespace(std::string* whyNot) {
    const auto fail = [&](const char* what) {
        if (whyNot) *whyNot = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    // Only the calling thread moves; the programs it starts afterwards follow it.
    if (::unshare(CLONE_NEWNET) != 0) return fail("unshare");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    // The zeroed request and a copy of at most IFNAMSIZ - 1 bytes keep the name terminated. The
    // current flags are read first so that setting IFF_UP leaves the other flags as they were, and
    // a failed read skips the write.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up || fail("loopback up");
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot start, runs past 30 s or crashes gives -1. The output is read only
    // after a normal exit, whatever its exit code.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return -1;
    if (output) *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// Three ip runs create the interface, give it its address and bring the link up. The first failure
// stops the rest and returns false, and an interface made before that failure is left in place.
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

// The condition is tested before the deadline, so one that already holds returns true at once;
// otherwise it is retried every 20 ms.
bool WaitUntil(const std::function<bool()>& condition, int timeLimitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QThread::msleep(20);
    }
    return true;
}
