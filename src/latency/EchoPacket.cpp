/*
 * Builds the echo request the prober sends and judges each packet that comes back.
 * BuildEchoRequest fills a zeroed 212-byte array: payload first, then the header fields, and the
 * checksum last, so the checksum field is still zero when the sum is taken. CheckEchoReply skips
 * an optional IPv4 header and matches on type, identifier and sequence only, giving back the
 * timestamp the reply echoes.
 */
#include "latency/EchoPacket.h"

#include <QtEndian>

namespace latency {
namespace {

constexpr unsigned char kTypeEchoRequest = 8;
constexpr unsigned char kTypeEchoReply = 0;
// Index i gets character 'A' + i % 57: i = 56 gives 'y' and i = 57 starts over at 'A'.
constexpr int kPayloadAlphabet = 57;  // 'A' up to 'y'

}  // namespace

QByteArray EchoPayload() {
    QByteArray payload(kEchoPayloadSize, Qt::Uninitialized);
    for (std::size_t i = 0; i < kEchoPayloadSize; ++i)
        payload[static_cast<qsizetype>(i)] = static_cast<char>('A' + i % kPayloadAlphabet);
    return payload;
}

EchoRequest BuildEchoRequest(quint16 identifier, quint16 sequence, quint32 timestamp) {
    // The braces zero every byte, so the checksum field at bytes 2 and 3 is zero while
    // InternetChecksum runs over the whole request.
    EchoRequest request{};
    const QByteArray payload = EchoPayload();
    std::copy(payload.cbegin(), payload.cend(), request.begin() + kEchoHeaderSize);
    request[0] = kTypeEchoRequest;
    request[1] = 0;
    qToLittleEndian(identifier, request.data() + 4);
    qToLittleEndian(sequence, request.data() + 6);
    qToLittleEndian(timestamp, request.data() + 8);
    // Taken last, after every other byte is in place; any field written after this line would not
    // be covered by the sum.
    qToBigEndian(InternetChecksum(request), request.data() + 2);
    return request;
}

// Adds the bytes as 16-bit words with the high byte first, counts an odd trailing byte as a high
// byte with a zero low byte, folds carries back into 16 bits and complements; for example, bytes
// 08 00 sum to 0x0800 and give 0xF7FF.
quint16 InternetChecksum(std::span<const unsigned char> bytes) {
    quint32 sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) sum += (quint32{bytes[i]} << 8) | bytes[i + 1];
    if (i < bytes.size()) sum += quint32{bytes[i]} << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

ReplyCheck CheckEchoReply(std::span<const unsigned char> packet, bool withIpHeader,
                          quint16 identifier, quint16 sequence) {
    std::size_t ipHeader = 0;
    if (withIpHeader) {
        if (packet.empty()) return {};
        // The IHL nibble counts 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 header bytes.
        ipHeader = std::size_t{packet[0] & 0x0fu} * 4;
    }
    // The IP header plus 12 echo header bytes is the shortest packet read; an empty packet is
    // TooShort too.
    if (packet.size() < ipHeader + kEchoHeaderSize) return {};
    const std::span<const unsigned char> icmp = packet.subspan(ipHeader);
    if (icmp[0] != kTypeEchoReply || qFromLittleEndian<quint16>(icmp.data() + 4) != identifier ||
        qFromLittleEndian<quint16>(icmp.data() + 6) != sequence)
        return {ReplyKind::Foreign, 0};
    return {ReplyKind::Ours, qFromLittleEndian<quint32>(icmp.data() + 8)};
}

}  // namespace latency
