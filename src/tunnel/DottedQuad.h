#pragma once
// IPv4 addresses written as four decimal numbers from 0 to 255 separated by dots.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// The address (host byte order) when the text is exactly a dotted quad: four numbers of one
// to three digits, each at most 255, three dots, nothing else.
std::optional<std::uint32_t> ParseDottedQuad(QStringView text);
inline bool IsDottedQuad(QStringView text) {
    return ParseDottedQuad(text).has_value();
}

QString FormatDottedQuad(std::uint32_t address);

// The prefix length of a contiguous mask (255.255.0.0 -> 16); nothing for a mask whose one
// bits are not all at the top (255.0.255.0).
std::optional<int> PrefixLengthOfMask(std::uint32_t mask);
