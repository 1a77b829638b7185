#pragma once
// The scramble of skin picture files: each of the first 32 bytes is XORed with a key byte
// that depends only on its position; later bytes are stored as they are. XOR is its own
// inverse, so the same step scrambles (the artwork tool) and unscrambles (the client).
//
// Key rule ("stride-53 square mix"): key(i) = ((0xA7 + 53 * i) XOR (7 * i * i)) mod 256.
// No key byte is zero, so every byte of a picture's header changes; the square term keeps
// neighbouring keys from differing by a constant.

#include <QByteArray>
#include <cstdint>

namespace skin {

inline constexpr int kScrambledPrefixBytes = 32;

constexpr std::uint8_t SkinKeyByte(int position) {
    return static_cast<std::uint8_t>((0xA7 + 53 * position) ^ (7 * position * position));
}

// Scrambles or unscrambles in place; a shorter buffer is treated as far as it goes.
inline void ScrambleSkinBytes(QByteArray& bytes) {
    const qsizetype n = bytes.size() < kScrambledPrefixBytes ? bytes.size() : kScrambledPrefixBytes;
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^
                                     SkinKeyByte(static_cast<int>(i)));
}

}  // namespace skin
