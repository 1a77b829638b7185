// Skin picture files: the first 32 bytes unscrambled, then decoded by Qt's image readers.
// Input: the file's bytes as stored.

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "FuzzSupport.h"
#include "skin/SkinImage.h"
#include "skin/SkinScramble.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt finds its image format plug-ins (JPEG, GIF) through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stored(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray plain = stored;
    skin::ScrambleSkinBytes(plain);
    for (qsizetype i = 0; i < plain.size(); ++i)
        FUZZ_CHECK((plain[i] != stored[i]) == (i < skin::kScrambledPrefixBytes),
                   QStringLiteral("byte %1 %2 by the scramble").arg(i).arg(plain[i] != stored[i] ? "changed" : "kept"));
    QByteArray again = plain;
    skin::ScrambleSkinBytes(again);
    FUZZ_CHECK(again == stored, QStringLiteral("scrambling twice is not the identity"));

    const QImage image = DecodeSkinImage(stored);
    const QImage expected = QImage::fromData(plain);
    FUZZ_CHECK(image.isNull() == expected.isNull() && image == expected,
               QStringLiteral("decoded %1x%2, the plain bytes decode to %3x%4")
                   .arg(image.width()).arg(image.height()).arg(expected.width()).arg(expected.height()));

    // The same through a layout path written with '\'.
    const QString directory = FuzzWorkDir();
    QDir().mkpath(directory + QStringLiteral("skin"));
    WriteWholeFile(directory + QStringLiteral("skin/face.bmp"), stored);
    const QImage loaded = LoadSkinImage(directory, QStringLiteral("skin\\face.bmp"));
    FUZZ_CHECK(loaded == image, QStringLiteral("the file decodes differently from its bytes"));
    return 0;
}
