#pragma once
// The tunnel port done in this process: the dial-up link (CRasQuillnet over pppd), the game's
// routes written straight into the forwarding table, and the hosts file restore. It needs root
// for all three. While a link is held, a watcher thread looks every quarter second whether the
// link's pppd (held by a pidfd) still runs and the tunnel's address is still there.

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "os/ProcessHandle.h"

#include "app/TunnelPort.h"
#include "tunnel/RasQuillnet.h"

class LocalTunnel : public TunnelPort {
public:
    LocalTunnel() = default;
    // Stops the watcher and hangs up a link still held.
    ~LocalTunnel() override;
    LocalTunnel(const LocalTunnel&) = delete;
    LocalTunnel& operator=(const LocalTunnel&) = delete;

    bool Dial(const DialRequest& request) override;
    // Stops the starting pppd: the dial returns false within moments, leaving no pppd and no
    // peers file; a link that came up just before is hung up.
    void AbandonDial() override;
    bool HangUp() override;
    bool IsLinkUp() const override;
    void SetLinkEndedHandler(LinkEndedHandler handler) override;
    RouteReport InstallRoutes(const QString& routeKey) override;
    void RestoreHosts() override;
    void Shutdown(std::chrono::milliseconds limit) override;
    // The link's status from the last Dial (kRasStatusUp when it came up).
    int LastDialStatus() const { return link_.LastDialStatus(); }

private:
    // What tells that the held link is still there.
    struct LinkMarks {
        std::shared_ptr<const os::ProcessHandle> pppd;  // the pppd keeping the link
        QString tunnelAddress;  // empty when the link gave no new "172." address
    };
    static bool LinkStillThere(const LinkMarks& marks);
    void StartWatcher(const LinkMarks& marks);
    void StopWatcher();
    void Watch(LinkMarks marks);

    CRasQuillnet link_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;
    bool stopWatching_ = false;
    bool linkEnded_ = false;  // the watcher saw the held link end
    LinkEndedHandler handler_;
    bool dialing_ = false;
    bool abandoned_ = false;
    bool shutDown_ = false;
    QString tunnelAddress_;
    std::shared_ptr<const os::ProcessHandle> pppd_;  // of the last link that came up
};
