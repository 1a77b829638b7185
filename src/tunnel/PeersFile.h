#pragma once
// The dial-up entry "Larkway" as a pppd peers file: the tunnel to one VPN server through the
// pptp program, with the options the link always uses.

#include <QByteArray>
#include <QString>
#include <QStringView>

inline constexpr QStringView kEntryName = u"Larkway";

// Option sets of an entry.
inline constexpr int kOptionSetAllTraffic = 0;      // default route through the tunnel
inline constexpr int kOptionSetGameRoutesOnly = 1;  // only the installed routes use it

// The server address reaches a shell inside pppd (its pty command): only a host name (letters,
// digits, '-' and '.', in labels that do not start or end with '-') or a dotted IPv4 address
// is accepted.
bool IsAcceptableServerAddress(QStringView address);
// The pptp path is written into the same command: an absolute path of plain characters only.
bool IsAcceptableProgramPath(QStringView path);

// The peers file text. Any option set other than 0 and 1 names no default-route option.
QByteArray PeersFileText(const QString& pptpPath, const QString& serverAddress, int optionSet);
