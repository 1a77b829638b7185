/*
 * Runs the tunnel port inside this process. Dial waits for the previous pppd to end, brings the
 * link up through CRasQuillnet, stores the pppd handle and the tunnel address, and starts a
 * watcher thread. Every 250 ms the watcher checks whether the link is still there; when it is
 * gone, the watcher sets linkEnded_ and calls the handler once, outside the lock. AbandonDial and
 * Shutdown work with a running Dial through dialing_, abandoned_ and shutDown_, all guarded by
 * mutex_. InstallRoutes finds the interface that holds the stored address and adds the routes
 * through it.
 */
#include "app/LocalTunnel.h"

#include <vector>

#include "core/DebugLog.h"
#include "os/InterfaceAddresses.h"

#include "tunnel/DottedQuad.h"
#include "tunnel/HostsRestore.h"
#include "tunnel/IpRoute.h"
#include "tunnel/RouteInstaller.h"
#include "tunnel/RouteList.h"

namespace {

constexpr auto kWatchInterval = std::chrono::milliseconds(250);
// How long a dial waits for the pppd of the link before it to end.
constexpr int kPreviousLinkEndMs = 5000;

// The interface that holds the address; empty when no interface does (any more).
QString InterfaceCarrying(const QString& address) {
    // No address was stored when the link gave none, so no interface can match. InstallRoutes then
    // reports tunnelAddressFound as false.
    if (address.isEmpty()) return {};
    std::vector<os::InterfaceAddress> addresses;
    os::ListIPv4Addresses(addresses);
    for (const os::InterfaceAddress& entry : addresses)
        if (FormatDottedQuad(entry.address) == address) return entry.interfaceName;
    return {};
}

}  // namespace

LocalTunnel::~LocalTunnel() {
    // The watcher is joined before the hang-up, so the link going down here is never reported
    // through the handler.
    StopWatcher();
    link_.HangUp();
}

bool LocalTunnel::Dial(const DialRequest& request) {
    // The old link's watcher is stopped first, so the hang-up below does not fire the link-ended
    // handler.
    StopWatcher();
    std::shared_ptr<const os::ProcessHandle> previous;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        dialing_ = true;
        abandoned_ = false;
        // Cleared so that IsLinkUp goes back to asking link_ about the new link.
        linkEnded_ = false;
        previous = pppd_;
    }
    // A pppd hung up a moment ago may still hold its pid file and interface: a dial started
    // now would take it for a dial in progress (756). Let it finish going.
    link_.HangUp();
    if (previous) previous->WaitForEnd(kPreviousLinkEndMs);
    // Taken before the dial, so FindTunnelAddress gets the addresses that already existed and can
    // pick out the one the link adds.
    const QStringList preDialAddresses = FindLocalAddresses();
    const bool up =
        link_.Connect(request.serverAddress, request.userName, request.password, request.optionSet);
    bool givenUp = false;
    {
        std::lock_guard lock(mutex_);
        dialing_ = false;
        // Read under the lock, so an abandon or shutdown that came while Connect ran is not lost.
        givenUp = abandoned_ || shutDown_;
        // An abandon that came after the link's dial had returned must not end the next one.
        link_.ClearAbandon();
    }
    if (!up) return false;
    // The link came up after the dial was given up, so it is hung up and the dial reports failure.
    if (givenUp) {
        link_.HangUp();
        return false;
    }
    // The handle is shared so that pppd_ (which Shutdown waits on) and the watcher's copy of the
    // marks hold the same process.
    const LinkMarks marks{std::make_shared<const os::ProcessHandle>(link_.WatchLink()),
                          FindTunnelAddress(preDialAddresses)};
    {
        std::lock_guard lock(mutex_);
        tunnelAddress_ = marks.tunnelAddress;
        pppd_ = marks.pppd;
    }
    StartWatcher(marks);
    return true;
}

void LocalTunnel::AbandonDial() {
    std::lock_guard lock(mutex_);
    // Outside a dial this does nothing; Dial clears abandoned_ at its start in any case.
    if (!dialing_) return;
    abandoned_ = true;
    link_.AbandonDial();
}

bool LocalTunnel::HangUp() {
    // The watcher stops first, so a hang-up asked for here is not reported as the link ending.
    StopWatcher();
    return link_.HangUp();
}

