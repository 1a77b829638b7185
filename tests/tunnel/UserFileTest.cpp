/*
 * Tests user.dat, which WriteUserFile stores scrambled in the ANSI code page as "current;other
 * games;#address;node name;" and ReadUserFile parses back. BuildUserFileText and ParseUserFileText
 * are also tested on their own. They cover the byte limit of each field, the cut that keeps the
 * file within kUserFileMaxBytes, and the bytes that end reading early.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "TunnelTestSupport.h"
#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"
#include "tunnel/UserFile.h"

// Game B already heads the file, so its second appearance in the list is dropped rather than
// written twice.
TEST(UserFile, WritesTheCurrentGameFirstAndTheOtherItemsOnce) {
    TempProgramDir dir;
    WriteUserFile(u"Game B", {"Game A", "Game B", "Game C"}, u"198.51.100.7", u"节点一");
    EXPECT_EQ(ReadUnscrambledFile(dir, "user.dat"),
              os::UnicodeToAnsi(u"Game B;Game A;Game C;#198.51.100.7;节点一;"));
    EXPECT_EQ(ReadUserFile(),
              (UserFileContent{{"Game B", "Game A", "Game C"}, "198.51.100.7", "节点一"}));
}

// Of the eight items only 1 to 6 are looked at. 1 is the current game, so 2 to 6 follow it, and 7
// and 8 never appear.
TEST(UserFile, OnlyTheFirstSixItemsAreConsidered) {
    TempProgramDir dir;
    WriteUserFile(u"1", {"1", "2", "3", "4", "5", "6", "7", "8"}, u"a", u"n");
    EXPECT_EQ(ReadUnscrambledFile(dir, "user.dat"), "1;2;3;4;5;6;#a;n;");
}

TEST(UserFile, AnEmptyNodeNameStaysAnEmptyField) {
    TempProgramDir dir;
    WriteUserFile(u"Game", {}, u"198.51.100.7", u"");
    EXPECT_EQ(ReadUnscrambledFile(dir, "user.dat"), "Game;#198.51.100.7;;");
    EXPECT_EQ(ReadUserFile(), (UserFileContent{{"Game"}, "198.51.100.7", ""}));
}

// The written file stops just before that byte, so the name loses its closing ';'.
TEST(UserFile, AByteEqualToTheScrambleByteEndsTheFile) {
    TempProgramDir dir;
    const QString name = u"ab"_qs + QChar(kFileScrambleByte) + u"cd"_qs;
    WriteUserFile(u"Game", {}, u"198.51.100.7", name);
    EXPECT_EQ(ReadUnscrambledFile(dir, "user.dat"), "Game;#198.51.100.7;ab");
    // The name lost its closing ';': it is not read at all.
    EXPECT_EQ(ReadUserFile(), (UserFileContent{{"Game"}, "198.51.100.7", ""}));
}

// Fields are capped at 299, 99 and 199 bytes. In GBK each 键 takes two bytes, so 149 of them fill
// 298 bytes, and a 150th would need 300.
TEST(UserFile, FieldsAreCutToTheirLimits) {
    const QString game(400, u'g');
    const QByteArray text = BuildUserFileText(game, {}, QString(150, u'a'), QString(250, u'n'));
    EXPECT_EQ(text,
              QByteArray(299, 'g') + ";#" + QByteArray(99, 'a') + ';' + QByteArray(199, 'n') + ';');
    // Double-byte characters are never split.
    EXPECT_EQ(BuildUserFileText(QString(200, u'键'), {}, u"", u""),
              os::UnicodeToAnsi(QString(149, u'键')) + ";#;;");
}

TEST(UserFile, ATextPastItsLimitDropsTheOldestGamesAndKeepsTheLastUsedNode) {
    TempProgramDir dir;
    // The current game and six others of 299 bytes each pass 1999 bytes with the node.
    const QString current(299, u'c');
    QStringList others;
    for (int i = 0; i < 6; ++i) others.append(QString(299, QChar(u'1' + i)));
    const QString address = u"198.51.100.7"_qs;
    const QString name = u"电信一区"_qs;
    WriteUserFile(current, others, address, name);

    const QByteArray text = ReadUnscrambledFile(dir, "user.dat");
    EXPECT_LE(text.size(), kUserFileMaxBytes);
    EXPECT_TRUE(text.endsWith("#198.51.100.7;" + os::UnicodeToAnsi(name) + ';'));
    // Five of the six others fit, the last of them (the oldest) is dropped.
    EXPECT_EQ(ReadUserFile(),
              (UserFileContent{{QString(49, u'c'), QString(49, u'1'), QString(49, u'2'),
                                QString(49, u'3'), QString(49, u'4'), QString(49, u'5')},
                               address,
                               name}));
    // Longer node fields leave room for four.
    const QByteArray longer = BuildUserFileText(current, others, QString(99, u'a'), QString(199, u'n'));
    EXPECT_EQ(longer, os::UnicodeToAnsi(current + u';' + others.mid(0, 4).join(u';') + u";#"_qs +
                                        QString(99, u'a') + u';' + QString(199, u'n') + u';'));
}

TEST(UserFile, ACutFieldNeverEndsInHalfACharacter) {
    // In GB18030 a character outside the basic plane takes four bytes.
    os::SetAnsiCodePage("GB18030");
    // The 297 g's plus a four-byte character would need 301 bytes, more than the 299 allowed, so
    // the whole character is dropped.
    const QString game = QString(297, u'g') + QString::fromUcs4(U"\U00020000");
    const QByteArray text = BuildUserFileText(game, {}, u"a", u"n");
    // The code page is set back before the check, so later tests see GBK again.
    os::SetAnsiCodePage("GBK");
    EXPECT_EQ(text, QByteArray(297, 'g') + ";#a;n;");
}

// Reading keeps 49 characters of each field, whatever its length in the file.
TEST(UserFile, ReadFieldsAreCutTo49Characters) {
    const QByteArray long60(60, 'x');
    EXPECT_EQ(ParseUserFileText(long60 + ";#" + long60 + ';' + long60 + ';'),
              (UserFileContent{{QString(49, u'x')}, QString(49, u'x'), QString(49, u'x')}));
}

// The 23-byte text has a second section after the name; only the first address and name are read.
// In the 17-byte text, the zero byte after B stops reading, so B, never closed by ';', is dropped
// along with everything after it.
TEST(UserFile, ReadingStopsAtAZeroByteAndIgnoresLaterSections) {
    EXPECT_EQ(ParseUserFileText(QByteArray("A;B;#addr;name;more;#x;", 23)),
              (UserFileContent{{"A", "B"}, "addr", "name"}));
    EXPECT_EQ(ParseUserFileText(QByteArray("A;B\0C;#addr;name;", 17)),
              (UserFileContent{{"A"}, "", ""}));
}

// A missing file gives nullopt, not an empty content.
TEST(UserFile, MissingFileIsReportedAsMissing) {
    TempProgramDir dir;
    EXPECT_EQ(ReadUserFile(), std::nullopt);
}

// A leftover hidden temporary file named after user.dat is removed by the next write, so only
// user.dat remains.
TEST(UserFile, AWriteRemovesTheTemporaryFileOfAKilledWrite) {
    TempProgramDir dir;
    dir.WriteFile(".user.dat.larkway-Ab3dE9", "half");
    WriteUserFile(u"Game", {}, u"198.51.100.7", u"n");
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user.dat"});
}
