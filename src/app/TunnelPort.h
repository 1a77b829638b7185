#pragma once
// The link, the game's routes and the hosts file, as the main window's sequences reach them.
// Everything that needs root or handles the password stays behind this port: LocalTunnel does
// the work in this process (run as root); HelperTunnel has the root link helper do it (run as
// an ordinary user), without the callers noticing. One port serves the whole process.
//
// Threads: Dial and InstallRoutes block and are called on workers only. Every other method
// returns at once (or within Shutdown's limit) and may be called from any thread.

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

struct DialRequest {
    QString serverAddress;  // the node's server address
    QString userName;
    QString password;
    int optionSet = 1;  // 1: only the game's routes use the tunnel
};

// One well-formed route entry of the game and whether it went into the routing table.
struct InstalledRoute {
    QString destination;
    QString mask;
    bool installed = false;

    friend bool operator==(const InstalledRoute&, const InstalledRoute&) = default;
};

struct RouteReport {
    // False when the link gave this computer no new "172." address: then no route was tried.
    bool tunnelAddressFound = false;
    // Every well-formed entry of the route key, in file order (malformed entries are skipped).
    std::vector<InstalledRoute> routes;

    int FailedCount() const {
        int failed = 0;
        for (const InstalledRoute& route : routes) failed += route.installed ? 0 : 1;
        return failed;
    }
};

class TunnelPort {
public:
    using LinkEndedHandler = std::function<void()>;

    virtual ~TunnelPort() = default;

    // Worker: notes the local addresses, writes the dial-up entry and dials it. Returns true
    // once the link is up; false when the dial failed, after the link's own message has been
    // shown through the message-box port, or when the dial was abandoned. A link still held
    // is hung up first.
    virtual bool Dial(const DialRequest& request) = 0;
    // A dial running now is given up: it returns false soon, and a link it brings up anyway
    // is hung up. Does nothing when no dial runs.
    virtual void AbandonDial() = 0;
    // Ends the held link; false when none is held. Routes go with the link's interface.
    virtual bool HangUp() = 0;
    virtual bool IsLinkUp() const = 0;
    // Called once on a thread of the port's own, at most two seconds after a held link ended
    // without HangUp (the pppd ended or the tunnel's interface went away). The handler must
    // return at once and must not call back into the port. An empty handler removes it.
    virtual void SetLinkEndedHandler(LinkEndedHandler handler) = 0;
    // Worker: adds the routes of the route key (from rlist.dat) through the link that the
    // last successful Dial brought up, and reports each one.
    virtual RouteReport InstallRoutes(const QString& routeKey) = 0;
    // Puts back the saved copy of the hosts file, if there is one.
    virtual void RestoreHosts() = 0;
    // The way out: abandons a running dial, hangs up, waits at most `limit` for the link to
    // end, restores the hosts file. Later dials fail at once.
    virtual void Shutdown(std::chrono::milliseconds limit) = 0;
};

// The process's port (not owned). The program installs one at start-up, before any window.
void InstallTunnelPort(TunnelPort* port);
TunnelPort* InstalledTunnelPort();
