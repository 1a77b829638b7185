// The ICMP echo request and the check of a received packet.
// Input: one byte (bit 0: the packet starts with an IP header), identifier and sequence
// (2 bytes each, little-endian), a 32-bit timestamp, then the packet.

#include <QtEndian>
#include <vector>

#include "FuzzSupport.h"
#include "latency/EchoPacket.h"

using latency::ReplyKind;

namespace {

QString KindName(ReplyKind kind) {
    switch (kind) {
        case ReplyKind::TooShort: return QStringLiteral("too short");
        case ReplyKind::Foreign: return QStringLiteral("foreign");
        case ReplyKind::Ours: return QStringLiteral("ours");
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const bool withIpHeader = data[0] & 1;
    const quint16 identifier = qFromLittleEndian<quint16>(data + 1);
    const quint16 sequence = qFromLittleEndian<quint16>(data + 3);
    const quint32 timestamp = qFromLittleEndian<quint32>(data + 5);
    const std::span<const unsigned char> packet(data + 9, size - 9);

    // Any packet: too short exactly when the IP header and the 12 header bytes do not fit;
    // ours exactly when it is an echo reply with our identifier and sequence.
    const latency::ReplyCheck check = latency::CheckEchoReply(packet, withIpHeader, identifier, sequence);
    const std::size_t ipHeader = withIpHeader && !packet.empty() ? std::size_t{packet[0] & 0x0Fu} * 4 : 0;
    const bool tooShort = (withIpHeader && packet.empty()) || packet.size() < ipHeader + latency::kEchoHeaderSize;
    const QString seen = QStringLiteral("packet of %1 bytes (IP header %2) seen as %3")
                             .arg(packet.size()).arg(ipHeader).arg(KindName(check.kind));
    FUZZ_CHECK((check.kind == ReplyKind::TooShort) == tooShort, seen);
    if (!tooShort) {
        const unsigned char* icmp = packet.data() + ipHeader;
        const bool ours = icmp[0] == 0 && qFromLittleEndian<quint16>(icmp + 4) == identifier &&
                          qFromLittleEndian<quint16>(icmp + 6) == sequence;
        FUZZ_CHECK((check.kind == ReplyKind::Ours) == ours, seen);
        if (ours)
            FUZZ_CHECK(check.echoedTimestamp == qFromLittleEndian<quint32>(icmp + 8), seen);
    }

    // Our request: 212 bytes with a valid checksum; turned into a reply by an echo host it is
    // ours, with the timestamp we sent; with another sequence number it is not.
    const latency::EchoRequest request = latency::BuildEchoRequest(identifier, sequence, timestamp);
    FUZZ_CHECK(latency::InternetChecksum(request) == 0 && request[0] == 8 && request[1] == 0,
               QStringLiteral("the request's header or checksum is wrong"));
    const QByteArray payload = latency::EchoPayload();
    FUZZ_CHECK(QByteArrayView(reinterpret_cast<const char*>(request.data()) + latency::kEchoHeaderSize,
                              latency::kEchoPayloadSize) == payload,
               QStringLiteral("the request's payload is not the payload"));
    std::vector<unsigned char> reply(20, 0);
    reply[0] = 0x45;
    reply.insert(reply.end(), request.begin(), request.end());
    reply[20] = 0;
    reply[22] = reply[23] = 0;
    const quint16 sum = latency::InternetChecksum(std::span(reply).subspan(20));
    qToBigEndian(sum, reply.data() + 22);
    FUZZ_CHECK(latency::InternetChecksum(std::span(reply).subspan(20)) == 0, QStringLiteral("reply checksum"));
    const latency::ReplyCheck answered = latency::CheckEchoReply(reply, true, identifier, sequence);
    FUZZ_CHECK(answered.kind == ReplyKind::Ours && answered.echoedTimestamp == timestamp,
               QStringLiteral("our own echo came back %1").arg(KindName(answered.kind)));
    FUZZ_CHECK(latency::CheckEchoReply(std::span(reply).subspan(20), false, identifier, sequence).kind == ReplyKind::Ours,
               QStringLiteral("our own echo without IP header not recognised"));
    FUZZ_CHECK(latency::CheckEchoReply(reply, true, identifier, quint16(sequence + 1)).kind == ReplyKind::Foreign &&
                   latency::CheckEchoReply(reply, true, quint16(identifier + 1), sequence).kind == ReplyKind::Foreign,
               QStringLiteral("another probe's echo taken for ours"));
    // The request itself, as a raw socket on loopback sees it first, is not a reply.
    std::vector<unsigned char> echoed(20, 0);
    echoed[0] = 0x45;
    echoed.insert(echoed.end(), request.begin(), request.end());
    FUZZ_CHECK(latency::CheckEchoReply(echoed, true, identifier, sequence).kind == ReplyKind::Foreign,
               QStringLiteral("our own request taken for the reply"));
    return 0;
}
