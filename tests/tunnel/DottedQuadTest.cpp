/*
 * Checks IsDottedQuad against exact text cases, a ParseDottedQuad and FormatDottedQuad round trip
 * in which the first field is the most significant byte, and PrefixLengthOfMask, which yields a
 * length only when the set bits run unbroken down from the top bit.
 */
#include <gtest/gtest.h>

#include "tunnel/DottedQuad.h"

TEST(DottedQuad, AcceptsFourDecimalNumbersUpTo255AndNothingElse) {
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"0.0.0.0", true},     {u"255.255.255.255", true}, {u"198.51.100.7", true},
        {u"010.1.1.1", true},   {u"255.255.255.0x", false}, {u"1.2.3.4.5", false},
        {u"192.0.2.0 ", false}, {u" 192.0.2.0", false},     {u"1.2.3", false},
        {u"256.1.1.1", false},  {u"1..2.3", false},         {u"1.2.3.", false},
        {u"0001.2.3.4", false}, {u"-1.2.3.4", false},       {u"", false},
        {u"a.b.c.d", false},
    };
    // Leading zeros pass up to three digits (010 is accepted) but 0001 is not; surrounding spaces,
    // a fifth field, an empty field, a sign and a trailing letter all fail.
    for (const auto& c : cases)
        EXPECT_EQ(IsDottedQuad(c.text), c.valid) << QString::fromUtf16(c.text).toStdString();
}

TEST(DottedQuad, FormatsWhatItParses) {
    EXPECT_EQ(ParseDottedQuad(u"198.51.100.7"), 0xC6336407u);
    EXPECT_EQ(FormatDottedQuad(0xC6336407u), u"198.51.100.7");
}

TEST(DottedQuad, OnlyContiguousMasksHaveAPrefixLength) {
    EXPECT_EQ(PrefixLengthOfMask(0), 0);
    EXPECT_EQ(PrefixLengthOfMask(0xFFFF0000u), 16);
    EXPECT_EQ(PrefixLengthOfMask(0xFFFFFF80u), 25);
    EXPECT_EQ(PrefixLengthOfMask(0xFFFFFFFFu), 32);
    EXPECT_EQ(PrefixLengthOfMask(0xFF00FF00u), std::nullopt);
    // Ones that end at the low bit are no prefix: the run must start at the most significant bit.
    EXPECT_EQ(PrefixLengthOfMask(0x0000FFFFu), std::nullopt);
}
