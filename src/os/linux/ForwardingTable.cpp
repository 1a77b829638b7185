/*
 * Adds IPv4 routes to the kernel's main routing table through a route netlink socket.
 * AddForwardEntries opens one socket and sends each entry as its own RTM_NEWROUTE request with a
 * fresh sequence number. It waits for the kernel's acknowledgement before sending the next
 * request. The result is one value per entry, in input order: 0 or an errno value. Creation is
 * exclusive, so a route that already exists comes back as EEXIST.
 */
#include "os/ForwardingTable.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {
namespace {

// One request as sent: the header, the route message, then up to 128 bytes of attributes. The four
// attributes used here take 4 × RTA_LENGTH(4) = 32 bytes.
struct RouteRequest {
    nlmsghdr header;
    rtmsg route;
    char attributes[128];
};

// Places the attribute at the aligned end of the message, then moves nlmsg_len past it, aligned.
// For example, a 4-byte address takes 8 bytes. Callers must keep the attributes within the
// 128-byte area.
void AddAttribute(RouteRequest& request, unsigned short type, const void* data,
                  unsigned short length) {
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) +
                                                NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = RTA_LENGTH(length);
    std::memcpy(RTA_DATA(attribute), data, length);
    request.header.nlmsg_len =
        NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~NetlinkSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Sends one route and reads the kernel's acknowledgement: 0 or the error number.
int SendRoute(int fd, const ForwardEntry& entry, std::uint32_t sequence) {
    // A prefix length outside 0..32 is refused without asking the kernel.
    if (entry.prefixLength < 0 || entry.prefixLength > 32) return EINVAL;

    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
    request.header.nlmsg_seq = sequence;
    request.route.rtm_family = AF_INET;
    request.route.rtm_dst_len = static_cast<unsigned char>(entry.prefixLength);
    request.route.rtm_table = RT_TABLE_MAIN;
    request.route.rtm_protocol = entry.protocol;
    // A route through a gateway has universe scope. Without a gateway the destination is reached
    // directly on the link.
    request.route.rtm_scope = entry.gateway ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK;
    request.route.rtm_type = RTN_UNICAST;

    const std::uint32_t destination = htonl(entry.destination);
    AddAttribute(request, RTA_DST, &destination, sizeof destination);
    if (entry.gateway) {
        const std::uint32_t gateway = htonl(*entry.gateway);
        AddAttribute(request, RTA_GATEWAY, &gateway, sizeof gateway);
    }
    const std::uint32_t interfaceIndex = entry.interfaceIndex;
    AddAttribute(request, RTA_OIF, &interfaceIndex, sizeof interfaceIndex);
    const std::uint32_t metric = static_cast<std::uint32_t>(entry.metric);
    AddAttribute(request, RTA_PRIORITY, &metric, sizeof metric);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // A zeroed netlink address with port 0 addresses the kernel.
    if (::sendto(fd, &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return errno;

    // The kernel answers with one acknowledgement carrying the result.
    alignas(nlmsghdr) char reply[4096];
    // Reads until the acknowledgement for this sequence arrives; other messages in a reply are
    // passed over.
    for (;;) {
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        int left = static_cast<int>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_seq != sequence) continue;
            // An NLMSG_ERROR carries 0 on success or a negative errno, so negating it gives 0 or
            // the positive error number.
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* answer = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                return -answer->error;
            }
        }
    }
}

}  // namespace

int AddForwardEntry(const ForwardEntry& entry) {
    // front() is the result for the single entry.
    return AddForwardEntries({entry}).front();
}

std::vector<int> AddForwardEntries(const std::vector<ForwardEntry>& entries) {
    NetlinkSocket socket;
    if (socket.fd() < 0) {
        const int error = errno;
        // A socket that cannot be opened gives its errno as the result of every entry.
        return std::vector<int>(entries.size(), error);
    }
    std::vector<int> results;
    results.reserve(entries.size());
    // Sequence numbers start at 1 for each socket, so each acknowledgement can be matched to its
    // request.
    std::uint32_t sequence = 0;
    for (const ForwardEntry& entry : entries)
        results.push_back(SendRoute(socket.fd(), entry, ++sequence));
    return results;
}

}  // namespace os
