#include "service/UpdateSignature.h"

#include <nettle/eddsa.h>

namespace {

const uint8_t* Bytes(QByteArrayView view) {
    return reinterpret_cast<const uint8_t*>(view.data());
}

// Little-endian 256-bit numbers: true when a < b.
bool LessThan(QByteArrayView a, QByteArrayView b) {
    for (qsizetype i = 31; i >= 0; --i) {
        if (uint8_t(a[i]) != uint8_t(b[i])) return uint8_t(a[i]) < uint8_t(b[i]);
    }
    return false;
}

// The field prime 2^255 - 19 and the group order
// L = 2^252 + 27742317777372353535851937790883648493, little-endian.
const QByteArray kFieldPrime =
    QByteArray::fromHex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
const QByteArray kGroupOrder =
    QByteArray::fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");

// The y coordinates of the eight points of small order (the sign bit of x cleared): 1 (the
// identity), p - 1 (order 2), 0 (order 4) and the two of order 8.
const QByteArray kSmallOrderY[] = {
    QByteArray::fromHex("0100000000000000000000000000000000000000000000000000000000000000"),
    QByteArray::fromHex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
    QByteArray::fromHex("0000000000000000000000000000000000000000000000000000000000000000"),
    QByteArray::fromHex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"),
    QByteArray::fromHex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"),
};

// A key is usable when its y is canonical (below p) and its point is not of small order. A
// small-order key lets a trailer of a small-order point and a zero scalar verify.
bool IsUsablePublicKey(QByteArrayView key) {
    if (key.size() != kEd25519KeyBytes) return false;
    QByteArray y = key.toByteArray();
    y[31] = char(uint8_t(y[31]) & 0x7F);
    if (!LessThan(y, kFieldPrime)) return false;
    for (const QByteArray& weak : kSmallOrderY)
        if (y == weak) return false;
    return true;
}

}  // namespace

QByteArray PublicKeyFromHex(QStringView hex) {
    const QByteArray key = KeyFromHex(hex);
    return IsUsablePublicKey(key) ? key : QByteArray();
}

QByteArray KeyFromHex(QStringView hex) {
    const QByteArray text = hex.trimmed().toLatin1();
    if (text.size() != 2 * kEd25519KeyBytes) return {};
    const QByteArray key = QByteArray::fromHex(text);
    if (key.size() != kEd25519KeyBytes || key.toHex() != text.toLower()) return {};
    return key;
}

QByteArray PublicKeyOf(QByteArrayView privateKey) {
    if (privateKey.size() != kEd25519KeyBytes) return {};
    QByteArray publicKey(kEd25519KeyBytes, '\0');
    ed25519_sha512_public_key(reinterpret_cast<uint8_t*>(publicKey.data()), Bytes(privateKey));
    return publicKey;
}

QByteArray SignUpdate(QByteArrayView file, QByteArrayView privateKey) {
    const QByteArray publicKey = PublicKeyOf(privateKey);
    if (publicKey.isEmpty()) return {};
    QByteArray signature(kEd25519SignatureBytes, '\0');
    ed25519_sha512_sign(Bytes(publicKey), Bytes(privateKey), static_cast<size_t>(file.size()),
                        Bytes(file), reinterpret_cast<uint8_t*>(signature.data()));
    return file.toByteArray() + kUpdateSignatureTag.toByteArray() + signature;
}

bool IsSignedUpdate(QByteArrayView signedFile, QByteArrayView publicKey) {
    if (!IsUsablePublicKey(publicKey) || signedFile.size() < kUpdateTrailerBytes) return false;
    const qsizetype signedBytes = signedFile.size() - kUpdateTrailerBytes;
    const QByteArrayView tag = signedFile.sliced(signedBytes, kUpdateSignatureTag.size());
    if (tag != kUpdateSignatureTag) return false;
    const QByteArrayView signature = signedFile.last(kEd25519SignatureBytes);
    // S and S + L satisfy the same equation: only S < L is accepted, so a signature has one form.
    if (!LessThan(signature.last(32), kGroupOrder)) return false;
    return ed25519_sha512_verify(Bytes(publicKey), static_cast<size_t>(signedBytes),
                                 Bytes(signedFile), Bytes(signature)) == 1;
}
