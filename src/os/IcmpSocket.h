#pragma once
// A socket for ICMP echo requests over IPv4.
//
// The raw ICMP socket needs CAP_NET_RAW. Without it the kernel's ICMP datagram socket is
// used, which net.ipv4.ping_group_range allows per group. The two differ in what they hand
// back: the raw socket receives every ICMP packet reaching the machine, IP header first;
// the datagram socket receives only the replies to its own requests, without the IP header,
// and the kernel puts its own identifier into each request.

#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <optional>

#include "os/HostLookup.h"

namespace os {

enum class IoStatus { Done, TimedOut, Failed };

class IcmpSocket {
public:
    enum class Kind { Raw, Datagram };

    // Opens a raw socket, or the datagram socket when the raw one is refused. Null when
    // neither can be opened.
    static std::unique_ptr<IcmpSocket> Open();
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    Kind kind() const { return kind_; }
    // Whether each received packet starts with its IP header.
    bool DeliversIpHeader() const { return kind_ == Kind::Raw; }
    // For the datagram socket: the identifier field the kernel writes into requests (and the
    // replies carry), read as a little-endian 16-bit number like the rest of the request.
    // Nothing for the raw socket, which sends the identifier it is given.
    std::optional<quint16> KernelIdentifier() const { return kernelIdentifier_; }

    // Send and receive time-outs of the socket itself.
    bool SetTimeouts(int sendMilliseconds, int receiveMilliseconds);

    IoStatus SendTo(const Ipv4Address& destination, const unsigned char* data, std::size_t size);

    struct Received {
        IoStatus status = IoStatus::Failed;
        std::size_t size = 0;
    };
    // Waits at most timeoutMilliseconds for one packet and copies at most capacity bytes.
    Received Receive(unsigned char* buffer, std::size_t capacity, int timeoutMilliseconds);

private:
    IcmpSocket(int fd, Kind kind, std::optional<quint16> kernelIdentifier)
        : fd_(fd), kind_(kind), kernelIdentifier_(kernelIdentifier) {}

    int fd_ = -1;
    Kind kind_ = Kind::Raw;
    std::optional<quint16> kernelIdentifier_;
};

}  // namespace os
