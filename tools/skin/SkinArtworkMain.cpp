// skin_artwork SETTINGS_DIR PROGRAM_DIR
// Draws every picture of the shipped skin and stores it, scrambled, where the layout sections
// of SETTINGS_DIR/setting.ini say (paths relative to PROGRAM_DIR, usually image\...).
// Button places come from the same layout values the client reads.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "ArtworkPainter.h"
#include "WindowFaces.h"
#include "os/Paths.h"
#include "skin/ButtonLayout.h"
#include "skin/DialogUnits.h"
#include "skin/IniFile.h"
#include "skin/SkinScramble.h"

namespace {

// Encodes the image as PNG in memory, scrambles those bytes in place, creates the target's folders
// and writes the file. It returns false if encoding, opening or the full write fails.
bool WriteScrambled(const QString& programDir, const QString& layoutPath, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    skin::ScrambleSkinBytes(bytes);
    const QString path = os::JoinLayoutPath(programDir, layoutPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Paints one window face at its template size converted from dialog units and applies the rounded
// outline. It then writes the face, the mask and one state strip per button, each strip cut from
// the outlined face.
bool DrawWindow(const art::WindowArt& window, const IniFile& ini, const QString& programDir) {
    const QSize size = skin::DluSize(window.templateSize.width(), window.templateSize.height());
    QImage face(size, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in this block so it has finished with face before ApplyOutline
        // reassigns the image.
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        window.paintFace(p, size);
    }
    const QImage mask = art::RoundedOutlineMask(size, window.cornerRadius);
    art::ApplyOutline(face, mask);

    QString facePath, maskPath;
    ini.GetValue(&facePath, skin::kLayoutValueChars, window.layoutName, u"_win", u"background",
                 u"");
    ini.GetValue(&maskPath, skin::kLayoutValueChars, window.layoutName, u"_win", u"mask", u"");
    // Missing paths stop this window before any file is written.
    if (facePath.isEmpty() || maskPath.isEmpty()) {
        std::fprintf(stderr, "skin_artwork: [%s_win] needs background and mask\n",
                     qPrintable(window.layoutName));
        return false;
    }
    // Both images are saved as RGB888 with no alpha; the mask holds only black and the key colour.
    bool ok = WriteScrambled(programDir, facePath, face.convertToFormat(QImage::Format_RGB888));
    // The write comes before && ok, so every file is attempted even after an earlier failure.
    ok = WriteScrambled(programDir, maskPath, mask.convertToFormat(QImage::Format_RGB888)) && ok;

    for (const art::ButtonArt& button : window.buttons) {
        QString value;
        ini.GetValue(&value, skin::kLayoutValueChars, window.layoutName, u"_buttons", button.key,
                     u"");
        const auto layout = skin::ParseButtonLayout(value);
        // A bad layout is reported and makes the result false, but the remaining buttons are still
        // drawn.
        if (!layout || layout->width <= 0 || layout->height <= 0) {
            std::fprintf(stderr, "skin_artwork: [%s_buttons] %s is missing or incomplete\n",
                         qPrintable(window.layoutName), qPrintable(button.key));
            ok = false;
            continue;
        }
        const QRect place(layout->left, layout->top, layout->width, layout->height);
        // Cutting from the outlined face lets buttons near the edge carry the outline.
        const QImage strip = art::ButtonStrip(face, place, button.style, button.caption);
        ok = WriteScrambled(programDir, layout->stripPath,
                            strip.convertToFormat(QImage::Format_RGB888)) &&
             ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is set, so the tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // argc is checked after the application is built, and building it has already removed Qt's own
    // options from argv.
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin_artwork SETTINGS_DIR PROGRAM_DIR\n");
        return 2;
    }
    // Made absolute with a trailing slash so file names can be appended directly.
    const QString settingsDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    const QString programDir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/';
    const IniFile ini(settingsDir, QStringLiteral("setting.ini"));
    if (!QFileInfo::exists(ini.Path())) {
        std::fprintf(stderr, "skin_artwork: %s not found\n", qPrintable(ini.Path()));
        return 1;
    }
    bool ok = true;
    // Every window is drawn even if an earlier one fails; the exit code is 0 only when all
    // succeed.
    for (const art::WindowArt& window : art::ShippedWindows())
        ok = DrawWindow(window, ini, programDir) && ok;
    return ok ? 0 : 1;
}
