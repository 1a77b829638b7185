#pragma once
// Helpers for the tunnel tests: scrambled data files, [Tunnel] settings, TUN interfaces and
// the routing table of the test's own network namespace.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <string>

class TempProgramDir;

// Writes the unscrambled text as a scrambled data file (glist.dat, rlist.dat, user.dat).
void WriteScrambledFile(const TempProgramDir& dir, const QString& name, QByteArray text);
QByteArray ReadUnscrambledFile(const TempProgramDir& dir, const QString& name);

// A [Tunnel] key in the program directory's setting.ini.
void SetTunnelSetting(const QString& key, const QString& value);

// A dial-up test's tunnel: the stand-in pppd (`standInPppd`) in pppd's place, dials given 3 s,
// the hosts file in the program directory, and the stand-in's peers directory, pid file and
// report there too (peers/, run/, pppd-report), the stand-in bringing the link up. The
// stand-in takes its part from the environment, which this sets. False when a folder could not
// be made.
bool UseStandInPppd(const TempProgramDir& dir, const QString& standInPppd);

// Moves the test into a network namespace of its own with only loopback up, so interfaces and
// routes of earlier tests in the same process are out of sight (the previous namespace ends
// with its last user). Needs the net sandbox (root); false with the reason otherwise.
bool EnterFreshNetworkNamespace(std::string* whyNot = nullptr);

// Runs a program to its end; its exit code, or -1 when it could not run.
int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr);
// A TUN interface with a point-to-point address (peer empty: local is ADDRESS/PREFIX).
bool AddTunInterface(const QString& name, const QString& local, const QString& peer = {});
bool InterfaceExists(const QString& name);
// The lines of `ip route show dev DEVICE`, trimmed.
QStringList RoutesOf(const QString& device);
// The interface `ip route get` names for the address; empty when there is no route.
QString RouteDevice(const QString& address);

// Polls until the condition holds; false when it still does not after timeLimitMs.
bool WaitUntil(const std::function<bool()>& condition, int timeLimitMs);

// Readable test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}
