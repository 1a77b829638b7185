#pragma once
// Skin picture files: any format QImage reads (BMP, JPEG, GIF, PNG), first 32 bytes scrambled.

#include <QByteArray>
#include <QImage>
#include <QString>

// Unscrambles the bytes of a skin picture file and decodes them; a null image when they do not
// decode.
QImage DecodeSkinImage(QByteArray fileBytes);

// The picture of directory + relativePath (a layout path, written with '\'); a null image
// when the file is missing, unreadable, empty or not decodable.
QImage LoadSkinImage(const QString& directory, const QString& relativePath);