bool LocalTunnel::IsLinkUp() const {
    {
        std::lock_guard lock(mutex_);
        // Once the watcher has seen the link end, that answer wins over link_.IsConnected.
        if (linkEnded_) return false;
    }
    return link_.IsConnected();
}

void LocalTunnel::SetLinkEndedHandler(LinkEndedHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

RouteReport LocalTunnel::InstallRoutes(const QString& routeKey) {
    RouteReport report;
    QString tunnelAddress;
    {
        std::lock_guard lock(mutex_);
        tunnelAddress = tunnelAddress_;
    }
    const std::vector<RouteEntry> entries = ReadRouteList(routeKey);
    const QString interfaceName = InterfaceCarrying(tunnelAddress);
    report.tunnelAddressFound = !interfaceName.isEmpty();
    if (!report.tunnelAddressFound) return report;
    for (const RouteResult& result : AddRoutesThroughInterface(entries, interfaceName)) {
        if (result.outcome == RouteOutcome::Invalid) continue;  // skipped, as the list says
        if (result.outcome == RouteOutcome::Refused)
            LARKWAY_DEBUG() << "InstallRoutes:" << result.route.destination << result.route.mask
                            << "refused, error" << result.error;
        report.routes.push_back(
            {result.route.destination, result.route.mask, result.outcome == RouteOutcome::Added});
    }
    return report;
}

void LocalTunnel::RestoreHosts() {
    ::RestoreHosts();
}

void LocalTunnel::Shutdown(std::chrono::milliseconds limit) {
    std::shared_ptr<const os::ProcessHandle> pppd;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        // A running dial is stopped so it returns soon; Dial then sees shutDown_ and hangs up any
        // link that came up.
        if (dialing_) {
            abandoned_ = true;
            link_.AbandonDial();
        }
        pppd = pppd_;
    }
    StopWatcher();
    // Waits for pppd, up to the limit, only when HangUp reported true and a link had come up.
    if (link_.HangUp() && pppd) pppd->WaitForEnd(static_cast<int>(limit.count()));
    ::RestoreHosts();
}

bool LocalTunnel::LinkStillThere(const LinkMarks& marks) {
    if (!marks.pppd || marks.pppd->HasEnded()) return false;
    // A link with no stored address is judged by its pppd alone.
    return marks.tunnelAddress.isEmpty() || FindLocalAddresses().contains(marks.tunnelAddress);
}

void LocalTunnel::StartWatcher(const LinkMarks& marks) {
    std::lock_guard lock(mutex_);
    // No watcher starts after shutdown, and a watcher thread not yet joined is left in place
    // rather than replaced.
    if (shutDown_ || watcher_.joinable()) return;
    stopWatching_ = false;
    watcher_ = std::thread([this, marks] { Watch(marks); });
}

void LocalTunnel::StopWatcher() {
    std::thread watcher;
    {
        std::lock_guard lock(mutex_);
        stopWatching_ = true;
        watcher = std::move(watcher_);
    }
    wake_.notify_all();
    if (!watcher.joinable()) return;
    if (watcher.get_id() == std::this_thread::get_id())
        watcher.detach();  // a handler that called back into the port: it returns by itself
    else
        watcher.join();
}

void LocalTunnel::Watch(LinkMarks marks) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Returns true only when stopWatching_ is set; otherwise it wakes after 250 ms and checks
        // the link.
        if (wake_.wait_for(lock, kWatchInterval, [this] { return stopWatching_; })) return;
        // The lock is released while the link is checked, so StopWatcher and the other methods are
        // not held up by the interface listing.
        lock.unlock();
        const bool there = LinkStillThere(marks);
        lock.lock();
        // A stop that came during the check wins, so a hang-up already under way is not reported
        // as the link ending.
        if (stopWatching_) return;
        if (there) continue;
        linkEnded_ = true;
        // The handler is copied and called without the lock. A handler that calls back into the
        // port (HangUp, then StopWatcher) therefore does not deadlock, and StopWatcher detaches
        // this thread.
        const LinkEndedHandler handler = handler_;
        lock.unlock();
        if (handler) handler();
        return;
    }
}
