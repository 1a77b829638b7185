#pragma once
// glist.dat, rlist.dat and user.dat store every byte XORed with one fixed byte. The tools
// that produce glist.dat and rlist.dat use the same byte.

#include <QByteArray>

// A control character: it never occurs in the files' text (ASCII or GBK), so a scrambled
// byte is never zero in practice.
inline constexpr unsigned char kFileScrambleByte = 0x1F;

// XORs every byte with the scramble byte (scrambling and unscrambling are the same).
inline void ScrambleBytes(QByteArray& bytes) {
    for (char& byte : bytes)
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ kFileScrambleByte);
}
