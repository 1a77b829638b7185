#pragma once
// Turning a host text into an IPv4 address: the system resolver, and the classic dotted form.

#include <QByteArray>
#include <array>
#include <optional>

namespace os {

// Four octets, most significant first (10.77.0.5 is {10, 77, 0, 5}).
using Ipv4Address = std::array<unsigned char, 4>;

// The first IPv4 address the system resolver gives for the name; nothing when it finds none.
std::optional<Ipv4Address> LookupHostIpv4(const QByteArray& name);

// The dotted forms the classic address parser accepts ("10.77.0.5", "10.77.5", "0x0a.77.0.5").
std::optional<Ipv4Address> ParseDottedIpv4(const QByteArray& text);

}  // namespace os
