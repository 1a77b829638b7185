/*
 * Turns host names or dotted text into four IPv4 address bytes in network order. LookupHostIpv4
 * asks the system resolver for IPv4 only and keeps the first IPv4 answer. ParseDottedIpv4 parses
 * the text without any lookup.
 */
#include "os/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace os {
namespace {

Ipv4Address FromInAddr(const in_addr& address) {
    Ipv4Address result{};
    // s_addr is already in network order, so the bytes are copied as they lie.
    std::memcpy(result.data(), &address.s_addr, result.size());
    return result;
}

}  // namespace

std::optional<Ipv4Address> LookupHostIpv4(const QByteArray& name) {
    // A text with a zero byte inside is no host name; the C resolver would see a shorter one.
    if (name.isEmpty() || name.contains('\0')) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type yields one result per address instead of one per stream, datagram and
    // raw type.
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    std::optional<Ipv4Address> result;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            result = FromInAddr(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
            break;
        }
    }
    freeaddrinfo(found);
    return result;
}

std::optional<Ipv4Address> ParseDottedIpv4(const QByteArray& text) {
    if (text.isEmpty() || text.contains('\0')) return std::nullopt;
    in_addr address{};
    // inet_aton also accepts shorter and hexadecimal forms such as "10.1", and returns 0 only for
    // malformed text.
    if (inet_aton(text.constData(), &address) == 0) return std::nullopt;
    return FromInAddr(address);
}

}  // namespace os
