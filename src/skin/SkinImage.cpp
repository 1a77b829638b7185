/*
 * Reads a skin picture from a layout path and decodes it after undoing the XOR scramble of its
 * first bytes. Every failure, from a missing file to undecodable data, yields a null image.
 */
#include "skin/SkinImage.h"

#include <QFile>

#include "os/Paths.h"
#include "skin/SkinScramble.h"

// The bytes are taken by value, so the unscramble changes only this copy.
QImage DecodeSkinImage(QByteArray fileBytes) {
    skin::ScrambleSkinBytes(fileBytes);
    QImage image;
    if (!image.loadFromData(fileBytes)) return {};
    return image;
}

QImage LoadSkinImage(const QString& directory, const QString& relativePath) {
    const QString path = os::JoinLayoutPath(directory, relativePath);
    if (!os::FileExists(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return {};
    return DecodeSkinImage(bytes);
}
