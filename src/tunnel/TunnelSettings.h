#pragma once
// Where the tunnel finds the system's programs and files: the [Tunnel] section of
// the installed setting.ini (never the user's copy), read anew on every call. Tests point them at temporary directories.

#include <QString>

struct TunnelSettings {
    QString pppdPath;        // PppdPath
    QString pptpPath;        // PptpPath: the program pppd runs as its pty
    QString peersDirectory;  // PeersDir: pppd's peers directory (`call NAME` reads NAME there)
    QString pidDirectory;    // PidDir: where pppd writes ppp-NAME.pid
    QString hostsDirectory;  // HostsDir: the directory of the hosts file and its backup
    QString routeToolPath;   // RouteTool: the ip program
    int dialTimeLimitSeconds = 0;  // DialTimeLimit: a dial that takes longer is given up
};

TunnelSettings ReadTunnelSettings();
