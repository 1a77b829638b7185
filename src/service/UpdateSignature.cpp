#include "service/UpdateSignature.h"

#include <nettle/eddsa.h>

namespace {

const uint8_t* Bytes(QByteArrayView view) {
    return reinterpret_cast<const uint8_t*>(view.data());
}

}  // namespace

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
    if (publicKey.size() != kEd25519KeyBytes || signedFile.size() < kUpdateTrailerBytes)
        return false;
    const qsizetype signedBytes = signedFile.size() - kUpdateTrailerBytes;
    const QByteArrayView tag = signedFile.sliced(signedBytes, kUpdateSignatureTag.size());
    if (tag != kUpdateSignatureTag) return false;
    const QByteArrayView signature = signedFile.last(kEd25519SignatureBytes);
    return ed25519_sha512_verify(Bytes(publicKey), static_cast<size_t>(signedBytes),
                                 Bytes(signedFile), Bytes(signature)) == 1;
}
