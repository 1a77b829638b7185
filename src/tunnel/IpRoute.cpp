/*
 * Adds IPv4 routes to the system forwarding table. IpRoute checks one route's text fields in
 * order, finds the local interface that owns interfaceAddress and checks that the gateway lies in
 * that interface's subnet. It then adds one static entry, or logs the first problem and returns
 * false. AddRoutesThroughInterface resolves an interface name once, builds entries for every valid
 * route and adds them in one batch, giving each input route its own result in input order.
 */
#include "tunnel/IpRoute.h"

#include <cerrno>
#include <vector>

#include "core/DebugLog.h"
#include "os/ForwardingTable.h"
#include "os/InterfaceAddresses.h"
#include "tunnel/DottedQuad.h"

namespace {

// Logs the reason and yields false, so each check can return through it in one line.
bool Fail(const QString& line) {
    LARKWAY_DEBUG() << line;
    return false;
}

}  // namespace

bool IpRoute(const QString& destination, const QString& mask, const QString& gateway,
             const QString& interfaceAddress, int metric) {
    // An empty field fails here, before any parsing, with its own message.
    if (destination.isEmpty() || mask.isEmpty() || gateway.isEmpty())
        return Fail(QStringLiteral("IpRoute: 参数错误"));
    const std::optional<std::uint32_t> destinationValue = ParseDottedQuad(destination);
    if (!destinationValue)
        return Fail(QStringLiteral("IpRoute: 错误的目标主机 %1").arg(destination));
    const std::optional<std::uint32_t> maskValue = ParseDottedQuad(mask);
    if (!maskValue) return Fail(QStringLiteral("IpRoute: 错误的网络掩码 %1").arg(mask));
    const std::optional<std::uint32_t> gatewayValue = ParseDottedQuad(gateway);
    if (!gatewayValue) return Fail(QStringLiteral("IpRoute: 错误的网关 %1").arg(gateway));
    // The forwarding table takes a prefix: a mask with a gap in its one bits is invalid too.
    const std::optional<int> prefixLength = PrefixLengthOfMask(*maskValue);
    if ((*destinationValue & *maskValue) != *destinationValue || !prefixLength)
        return Fail(QStringLiteral("IpRoute: 网络掩码无效 %1").arg(mask));
    const std::optional<std::uint32_t> interfaceValue = ParseDottedQuad(interfaceAddress);
    if (!interfaceValue)
        return Fail(QStringLiteral("IpRoute: 错误的IP接口 %1").arg(interfaceAddress));

    std::vector<os::InterfaceAddress> table;
    int error = 0;
    if (!os::ListIPv4Addresses(table, &error))
        return Fail(QStringLiteral("GetIpAddrTable returned 0x%1").arg(error, 0, 16));
    // The interface is the first table row whose own address equals interfaceAddress exactly.
    const os::InterfaceAddress* row = nullptr;
    for (const os::InterfaceAddress& entry : table) {
        if (entry.address == *interfaceValue) {
            row = &entry;
            break;
        }
    }
    if (!row) return Fail(QStringLiteral("IpRoute: 参数错误 %1").arg(interfaceAddress));
    if ((*gatewayValue & row->netmask) != (*interfaceValue & row->netmask))
        return Fail(QStringLiteral("IpRoute: 网关 %1 和IP接口 %2 不在同一子网中。")
                        .arg(gateway, interfaceAddress));

    os::ForwardEntry entry;
    entry.destination = *destinationValue;
    entry.prefixLength = *prefixLength;
    // A gateway equal to the interface address marks an on-link route, and the entry's gateway is
    // then left as constructed.
    if (*gatewayValue != *interfaceValue) entry.gateway = *gatewayValue;
    entry.interfaceIndex = row->interfaceIndex;
    entry.metric = metric;
    entry.protocol = os::kRouteProtocolStatic;
    const int status = os::AddForwardEntry(entry);
    // A nonzero status from the forwarding table is logged together with the destination.
    if (status != 0)
        return Fail(
            QStringLiteral("IpRoute: 不能加入 (%1), dwStatus = %2.").arg(destination).arg(status));
    return true;
}

std::vector<RouteResult> AddRoutesThroughInterface(const std::vector<RouteEntry>& routes,
                                                   const QString& interfaceName, int metric) {
    std::vector<RouteResult> results;
    results.reserve(routes.size());
    std::vector<os::ForwardEntry> entries;
    std::vector<std::size_t> sent;  // the result each entry answers
    // Resolved once for all routes; an index of 0 is treated as no such interface.
    const unsigned interfaceIndex = os::InterfaceIndex(interfaceName);
    for (const RouteEntry& route : routes) {
        RouteResult& result = results.emplace_back();
        result.route = route;
        const std::optional<std::uint32_t> destination = ParseDottedQuad(route.destination);
        const std::optional<std::uint32_t> mask = ParseDottedQuad(route.mask);
        const std::optional<int> prefixLength = mask ? PrefixLengthOfMask(*mask) : std::nullopt;
        // A route is skipped when its destination or mask does not parse, its mask is not
        // contiguous, or its destination has bits outside the mask. Its result keeps the route,
        // but no outcome or error is set here.
        if (!destination || !prefixLength || (*destination & *mask) != *destination) continue;
        // With no interface, every valid route is refused with ENODEV and nothing is sent.
        if (interfaceIndex == 0) {
            result.outcome = RouteOutcome::Refused;
            result.error = ENODEV;
            continue;
        }
        os::ForwardEntry& entry = entries.emplace_back();
        entry.destination = *destination;
        entry.prefixLength = *prefixLength;
        entry.interfaceIndex = interfaceIndex;
        entry.metric = metric;
        entry.protocol = os::kRouteProtocolStatic;
        sent.push_back(results.size() - 1);
    }
    // One call for all entries. Statuses are matched to entries by position, and sent maps each
    // one back to its result, because skipped routes leave gaps.
    const std::vector<int> statuses = os::AddForwardEntries(entries);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        RouteResult& result = results[sent[i]];
        // The status is stored as the error even when it is 0.
        result.error = statuses[i];
        result.outcome = statuses[i] == 0 ? RouteOutcome::Added : RouteOutcome::Refused;
    }
    return results;
}
