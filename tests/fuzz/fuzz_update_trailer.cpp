// The updater's signature trailer: "LKWYSIG1" and an Ed25519 signature over the bytes before
// it. Input: a 32-byte private key, one byte choosing a byte to change, then the file.

#include "Ed25519Weak.h"
#include "FuzzSupport.h"
#include "service/UpdateSignature.h"

namespace {

// S + L, which verifies the same equation unless the verifier insists on S < L.
QByteArray WithNonCanonicalScalar(QByteArray signedFile) {
    const QByteArray order = Ed25519GroupOrder();
    const qsizetype s = signedFile.size() - 32;
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        const unsigned sum = static_cast<unsigned char>(signedFile[s + i]) +
                             static_cast<unsigned char>(order[i]) + carry;
        signedFile[s + i] = static_cast<char>(sum & 0xFF);
        carry = sum >> 8;
    }
    return signedFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 33) return 0;
    const QByteArray privateKey(reinterpret_cast<const char*>(data), 32);
    const int position = data[32];
    const QByteArray file(reinterpret_cast<const char*>(data + 33), static_cast<qsizetype>(size - 33));

    const QByteArray publicKey = PublicKeyOf(privateKey);
    const QByteArray signedFile = SignUpdate(file, privateKey);
    FUZZ_CHECK(publicKey.size() == kEd25519KeyBytes &&
                   signedFile.size() == file.size() + kUpdateTrailerBytes &&
                   signedFile.startsWith(file) &&
                   QByteArrayView(signedFile).sliced(file.size()).startsWith(kUpdateSignatureTag),
               QStringLiteral("signing gave %1 bytes for %2").arg(signedFile.size()).arg(file.size()));
    FUZZ_CHECK(IsSignedUpdate(signedFile, publicKey), QStringLiteral("a signed file does not verify"));
    FUZZ_CHECK(!IsSignedUpdate(file, publicKey) || file.size() >= kUpdateTrailerBytes,
               QStringLiteral("a short unsigned file verifies"));

    // Any changed byte, a cut or a longer file, another key: no longer signed.
    QByteArray changed = signedFile;
    const qsizetype at = position % signedFile.size();
    changed[at] = static_cast<char>(changed[at] ^ (1 << (position % 8)));
    FUZZ_CHECK(!IsSignedUpdate(changed, publicKey),
               QStringLiteral("verifies with byte %1 of %2 changed").arg(at).arg(signedFile.size()));
    FUZZ_CHECK(!IsSignedUpdate(signedFile.chopped(1), publicKey) &&
                   !IsSignedUpdate(signedFile + 'x', publicKey),
               QStringLiteral("verifies cut or lengthened"));
    QByteArray otherKey = privateKey;
    otherKey[position % 32] = static_cast<char>(otherKey[position % 32] ^ 1);
    FUZZ_CHECK(!IsSignedUpdate(signedFile, PublicKeyOf(otherKey)), QStringLiteral("verifies with another key"));
    for (const QByteArray& weak : WeakPublicKeys())
        FUZZ_CHECK(!IsSignedUpdate(signedFile, weak),
                   QStringLiteral("verifies with the weak key %1").arg(QString::fromLatin1(weak.toHex())));

    // The same signature with S + L: one file, one signature.
    FUZZ_CHECK(!IsSignedUpdate(WithNonCanonicalScalar(signedFile), publicKey),
               QStringLiteral("a signature with a scalar beyond the group order verifies"));
    return 0;
}
