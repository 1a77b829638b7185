// The link helper's socket messages: what passes and what is refused before the helper acts.

#include <gtest/gtest.h>

#include <QtEndian>
#include <variant>

#include "linkproto/LinkFrames.h"
#include "linkproto/LinkMessages.h"

namespace {

using linkproto::Request;
using linkproto::RequestKind;

// Builds a dial request with id 42 and option set 1 unless given. Each refusal case below changes
// one field of values that otherwise pass.
Request DialOf(QString server, QString user, QString password, int optionSet = 1) {
    Request request;
    request.id = 42;
    request.kind = RequestKind::Dial;
    request.serverAddress = std::move(server);
    request.userName = std::move(user);
    request.password = std::move(password);
    request.optionSet = optionSet;
    return request;
}

// A route-install request with id 43. Only the route key is set; the other fields keep their
// defaults.
Request RoutesOf(QString key) {
    Request request;
    request.id = 43;
    request.kind = RequestKind::InstallRoutes;
    request.routeKey = std::move(key);
    return request;
}

// Encoding then decoding must give back every field unchanged, including a non-ASCII user name and
// a password with '@' and a space, so those characters pass in a password.
TEST(LinkMessagesTest, WellFormedRequestsComeBackWhole) {
    const Request dial = DialOf("node.example.test", "玩家01", "p@ss word");
    const auto decoded = linkproto::DecodeRequest(linkproto::EncodeRequest(dial));
    ASSERT_TRUE(std::holds_alternative<Request>(decoded));
    const Request& back = std::get<Request>(decoded);
    EXPECT_EQ(back.id, 42u);
    EXPECT_EQ(back.kind, RequestKind::Dial);
    EXPECT_EQ(back.serverAddress, dial.serverAddress);
    EXPECT_EQ(back.userName, dial.userName);
    EXPECT_EQ(back.password, dial.password);
    EXPECT_EQ(back.optionSet, 1);

    // A purely numeric route key is accepted.
    const auto routes = linkproto::DecodeRequest(linkproto::EncodeRequest(RoutesOf("101")));
    ASSERT_TRUE(std::holds_alternative<Request>(routes));
    EXPECT_EQ(std::get<Request>(routes).routeKey, "101");
}

// Each message below must decode to a RequestError, never to a Request the helper could act on.
// The first three cut or extend a valid dial, and the others carry a single field the decoder must
// reject.
TEST(LinkMessagesTest, RequestsTheHelperMustNotActOnAreRefused) {
    const QByteArray dial = linkproto::EncodeRequest(DialOf("198.51.100.7", "player", "secret"));
    struct Case {
        const char* what;
        QByteArray message;
    };
    const Case cases[] = {
        {"header cut short", dial.left(3)},
        {"dial cut short", dial.chopped(1)},
        {"bytes left over", dial + 'x'},
        {"unknown kind", QByteArray::fromHex("000000076300")},
        {"address with a command", linkproto::EncodeRequest(DialOf("1.2.3.4;reboot", "u", "p"))},
        {"address with a space", linkproto::EncodeRequest(DialOf("a b", "u", "p"))},
        {"user with a line break", linkproto::EncodeRequest(DialOf("1.2.3.4", "u\nx", "p"))},
        {"empty user", linkproto::EncodeRequest(DialOf("1.2.3.4", "", "p"))},
        {"user past pppd's limit", linkproto::EncodeRequest(DialOf("1.2.3.4", QString(256, u'u'), "p"))},
        {"password with NUL", linkproto::EncodeRequest(DialOf("1.2.3.4", "u", QString::fromUtf8("a\0b", 3)))},
        {"option set out of range", linkproto::EncodeRequest(DialOf("1.2.3.4", "u", "p", 9))},
        {"route key with a path", linkproto::EncodeRequest(RoutesOf("../etc"))},
        {"route key too long", linkproto::EncodeRequest(RoutesOf(QString(33, u'1')))},
        {"text that is not UTF-8",
         QByteArray::fromHex("0000002b05") + QByteArray::fromHex("0002") + "\xff\xfe"},
    };
    // The case name goes into the failure message, so a failing entry can be told apart from the
    // others.
    for (const Case& c : cases) {
        const auto decoded = linkproto::DecodeRequest(c.message);
        EXPECT_TRUE(std::holds_alternative<linkproto::RequestError>(decoded)) << c.what;
    }
}

// The oversized test writes a 4-byte big-endian size ahead of the body. A reader fed one byte at a
// time must still return both messages whole and in order.
TEST(LinkMessagesTest, FramesAreReadAcrossPiecesAndAnOversizedOneBreaksTheStream) {
    const QByteArray one = *linkproto::Frame("first", linkproto::kMaxRequestBytes);
    const QByteArray two = *linkproto::Frame("second", linkproto::kMaxRequestBytes);
    const QByteArray both = one + two;
    linkproto::FrameReader reader(linkproto::kMaxRequestBytes);
    QByteArray message;
    std::vector<QByteArray> read;
    // Feeding single bytes tries every split point, including splits inside the size prefix.
    for (const char byte : both) {
        reader.Append(QByteArrayView(&byte, 1));
        // Next is drained in a loop after each append, because one append may complete more than
        // one frame.
        while (reader.Next(message) == linkproto::FrameReader::Status::Message)
            read.push_back(message);
    }
    EXPECT_EQ(read, (std::vector<QByteArray>{"first", "second"}));

    // This prefix declares kMaxRequestBytes + 1. The reader must refuse on the prefix alone,
    // before any body arrives, even though a valid frame follows it.
    QByteArray oversized(4, '\0');
    qToBigEndian<quint32>(linkproto::kMaxRequestBytes + 1, oversized.data());
    reader.Append(oversized + two);
    EXPECT_EQ(reader.Next(message), linkproto::FrameReader::Status::Broken);
    // Once Broken, the reader stays broken, and the valid second frame behind the bad prefix is
    // never returned.
    EXPECT_EQ(reader.Next(message), linkproto::FrameReader::Status::Broken);  // for good
    // Frame returns an empty optional for a payload over the limit, so it never builds a frame the
    // reader would refuse.
    EXPECT_FALSE(linkproto::Frame(QByteArray(linkproto::kMaxRequestBytes + 1, 'x'),
                                  linkproto::kMaxRequestBytes));
}

// A Routes reply with a non-ASCII message must round-trip, and a reply one byte short or one byte
// long must give nothing.
TEST(LinkMessagesTest, RepliesComeBackWholeAndBrokenOnesAreDropped) {
    linkproto::Reply routes;
    routes.id = 9;
    routes.kind = linkproto::ReplyKind::Routes;
    routes.flag = true;
    routes.message = "注意";
    // The two routes differ in their third field, so the per-route flag is checked in both states.
    routes.routes = {{"198.51.100.0", "255.255.255.0", true}, {"203.0.113.0", "255.255.255.0", false}};
    const QByteArray encoded = linkproto::EncodeReply(routes);
    const std::optional<linkproto::Reply> back = linkproto::DecodeReply(encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->routes, routes.routes);
    EXPECT_EQ(back->message, routes.message);
    EXPECT_TRUE(back->flag);
    EXPECT_FALSE(linkproto::DecodeReply(encoded.chopped(1)));
    EXPECT_FALSE(linkproto::DecodeReply(encoded + '\0'));
}

}  // namespace
