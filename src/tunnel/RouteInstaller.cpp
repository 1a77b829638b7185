/*
 * Finds the tunnel's local address and routes a game's networks through the interface that carries
 * it. FindLocalAddresses keeps the "172." addresses from the system's IPv4 list, and
 * FindTunnelAddress picks the first of them absent from the pre-dial list. InstallGameRoutes looks
 * up the game's route key and reads its list, then finds the carrying interface. For each entry
 * whose destination and mask parse, and whose mask has a prefix length, it starts the route tool
 * detached. The interface list is read afresh on every call, and nothing is kept between calls.
 */
#include "tunnel/RouteInstaller.h"

#include <vector>

#include "core/DebugLog.h"
#include "os/InterfaceAddresses.h"
#include "os/ProcessStart.h"
#include "tunnel/DottedQuad.h"
#include "tunnel/GameList.h"
#include "tunnel/RouteList.h"
#include "tunnel/TunnelSettings.h"

namespace {

const QString kTunnelAddressPrefix = QStringLiteral("172.");

std::vector<os::InterfaceAddress> InterfaceAddresses() {
    std::vector<os::InterfaceAddress> addresses;
    os::ListIPv4Addresses(addresses);
    return addresses;
}

QString InterfaceCarrying(const QString& address) {
    for (const os::InterfaceAddress& entry : InterfaceAddresses())
        if (FormatDottedQuad(entry.address) == address) return entry.interfaceName;
    return {};
}

}  // namespace

QStringList FindLocalAddresses() {
    QStringList found;
    for (const os::InterfaceAddress& entry : InterfaceAddresses()) {
        const QString text = FormatDottedQuad(entry.address);
        if (text.startsWith(kTunnelAddressPrefix)) found.append(text);
    }
    return found;
}

QString FindTunnelAddress(const QStringList& preDialAddresses) {
    for (const QString& address : FindLocalAddresses())
        if (!preDialAddresses.contains(address)) return address;
    return {};
}

void InstallGameRoutes(QStringView gameName, const QStringList& preDialAddresses) {
    const std::optional<QString> routeKey = FindRouteKey(gameName);
    if (!routeKey) return;
    const QString tunnelAddress = FindTunnelAddress(preDialAddresses);
    const std::vector<RouteEntry> entries = ReadRouteList(*routeKey);
    // The list is read before this check, so the list's open-failure message can appear even when
    // no tunnel address turned up.
    if (tunnelAddress.isEmpty()) return;
    const QString interfaceName = InterfaceCarrying(tunnelAddress);
    if (interfaceName.isEmpty()) return;

    const QString routeTool = ReadTunnelSettings().routeToolPath;
    for (const RouteEntry& entry : entries) {
        const std::optional<std::uint32_t> destination = ParseDottedQuad(entry.destination);
        const std::optional<std::uint32_t> mask = ParseDottedQuad(entry.mask);
        if (!destination || !mask) continue;
        const std::optional<int> prefixLength = PrefixLengthOfMask(*mask);
        if (!prefixLength) {
            LARKWAY_DEBUG() << "InstallGameRoutes: mask" << entry.mask << "of" << entry.destination
                            << "is not a prefix; entry skipped";
            continue;
        }
        // Written from the checked value: ip would read "010" as octal.
        os::StartDetached(routeTool,
                          {QStringLiteral("route"), QStringLiteral("add"),
                           FormatDottedQuad(*destination) + u'/' + QString::number(*prefixLength),
                           QStringLiteral("dev"), interfaceName});
    }
}
