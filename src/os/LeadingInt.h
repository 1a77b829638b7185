#pragma once
// Reads numbers the way the C library's atoi/wtoi family does: leading white space, an
// optional sign, then decimal digits; anything else ends the number ("12abc" -> 12,
// "abc" -> 0). Values beyond the int range are clamped instead of overflowing.

#include <QByteArrayView>
#include <QStringView>
#include <climits>
#include <cstdint>

namespace os {

template <typename CharAt>
int ParseLeadingIntImpl(qsizetype size, CharAt charAt) {
    qsizetype i = 0;
    while (i < size && (charAt(i) == ' ' || (charAt(i) >= '\t' && charAt(i) <= '\r'))) ++i;
    bool negative = false;
    if (i < size && (charAt(i) == '+' || charAt(i) == '-')) negative = charAt(i++) == '-';
    std::int64_t value = 0;
    for (; i < size && charAt(i) >= '0' && charAt(i) <= '9'; ++i) {
        value = value * 10 + (charAt(i) - '0');
        if (value > std::int64_t(INT_MAX) + 1) value = std::int64_t(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

inline int ParseLeadingInt(QStringView text) {
    return ParseLeadingIntImpl(text.size(), [&](qsizetype i) { return text[i].unicode(); });
}

inline int ParseLeadingInt(QByteArrayView bytes) {
    return ParseLeadingIntImpl(bytes.size(),
                               [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); });
}

}  // namespace os
