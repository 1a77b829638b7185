#pragma once
// Ed25519 values that prove nothing: public keys of small order (the identity, the points of
// order 2, 4 and 8), their encodings with the sign bit flipped, and encodings of y >= p.
// With such a key a trailer of a small-order point and a zero scalar can verify without any
// private key.

#include <QByteArray>
#include <QList>

inline QList<QByteArray> WeakPublicKeys() {
    const QList<QByteArray> canonical = {
        QByteArray(32, '\0'),                                                    // order 4
        QByteArray::fromHex("0100000000000000000000000000000000000000000000000000000000000000"),  // identity
        QByteArray::fromHex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),  // order 2
        QByteArray::fromHex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"),  // order 8
        QByteArray::fromHex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"),  // order 8
        QByteArray::fromHex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),  // y = p
        QByteArray::fromHex("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),  // y = p + 1
    };
    QList<QByteArray> keys;
    for (QByteArray key : canonical) {
        keys << key;
        key[31] = static_cast<char>(key[31] ^ 0x80);
        keys << key;
    }
    return keys;
}

// The group order L, little-endian: a signature scalar S >= L is not canonical.
inline QByteArray Ed25519GroupOrder() {
    return QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
}
