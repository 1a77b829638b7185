#pragma once
// Writing one IPv4 route straight into the kernel's forwarding table.

#include <cstdint>
#include <optional>
#include <vector>

namespace os {

// The protocol of a route an administrator added by hand (kept by the kernel, shown by
// `ip route` as "proto static").
inline constexpr unsigned char kRouteProtocolStatic = 4;

struct ForwardEntry {
    std::uint32_t destination = 0;  // host byte order
    int prefixLength = 0;
    // The next hop; none for a route straight through the interface (a point-to-point link).
    std::optional<std::uint32_t> gateway;
    unsigned interfaceIndex = 0;
    int metric = 0;
    unsigned char protocol = kRouteProtocolStatic;
};

// Adds the route to the main table; an existing identical route is an error. Returns 0 on
// success, otherwise the system's error number for the failure (e.g. EEXIST, EPERM).
int AddForwardEntry(const ForwardEntry& entry);
// Adds each route in order over one kernel connection; for each, what AddForwardEntry would
// return.
std::vector<int> AddForwardEntries(const std::vector<ForwardEntry>& entries);

}  // namespace os
