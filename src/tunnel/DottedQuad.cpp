/*
 * Parses, prints and checks IPv4 dotted quads as 32-bit values, with the first number in the top
 * byte.
 */
#include "tunnel/DottedQuad.h"

#include <bit>

std::optional<std::uint32_t> ParseDottedQuad(QStringView text) {
    std::uint32_t address = 0;
    qsizetype i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != u'.') return std::nullopt;
            ++i;
        }
        int value = 0;
        int digits = 0;
        // At most three digits per number, so "1234.0.0.0" stops after 123 and then fails on the
        // missing dot. Leading zeros pass ("010" is 10).
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 3) {
            value = value * 10 + (text[i].unicode() - u'0');
            ++digits;
            ++i;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        address = (address << 8) | static_cast<std::uint32_t>(value);
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

QString FormatDottedQuad(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

std::optional<int> PrefixLengthOfMask(std::uint32_t mask) {
    const int ones = std::countl_one(mask);
    const std::uint32_t contiguous = ones == 0 ? 0 : ~std::uint32_t(0) << (32 - ones);
    if (mask != contiguous) return std::nullopt;
    return ones;
}
