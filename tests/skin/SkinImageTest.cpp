/*
 * Tests the skin picture format and the layout that ships with the build. A picture file is a PNG
 * whose first kScrambledPrefixBytes are scrambled, and LoadSkinImage reverses that. The last test
 * reads the staged setting.ini and pictures, checking for every window that the face, mask and
 * button strips match the window size and button layout.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "SkinFixture.h"
#include "fakes/TestEnvironment.h"
#include "skin/ButtonLayout.h"
#include "skin/DialogUnits.h"
#include "skin/IniFile.h"
#include "skin/SkinImage.h"

TEST(SkinScrambleTest, EveryHeaderByteChangesAndLaterBytesDoNot) {
    // With zero input bytes, any change to a prefix byte shows as non-zero.
    QByteArray bytes(40, '\0');
    skin::ScrambleSkinBytes(bytes);
    for (int i = 0; i < skin::kScrambledPrefixBytes; ++i) EXPECT_NE(bytes[i], '\0') << i;
    for (int i = skin::kScrambledPrefixBytes; i < 40; ++i) EXPECT_EQ(bytes[i], '\0') << i;
}

TEST(SkinImageTest, ScrambledPictureRoundTrips) {
    TempProgramDir dir;
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) picture.setPixel(x, y, qRgb(x * 30, y * 50, 99));
    QDir(dir.Path()).mkdir(QStringLiteral("image"));
    WriteSkinPicture(dir, QStringLiteral("image/p.png"), picture);

    const QByteArray stored = dir.ReadFile(QStringLiteral("image/p.png"));
    EXPECT_FALSE(stored.startsWith("\x89PNG"));  // the header is not readable as stored
    // The file was written as image/p.png but is loaded with a backslash path, as the layout files
    // give it.
    const QImage loaded = LoadSkinImage(dir.Path(), QStringLiteral("image\\p.png"));
    ASSERT_FALSE(loaded.isNull());
    // Converted first, because the loaded picture's format may differ from the one saved.
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), picture);
}

TEST(SkinImageTest, UnreadablePicturesGiveNothing) {
    TempProgramDir dir;
    // Only the eight-byte PNG signature, scrambled, with no image data after it.
    QByteArray shortFile = QByteArray("\x89PNG\r\n\x1a\n", 8);
    skin::ScrambleSkinBytes(shortFile);
    dir.WriteFile(QStringLiteral("short.png"), shortFile);
    dir.WriteFile(QStringLiteral("empty.png"), QByteArray());
    // Not scrambled, so no PNG header is recovered.
    dir.WriteFile(QStringLiteral("plain.png"), QByteArray(100, 'z'));
    for (const char* name : {"short.png", "empty.png", "plain.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LoadSkinImage(dir.Path(), QString::fromLatin1(name)).isNull());
    }
    // 31 zero bytes, fewer than the 32 of the test above, also give a null image.
    EXPECT_TRUE(DecodeSkinImage(QByteArray(31, '\0')).isNull());
}

// The pictures the build draws match the layout that ships with them.
TEST(ShippedSkinTest, EveryWindowHasAFaceMaskAndButtonStripsOfItsLayout) {
    struct Window {
        const char* layout;
        QSize templateSize;
        QStringList keys;
    };
    const Window windows[] = {
        {"login", {235, 148},
         {"IDC_BUTTON_LOGIN", "IDC_BUTTON_CLOSE", "IDC_BUTTON_MINIZE", "IDC_BUTTON_REGIST",
          "IDC_BUTTON_FIND_PASSWORD", "IDC_HOME", "cz_online"}},
        {"main", {481, 348},
         {"IDC_BUTTON_CLOSE", "IDC_BUTTON_MINIZE", "IDC_BUTTON_DISCONN", "IDC_BUTTON_CONNECT",
          "IDC_BUTTON_BACK", "IDC_BUTTON_CZ", "IDC_BUTTON_HELP", "IDC_BUTTON_USERCENTER",
          "IDC_BUTTON_GAMELIST", "IDC_BUTTON_IPLIST", "IDC_BUTTON5", "IDC_BUTTON6"}},
        {"ip", {310, 167}, {"IDC_BUTTON1", "IDC_BUTTON_SelectGame", "IDC_BUTTON_FLUSH"}},
        {"game", {277, 116}, {"OnBnClickedButtonGclose"}},
        {"guanbitishi", {201, 100}, {"ID_BTN_SURE", "ID_BTN_CANCEL"}},
    };
    const QString stage = StageDir() + u'/';
    const IniFile ini(stage, QStringLiteral("setting.ini"));
    for (const Window& w : windows) {
        SCOPED_TRACE(w.layout);
        const QString name = QString::fromLatin1(w.layout);
        // Each window's face and mask must be exactly its dialog template converted to pixels.
        const QSize size = skin::DluSize(w.templateSize.width(), w.templateSize.height());
        QString path;
        // The capacity 128 caps the value read, and an empty default makes a missing key give an
        // empty path and a null picture.
        ini.GetValue(&path, 128, name, u"_win", u"background", u"");
        const QImage face = LoadSkinImage(stage, path);
        ASSERT_FALSE(face.isNull()) << path.toStdString();
        EXPECT_EQ(face.size(), size);
        ini.GetValue(&path, 128, name, u"_win", u"mask", u"");
        const QImage mask = LoadSkinImage(stage, path);
        ASSERT_FALSE(mask.isNull()) << path.toStdString();
        EXPECT_EQ(mask.size(), size);
        // Key colour in the corner, solid black in the middle.
        EXPECT_EQ(mask.pixel(0, 0), qRgb(255, 0, 255));  // rounded corner cut away
        EXPECT_EQ(mask.pixel(size.width() / 2, size.height() / 2), qRgb(0, 0, 0));

        for (const QString& key : w.keys) {
            SCOPED_TRACE(key.toStdString());
            QString value;
            // kLayoutValueChars caps the read value, which keeps at most 127 characters (see the
            // IniFile test), so a longer layout value would lose its last fields and fail to
            // parse.
            ini.GetValue(&value, skin::kLayoutValueChars, name, u"_buttons", key, u"");
            const auto layout = skin::ParseButtonLayout(value);
            ASSERT_TRUE(layout.has_value());
            EXPECT_FALSE(layout->toolTip.isEmpty());
            EXPECT_TRUE(QRect(QPoint(), size).contains(
                QRect(layout->left, layout->top, layout->width, layout->height)));
            const QImage strip = LoadSkinImage(stage, layout->stripPath);
            ASSERT_FALSE(strip.isNull());
            // A strip holds four frames side by side, each the button's size.
            EXPECT_EQ(strip.size(), QSize(layout->width * 4, layout->height));
        }
    }
}
