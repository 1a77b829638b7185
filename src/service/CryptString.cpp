/*
 * Implements the account cipher with nettle, with both directions sharing Apply. Apply hashes the
 * passphrase with MD5, keys RC4 with the digest's first 5 bytes padded with zeros to 16, and runs
 * a fresh keystream over a copy of the input. Because the keystream restarts on every call,
 * enciphering and deciphering are the same operation, and bytes written by EncryptBytes come back
 * through DecryptBytes given the same passphrase.
 */
#include "service/CryptString.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kDecryptBufferBytes = 8000;
constexpr std::size_t kDerivedKeyBytes = 16;
constexpr std::size_t kEffectiveKeyBytes = 5;  // the base provider's 40-bit RC4 key

}  // namespace

// There is no key container to check: the cipher is ready as soon as nettle is linked.
CCryptString::CCryptString() : cipherReady_(true) {}

int CCryptString::EncryptBytes(unsigned char* output, int outputCapacity,
                               const unsigned char* input, int inputLength,
                               const unsigned char* passphrase, int passphraseLength) {
    return Apply(output, outputCapacity, input, inputLength, passphrase, passphraseLength);
}

int CCryptString::DecryptBytes(unsigned char* output, int outputCapacity,
                               const unsigned char* input, int inputLength,
                               const unsigned char* passphrase, int passphraseLength) {
    if (inputLength > kDecryptBufferBytes) return 0;
    return Apply(output, outputCapacity, input, inputLength, passphrase, passphraseLength);
}

int CCryptString::Apply(unsigned char* output, int outputCapacity, const unsigned char* input,
                        int inputLength, const unsigned char* passphrase, int passphraseLength) {
    // Negative lengths, or a null pointer paired with a nonzero length, give 0 before any hashing;
    // zero lengths with null pointers are accepted.
    if (!cipherReady_ || inputLength < 0 || outputCapacity < 0 || passphraseLength < 0) return 0;
    if ((inputLength > 0 && !input) || (outputCapacity > 0 && !output) ||
        (passphraseLength > 0 && !passphrase))
        return 0;

    std::array<uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_ctx hash;
    md5_init(&hash);
    md5_update(&hash, static_cast<size_t>(passphraseLength), passphrase);
    md5_digest(&hash, digest.size(), digest.data());

    std::array<uint8_t, kDerivedKeyBytes> key{};
    std::copy_n(digest.begin(), kEffectiveKeyBytes, key.begin());
    arcfour_ctx cipher;
    arcfour_set_key(&cipher, key.size(), key.data());

    std::vector<uint8_t> work(input, input + inputLength);
    arcfour_crypt(&cipher, work.size(), work.data(), work.data());
    const auto copied =
        std::min<std::size_t>(work.size(), static_cast<std::size_t>(outputCapacity));
    if (copied > 0) std::memcpy(output, work.data(), copied);
    return 1;
}
