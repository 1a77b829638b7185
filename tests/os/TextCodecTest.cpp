/*
 * Checks conversion between Unicode text and the configurable ANSI code page, and to and from
 * UTF-8. SetAnsiCodePage changes state that every later conversion uses. So each test that
 * switches the page sets GBK back at its end, the page the other tests expect.
 */
#include "os/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, GbkRoundTripsChineseAndAscii) {
    const QString text = QString::fromUtf8("电信-北京 node 1");
    const QByteArray gbk = os::UnicodeToAnsi(text);
    // The first two characters take two bytes each in GBK, so these four bytes are theirs alone.
    EXPECT_EQ(gbk.left(4), QByteArray("\xB5\xE7\xD0\xC5"));
    EXPECT_EQ(os::AnsiToUnicode(gbk), text);
}

TEST(TextCodec, InvalidBytesAreReplacedWithoutLosingTheRest) {
    // 0x81 0x20 is no GBK character; a lone lead byte at the end is incomplete.
    const QString decoded = os::AnsiToUnicode(QByteArray("ab\x81 cd\x81"));
    // Each bad sequence becomes one U+FFFD, while the space after the first bad byte and the
    // following letters survive.
    EXPECT_EQ(decoded, QString::fromUtf8("ab\xEF\xBF\xBD cd\xEF\xBF\xBD"));
}

TEST(TextCodec, UnencodableCharactersBecomeQuestionMarks) {
    // The emoji lies outside GBK; its surrogate pair becomes a single '?', not two.
    EXPECT_EQ(os::UnicodeToAnsi(QString::fromUtf8("a😀b")), QByteArray("a?b"));
}

TEST(TextCodec, Utf8RoundTrip) {
    const QString text = QString::fromUtf8("用户 ü");
    EXPECT_EQ(os::UnicodeToUtf8(text), text.toUtf8());
    EXPECT_EQ(os::Utf8ToUnicode(text.toUtf8()), text);
    EXPECT_TRUE(os::AnsiToUnicode(QByteArray()).isEmpty());
}

TEST(TextCodec, ConfiguredCodePageIsUsed) {
    os::SetAnsiCodePage("GB18030");
    const QString text = QString::fromUtf8("😀");  // only GB18030 of the family encodes it
    const QByteArray bytes = os::UnicodeToAnsi(text);
    // Set back before the check, so a failing expectation cannot leave GB18030 in place for later
    // tests.
    os::SetAnsiCodePage("GBK");
    EXPECT_EQ(bytes.size(), 4);
}

TEST(TextCodec, ByteLimitedCutNeverSplitsACharacter) {
    const QString wide = QString::fromUcs4(U"\U00020000");  // a surrogate pair; 4 bytes in GB18030
    struct Case {
        const char* codePage;
        QString text;
        qsizetype maxBytes;
        QByteArray expected;
    };
    // A character that would cross the limit is dropped whole. For example, "ab" plus a 4-byte
    // character with a limit of 5 needs 2 + 4 = 6 bytes, so only "ab" is kept.
    const Case cases[] = {
        {"GB18030", u"ab"_qs + wide, 4, "ab"},
        {"GB18030", u"ab"_qs + wide, 5, "ab"},
        {"GB18030", u"ab"_qs + wide + u"c"_qs, 6, "ab\x95\x32\x82\x36"},
        {"GB18030", wide + wide, 7, "\x95\x32\x82\x36"},
        {"GBK", u"电信"_qs, 3, "\xB5\xE7"},
        // Characters GBK cannot hold become one '?' each, a surrogate pair included.
        {"GBK", wide + wide + wide + wide, 3, "???"},
        {"GBK", u"a电信"_qs, 4, "a\xB5\xE7"},
        {"GBK", u"电信"_qs, 1, ""},
        {"GBK", u"abc"_qs, 3, "abc"},
        {"GBK", u"abc"_qs, 0, ""},
        {"GBK", QString(), 5, ""},
    };
    for (const Case& c : cases) {
        os::SetAnsiCodePage(c.codePage);
        EXPECT_EQ(os::UnicodeToAnsiCut(c.text, c.maxBytes), c.expected)
            << c.codePage << " " << c.text.toStdString() << " to " << c.maxBytes;
    }
    os::SetAnsiCodePage("GBK");
}
