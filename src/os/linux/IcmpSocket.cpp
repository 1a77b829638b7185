/*
 * Sends and receives ICMP over IPv4. It prefers a raw socket and falls back to the unprivileged
 * ICMP datagram socket when raw is refused. A datagram socket is bound first so the kernel chooses
 * the echo identifier it stamps on outgoing requests. That identifier is kept byte-swapped to
 * match how callers read the header. On a raw socket the received data starts with the IP header,
 * on a datagram socket with the ICMP header. Send timeouts come from a socket option, receive
 * timeouts from poll, and EINTR is retried in both.
 */
#include "os/IcmpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace os {
namespace {

sockaddr_in ToSockaddr(const Ipv4Address& address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    std::memcpy(&result.sin_addr.s_addr, address.data(), address.size());
    return result;
}

timeval ToTimeval(int milliseconds) {
    timeval result{};
    // For example, 2500 ms becomes 2 seconds and 500000 microseconds.
    result.tv_sec = milliseconds / 1000;
    result.tv_usec = (milliseconds % 1000) * 1000;
    return result;
}

// The datagram socket is bound to identifier 0, which lets the kernel choose a free one.
// The kernel writes it into the identifier field in network order.
std::optional<quint16> BindDatagramIdentifier(int fd) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::nullopt;
    const quint16 identifier = ntohs(bound.sin_port);
    // Bytes on the wire: high byte first. Read back as little-endian, they swap.
    return static_cast<quint16>((identifier >> 8) | ((identifier & 0xff) << 8));
}

}  // namespace

std::unique_ptr<IcmpSocket> IcmpSocket::Open() {
    int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    // A raw ICMP socket needs CAP_NET_RAW; without it the datagram kind is tried.
    if (fd >= 0) return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, Kind::Raw, std::nullopt));

    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return nullptr;
    const std::optional<quint16> identifier = BindDatagramIdentifier(fd);
    if (!identifier) {
        // The datagram socket is closed here because no IcmpSocket will own it.
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, Kind::Datagram, identifier));
}

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0) close(fd_);
}

bool IcmpSocket::SetTimeouts(int sendMilliseconds, int receiveMilliseconds) {
    const timeval send = ToTimeval(sendMilliseconds);
    const timeval receive = ToTimeval(receiveMilliseconds);
    return setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 &&
           setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
}

IoStatus IcmpSocket::SendTo(const Ipv4Address& destination, const unsigned char* data,
                            std::size_t size) {
    const sockaddr_in to = ToSockaddr(destination);
    for (;;) {
        const ssize_t sent =
            sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent >= 0) return IoStatus::Done;
        if (errno == EINTR) continue;
        // A send that runs past SO_SNDTIMEO fails with EAGAIN or EWOULDBLOCK, reported as
        // TimedOut.
        return errno == EAGAIN || errno == EWOULDBLOCK ? IoStatus::TimedOut : IoStatus::Failed;
    }
}

IcmpSocket::Received IcmpSocket::Receive(unsigned char* buffer, std::size_t capacity,
                                         int timeoutMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        // The remaining time is rounded up so a sub-millisecond rest does not become a
        // zero-timeout poll. Once nothing is left, the call times out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return {IoStatus::TimedOut, 0};
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return {IoStatus::Failed, 0};
        // A poll timeout or an interruption loops back, and the deadline check above decides
        // whether to wait again.
        if (ready <= 0) continue;
        // MSG_DONTWAIT keeps a datagram that is gone after poll from blocking past the deadline;
        // the loop then polls again.
        const ssize_t got = recv(fd_, buffer, capacity, MSG_DONTWAIT);
        // A datagram longer than capacity is cut to capacity bytes.
        if (got >= 0) return {IoStatus::Done, static_cast<std::size_t>(got)};
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return {IoStatus::Failed, 0};
    }
}

}  // namespace os
