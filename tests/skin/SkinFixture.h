#pragma once
// Helpers for skin tests: scrambled pictures and layout files in a temporary program directory.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include "fakes/TestEnvironment.h"
#include "skin/SkinScramble.h"

// The bytes of a skin picture file holding image as PNG.
inline QByteArray ScrambledPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    skin::ScrambleSkinBytes(bytes);
    return bytes;
}

inline void WriteSkinPicture(const TempProgramDir& dir, const QString& name, const QImage& image) {
    dir.WriteFile(name, ScrambledPng(image));
}

inline QImage SolidImage(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A strip of four solid frames, each w x h, in the given colours (pressed, normal, hover,
// disabled).
inline QImage SolidStrip(int w, int h, const QColor (&colours)[4]) {
    QImage strip(w * 4, h, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) strip.setPixel(i * w + x, y, colours[i].rgb());
    return strip;
}
