// The account check's reply: a short '#'-separated text whose fifth byte is the result.
// Input: the reply body as received.

#include "FuzzSupport.h"
#include "service/AccountCheck.h"

namespace {

// Field-by-field equality over all nine reply fields, used both to compare two parses and to
// compare against a default reply.
bool SameReply(const AccountReply& a, const AccountReply& b) {
    return a.messageText == b.messageText && a.termText == b.termText &&
           a.balanceText == b.balanceText && a.serviceName == b.serviceName &&
           a.serviceNumber == b.serviceNumber && a.extraNumber == b.extraNumber &&
           a.updateFlag == b.updateFlag && a.alreadyOnline == b.alreadyOnline &&
           a.expired == b.expired;
}

// Everything but the message is left as it was.
bool OnlyMessageSet(const AccountReply& reply) {
    // A default reply with only the message copied in, so any other field the parser wrote makes
    // the comparison fail.
    AccountReply fresh;
    fresh.messageText = reply.messageText;
    return SameReply(reply, fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    AccountReply reply;
    const char result = ParseAccountReply(body, reply);
    // The result is expected to be the fifth byte exactly as received. A body of four bytes or
    // fewer gives NUL.
    const char expectedResult = body.size() > 4 ? body[4] : '\0';
    FUZZ_CHECK(result == expectedResult,
               QStringLiteral("result %1 from %2").arg(int(result)).arg(Shown(body)));

    // Only the first 4095 bytes count.
    AccountReply cut;
    // Parsing only the first 4095 bytes must give the same reply as the whole body, so the tail of
    // a 5000-byte body has no effect.
    ParseAccountReply(body.first(std::min<qsizetype>(body.size(), 4095)), cut);
    FUZZ_CHECK(SameReply(reply, cut), QStringLiteral("bytes past 4095 changed the reply"));

    // '1' is a refusal: only the fixed refusal message may be filled.
    if (result == '1') {
        FUZZ_CHECK(reply.messageText == u"用户名或密码错误" && OnlyMessageSet(reply),
                   QStringLiteral("a refused account filled %1").arg(Shown(reply.messageText)));
        return 0;
    }
    // Any result other than '0' or '1', including NUL from a short body, is a failed check with
    // its own fixed message.
    if (result != '0') {
        FUZZ_CHECK(reply.messageText == u"请重新登录用户名和密码" && OnlyMessageSet(reply),
                   QStringLiteral("a failed check filled %1").arg(Shown(reply.messageText)));
        return 0;
    }
    FUZZ_CHECK(reply.messageText == u"欢迎登陆", QStringLiteral("welcome text"));
    FUZZ_CHECK(reply.balanceText.endsWith(u"元"), QStringLiteral("balance %1").arg(Shown(reply.balanceText)));
    for (const QString* text : {&reply.termText, &reply.balanceText, &reply.serviceName})
        FUZZ_CHECK(!text->contains(u'#') && !text->contains(QChar(0)),
                   QStringLiteral("field %1 holds a separator").arg(Shown(*text)));
    // The term text may hold at most 193 characters.
    FUZZ_CHECK(reply.termText.size() <= 200 - 7, QStringLiteral("term %1").arg(Shown(reply.termText)));
    // Number fields count three characters: "-99" to "999".
    FUZZ_CHECK(reply.serviceNumber >= -99 && reply.serviceNumber <= 999 &&
                   reply.extraNumber >= -99 && reply.extraNumber <= 999,
               QStringLiteral("numbers %1 and %2").arg(reply.serviceNumber).arg(reply.extraNumber));
    // A service number of -1 means no service: the name is then a fixed text and the extra number
    // must also be -1.
    if (reply.serviceNumber == -1)
        FUZZ_CHECK(reply.serviceName == u"未开通任何服务" && reply.extraNumber == -1,
                   QStringLiteral("no service, yet %1").arg(Shown(reply.serviceName)));
    for (int flag : {reply.updateFlag, reply.alreadyOnline, reply.expired})
        FUZZ_CHECK(flag == 0 || flag == 1, QStringLiteral("flag %1").arg(flag));
    // Past the end of a short body the buffer's zero fill is read: not '0', so the flag is set.
    const auto flagAt = [&](qsizetype pos) { return (pos < body.size() ? body[pos] : '\0') != '0' ? 1 : 0; };
    // Example: for the body "abcd0x0", byte 5 is 'x', so updateFlag is 1, and byte 6 is '0', so
    // expired is 0. A six-byte body always gives expired 1.
    FUZZ_CHECK(reply.updateFlag == flagAt(5) && reply.expired == flagAt(6),
               QStringLiteral("update/expired flags from %1").arg(Shown(body.first(std::min<qsizetype>(7, body.size())))));

    // Parsing into a reply that already holds other values must overwrite all of them, so an
    // accepted reply depends on the body alone.
    AccountReply again;
    again.messageText = QStringLiteral("other");
    again.serviceNumber = 42;
    ParseAccountReply(body, again);
    FUZZ_CHECK(SameReply(reply, again), QStringLiteral("an accepted reply kept an older value"));
    return 0;
}
