/*
 * Keeps the remembered account's two texts in the key store: Load reads each value on its own, and
 * Save writes both only after both were enciphered. A value stored as a string is taken as plain
 * text, and any other type is deciphered with the passphrase. Either way the result is cut at its
 * first zero byte and to 127 bytes, so a missing, oversized or undecipherable value gives an empty
 * text rather than an error.
 */
#include "service/AccountStore.h"

#include <array>

#include "os/KeyStore.h"
#include "os/TextCodec.h"
#include "service/CryptString.h"
#include "service/ServiceConfig.h"

namespace {

constexpr int kValueBytes = 128;  // a text of at most 127 bytes and room for its end
const QString kKeyName = QStringLiteral("account");
const QString kUserNameValue = QStringLiteral("lkgm1");
const QString kPasswordValue = QStringLiteral("lkgm2");

// Load and Save both derive the cipher key from these bytes, so after a change to the
// AccountPassphrase setting, stored binary values decipher to other bytes.
QByteArray Passphrase() {
    return os::UnicodeToAnsi(service_config::AccountPassphrase());
}

const unsigned char* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// A text stops at its first zero byte and holds at most 127 bytes.
QByteArray AsText(QByteArray bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    bytes.truncate(kValueBytes - 1);
    return bytes;
}

QByteArray LoadValue(const os::KeyStore& store, const QString& name) {
    const std::optional<os::KeyValue> value = store.Read(name);
    if (!value) return {};
    if (value->type == os::KeyValueType::String) {
        // Read with its terminator, like the binary form, into at most 128 bytes.
        if (value->data.size() + 1 > kValueBytes) return {};
        return AsText(value->data);
    }
    // A binary value longer than the 128-byte buffer is refused. A value of exactly 128 bytes
    // deciphers whole, and AsText then drops its last byte.
    if (value->data.size() > kValueBytes) return {};

    CCryptString cipher;
    const QByteArray passphrase = Passphrase();
    std::array<unsigned char, kValueBytes> plain{};
    if (!cipher.DecryptBytes(plain.data(), kValueBytes, Bytes(value->data),
                             static_cast<int>(value->data.size()), Bytes(passphrase),
                             static_cast<int>(passphrase.size())))
        return {};
    return AsText(QByteArray(reinterpret_cast<const char*>(plain.data()), value->data.size()));
}

std::optional<os::KeyValue> Enciphered(const QByteArray& text) {
    CCryptString cipher;
    const QByteArray passphrase = Passphrase();
    // The text is cut to 127 bytes, and the stored value is as long as its plain text, so it fits
    // within the 128 bytes that Load accepts.
    const QByteArray plain = text.left(kValueBytes - 1);
    std::array<unsigned char, kValueBytes> sealed{};
    if (!cipher.EncryptBytes(sealed.data(), kValueBytes, Bytes(plain),
                             static_cast<int>(plain.size()), Bytes(passphrase),
                             static_cast<int>(passphrase.size())))
        return std::nullopt;
    return os::KeyValue{os::KeyValueType::Binary,
                        QByteArray(reinterpret_cast<const char*>(sealed.data()), plain.size())};
}

}  // namespace

RememberedAccount AccountStore::Load() {
    const os::KeyStore store(kKeyName);
    return {LoadValue(store, kUserNameValue), LoadValue(store, kPasswordValue)};
}

void AccountStore::Save(const QByteArray& userName, const QByteArray& password) {
    const std::optional<os::KeyValue> name = Enciphered(userName);
    const std::optional<os::KeyValue> secret = Enciphered(password);
    if (!name || !secret) return;
    os::KeyStore(kKeyName).Write({{kUserNameValue, *name}, {kPasswordValue, *secret}});
}
