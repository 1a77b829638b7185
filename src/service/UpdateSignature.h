#pragma once
// A downloaded updater carries its own signature: the file's bytes, then a trailer of the
// 8-byte tag "LKWYSIG1" and the 64-byte Ed25519 signature over every byte before the
// trailer. Keys are 32 bytes (the private key is the Ed25519 seed), written as hex.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr QByteArrayView kUpdateSignatureTag = "LKWYSIG1";
inline constexpr qsizetype kEd25519KeyBytes = 32;
inline constexpr qsizetype kEd25519SignatureBytes = 64;
inline constexpr qsizetype kUpdateTrailerBytes = 8 + kEd25519SignatureBytes;

// 32 bytes from 64 hex digits (surrounding white space allowed); empty when malformed.
QByteArray KeyFromHex(QStringView hex);

// A public key from its 64 hex digits, as the UpdaterPublicKey setting is read: empty when
// malformed, when y is not below the field prime, or when the point is of small order (with
// such a key anyone could make a trailer that verifies).
QByteArray PublicKeyFromHex(QStringView hex);

// The public key that belongs to a private key; empty when the private key is malformed.
QByteArray PublicKeyOf(QByteArrayView privateKey);

// The file with its trailer appended; empty when the private key is malformed.
QByteArray SignUpdate(QByteArrayView file, QByteArrayView privateKey);

// True only when the public key is usable (as PublicKeyFromHex accepts it) and the file ends
// with a trailer whose signature over the rest verifies against it, in its one canonical
// form (scalar below the group order).
bool IsSignedUpdate(QByteArrayView signedFile, QByteArrayView publicKey);
