#pragma once
// Writes one route straight into the forwarding table, after checking its parts. Each failed
// check writes one diagnostic line to the debug log.

#include <QString>
#include <vector>

#include "tunnel/RouteList.h"

// destination, mask, gateway and interface address are dotted texts; the interface address
// must be one of this computer's. A gateway equal to the interface address routes straight
// through that interface (a point-to-point link).
bool IpRoute(const QString& destination, const QString& mask, const QString& gateway,
             const QString& interfaceAddress, int metric);

// How one route of a list fared.
enum class RouteOutcome {
    Added,
    Invalid,  // not sent: destination or mask is no dotted address, the mask is no prefix, or
              // the destination has bits outside the mask
    Refused,  // the kernel refused it; error says why (EEXIST: the route is already there)
};

struct RouteResult {
    RouteEntry route;  // as given
    RouteOutcome outcome = RouteOutcome::Invalid;
    int error = 0;  // the system's error number when refused
};

// Adds each route of the list straight into the forwarding table through the named interface
// (a point-to-point link, so no next hop), in list order, and returns one result per route in
// the same order. Each address is written from its checked value ("010" is ten). Writes
// nothing to the log: the caller reports.
std::vector<RouteResult> AddRoutesThroughInterface(const std::vector<RouteEntry>& routes,
                                                   const QString& interfaceName, int metric = 0);
