#pragma once
// The echo request the prober sends and the check of what comes back.
//
// Request, 212 bytes: type 8, code 0, checksum, identifier, sequence, a 32-bit millisecond
// timestamp, then 200 payload bytes "A".."y" repeating. Multi-byte fields are little-endian;
// the checksum is the Internet checksum (RFC 1071) over all 212 bytes.

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <span>

namespace latency {

inline constexpr std::size_t kEchoHeaderSize = 12;
inline constexpr std::size_t kEchoPayloadSize = 200;
inline constexpr std::size_t kEchoRequestSize = kEchoHeaderSize + kEchoPayloadSize;

using EchoRequest = std::array<unsigned char, kEchoRequestSize>;

// The 200 payload characters.
QByteArray EchoPayload();

EchoRequest BuildEchoRequest(quint16 identifier, quint16 sequence, quint32 timestamp);

// RFC 1071 checksum of the bytes, in the order it is stored (high byte first on the wire).
quint16 InternetChecksum(std::span<const unsigned char> bytes);

enum class ReplyKind {
    TooShort,  // shorter than the IP header plus the 12 header bytes
    Foreign,   // not an echo reply to this request
    Ours,      // the echo reply carrying this request's identifier and sequence
};

struct ReplyCheck {
    ReplyKind kind = ReplyKind::TooShort;
    quint32 echoedTimestamp = 0;  // valid for Ours
};

// Checks one received packet. withIpHeader: the packet starts with an IPv4 header whose
// length is the low four bits of its first byte times four.
ReplyCheck CheckEchoReply(std::span<const unsigned char> packet, bool withIpHeader,
                          quint16 identifier, quint16 sequence);

}  // namespace latency
