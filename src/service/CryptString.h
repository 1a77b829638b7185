#pragma once
// The remembered account's cipher: RC4 with the key the Windows base cryptographic provider
// derives from the MD5 hash of a passphrase (the hash's first 5 bytes, then 11 zero bytes),
// so values written by the Windows client read back. The keystream restarts at every call;
// RC4 keeps the length, so the output has as many bytes as the input.

#include <cstddef>

class CCryptString {
public:
    CCryptString();
    virtual ~CCryptString() = default;

    // 1 on success, 0 on failure (cipher not ready, bad arguments). The output receives the
    // cipher text cut to outputCapacity bytes.
    int EncryptBytes(unsigned char* output, int outputCapacity, const unsigned char* input,
                     int inputLength, const unsigned char* passphrase, int passphraseLength);
    // The same for deciphering; at most 8000 input bytes (more is refused with 0).
    int DecryptBytes(unsigned char* output, int outputCapacity, const unsigned char* input,
                     int inputLength, const unsigned char* passphrase, int passphraseLength);

    bool IsReady() const { return cipherReady_; }

private:
    int Apply(unsigned char* output, int outputCapacity, const unsigned char* input,
              int inputLength, const unsigned char* passphrase, int passphraseLength);

    bool cipherReady_ = false;
};
