/*
 * Tests the building and checking of ICMP echo messages. BuildEchoRequest makes a 212-byte
 * message: type 8, code 0, checksum, then the identifier, sequence and 32-bit timestamp written
 * little-endian, then a 200-byte letter payload. CheckEchoReply is given a received buffer, a flag
 * saying whether an IP header comes first, and the expected identifier and sequence. It sorts the
 * buffer into TooShort, Foreign or Ours, and for Ours returns the echoed timestamp.
 */
#include "latency/EchoPacket.h"

#include <gtest/gtest.h>

#include <vector>

namespace latency {
namespace {

TEST(EchoPacketTest, RequestCarriesHeaderFieldsLittleEndianAndTheLetterPayload) {
    const EchoRequest request = BuildEchoRequest(0x1234, 0xABCD, 0x01020304);
    ASSERT_EQ(request.size(), 212u);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[4], 0x34);
    EXPECT_EQ(request[5], 0x12);
    EXPECT_EQ(request[6], 0xCD);
    EXPECT_EQ(request[7], 0xAB);
    EXPECT_EQ(request[8], 0x04);
    EXPECT_EQ(request[11], 0x01);
    const QByteArray payload(reinterpret_cast<const char*>(request.data() + 12), 200);
    EXPECT_EQ(payload, EchoPayload());
    EXPECT_TRUE(payload.startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyA"));
    // The payload cycles through the 57 characters 'A' to 'y'. Byte 199 is 199 % 57 = 28 past 'A',
    // which is ']'.
    EXPECT_EQ(payload.at(199), 'A' + 199 % 57);
}

TEST(EchoPacketTest, ChecksumOfTheWholeRequestVerifies) {
    for (const quint16 sequence : {0, 1, 0xFFFF}) {
        const EchoRequest request = BuildEchoRequest(0xBEEF, sequence, 123456789);
        // Summing a message whose checksum field is filled in gives 0, the complement of an
        // all-ones sum.
        EXPECT_EQ(InternetChecksum(request), 0) << "a correct checksum sums to all ones";
    }
}

TEST(EchoPacketTest, ChecksumOfAnOddLengthPadsWithZero) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03};
    // Bytes are summed as big-endian words, and an odd last byte is the high byte of a word padded
    // with zero: 0x0102 + 0x0300 = 0x0402, complemented to 0xFBFD.
    EXPECT_EQ(InternetChecksum(bytes), static_cast<quint16>(~(0x0102 + 0x0300)));
}

// A reply as the raw socket delivers it: a 20-byte IP header, then the ICMP message.
std::vector<unsigned char> RawPacket(unsigned char type, quint16 identifier, quint16 sequence,
                                     quint32 timestamp, std::size_t icmpSize = 212) {
    std::vector<unsigned char> packet(20 + icmpSize, 0);
    // 0x45 is IPv4 with a header of 5 words, which is 20 bytes.
    packet[0] = 0x45;
    const EchoRequest request = BuildEchoRequest(identifier, sequence, timestamp);
    std::copy_n(request.begin(), std::min(icmpSize, request.size()), packet.begin() + 20);
    // The type is overwritten after the checksum was computed for type 8. Ours cases still pass,
    // so the classification here does not depend on the checksum.
    packet[20] = type;
    return packet;
}

TEST(EchoPacketTest, RepliesAreSortedIntoTooShortForeignAndOurs) {
    struct Case {
        const char* name;
        std::vector<unsigned char> packet;
        ReplyKind expected;
    };
    const Case cases[] = {
        {"our reply", RawPacket(0, 7, 9, 1000), ReplyKind::Ours},
        {"our reply of just the header", RawPacket(0, 7, 9, 1000, 12), ReplyKind::Ours},
        {"one byte short of the header", RawPacket(0, 7, 9, 1000, 11), ReplyKind::TooShort},
        {"empty", {}, ReplyKind::TooShort},
        {"our own request seen on loopback", RawPacket(8, 7, 9, 1000), ReplyKind::Foreign},
        {"another process's identifier", RawPacket(0, 8, 9, 1000), ReplyKind::Foreign},
        {"another probe's sequence", RawPacket(0, 7, 10, 1000), ReplyKind::Foreign},
        {"destination unreachable", RawPacket(3, 7, 9, 1000), ReplyKind::Foreign},
    };
    for (const Case& c : cases) {
        const ReplyCheck check = CheckEchoReply(c.packet, true, 7, 9);
        EXPECT_EQ(check.kind, c.expected) << c.name;
        if (c.expected == ReplyKind::Ours) {
            EXPECT_EQ(check.echoedTimestamp, 1000u) << c.name;
        }
    }
}

TEST(EchoPacketTest, IpHeaderLengthComesFromTheFirstByte) {
    std::vector<unsigned char> packet = RawPacket(0, 7, 9, 55);
    packet.insert(packet.begin() + 20, 4, 0);  // 4 bytes of IP options
    packet[0] = 0x46;
    EXPECT_EQ(CheckEchoReply(packet, true, 7, 9).kind, ReplyKind::Ours);
    // 0x4F declares 15 words, which is 60 bytes. In 71 bytes that leaves 11 ICMP bytes, one short.
    packet[0] = 0x4F;  // claims 60 bytes of header
    packet.resize(60 + 11);
    EXPECT_EQ(CheckEchoReply(packet, true, 7, 9).kind, ReplyKind::TooShort);
}

TEST(EchoPacketTest, DatagramRepliesStartWithTheIcmpMessage) {
    const std::vector<unsigned char> raw = RawPacket(0, 7, 9, 4242);
    const std::vector<unsigned char> icmp(raw.begin() + 20, raw.end());
    // With false, the buffer starts at the ICMP message itself.
    const ReplyCheck check = CheckEchoReply(icmp, false, 7, 9);
    EXPECT_EQ(check.kind, ReplyKind::Ours);
    EXPECT_EQ(check.echoedTimestamp, 4242u);
    EXPECT_EQ(CheckEchoReply(std::span(icmp).first(11), false, 7, 9).kind, ReplyKind::TooShort);
}

}  // namespace
}  // namespace latency
