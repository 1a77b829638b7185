/*
 * Tests ParseButtonLayout and IniFile. A layout value is a comma-separated strip path, tooltip,
 * left, top, width, height and frame flag. Empty fields are dropped, numbers are read like atoi
 * and the frame flag keeps its low 16 bits as a signed value. IniFile builds its path by joining
 * directory and file name, reads sections named by a layout name and suffix with case ignored, and
 * cuts long values.
 */
#include <gtest/gtest.h>

#include "fakes/TestEnvironment.h"
#include "skin/ButtonLayout.h"
#include "skin/IniFile.h"

using skin::ButtonLayout;
using skin::ParseButtonLayout;

namespace {

struct LayoutCase {
    const char* name;
    QString value;
    bool complete;
    ButtonLayout expected;
};

}  // namespace

TEST(ButtonLayoutTest, ValuesAreSplitAndReadLikeTheClientDoes) {
    // Worked frame flags: 65536 is 0x10000, whose low 16 bits are 0. 65535 is 0xFFFF, which read
    // as signed 16 bits is -1. 65537 is 0x10001, giving 1. In the atoi case, "12abc" gives 12, "
    // -5" gives -5, "x" gives 0 and "+7" gives 7.
    const LayoutCase cases[] = {
        {"plain", QStringLiteral("image\\b.bmp,T,10,200,60,20,0"), true,
         {QStringLiteral("image\\b.bmp"), QStringLiteral("T"), 10, 200, 60, 20, 0}},
        {"two commas in a row count as one", QStringLiteral("image\\b.bmp,,T,10,,200,60,20,1"),
         true, {QStringLiteral("image\\b.bmp"), QStringLiteral("T"), 10, 200, 60, 20, 1}},
        {"leading comma skipped", QStringLiteral(",a.png,提示,1,2,3,4,5"), true,
         {QStringLiteral("a.png"), QStringLiteral("提示"), 1, 2, 3, 4, 5}},
        {"empty tooltip shifts the fields: incomplete", QStringLiteral("a.png,,10,200,60,20,0"),
         false, {}},
        {"six fields: incomplete", QStringLiteral("a.png,T,1,2,3,4"), false, {}},
        {"empty value", QString(), false, {}},
        {"numbers read like atoi", QStringLiteral("a.png,T,12abc, -5,x,+7,0"), true,
         {QStringLiteral("a.png"), QStringLiteral("T"), 12, -5, 0, 7, 0}},
        {"text after the seventh field ignored", QStringLiteral("a.png,T,1,2,3,4,0,junk,9"), true,
         {QStringLiteral("a.png"), QStringLiteral("T"), 1, 2, 3, 4, 0}},
        {"frame flag keeps its low 16 bits", QStringLiteral("a.png,T,1,2,3,4,65536"), true,
         {QStringLiteral("a.png"), QStringLiteral("T"), 1, 2, 3, 4, 0}},
        {"frame flag low 16 bits are signed", QStringLiteral("a.png,T,1,2,3,4,65535"), true,
         {QStringLiteral("a.png"), QStringLiteral("T"), 1, 2, 3, 4, -1}},
        {"frame flag 65537 is 1", QStringLiteral("a.png,T,1,2,3,4,65537"), true,
         {QStringLiteral("a.png"), QStringLiteral("T"), 1, 2, 3, 4, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = ParseButtonLayout(c.value);
        ASSERT_EQ(layout.has_value(), c.complete);
        // Incomplete cases have no expected values to compare.
        if (!layout) continue;
        EXPECT_EQ(layout->stripPath, c.expected.stripPath);
        EXPECT_EQ(layout->toolTip, c.expected.toolTip);
        EXPECT_EQ(layout->left, c.expected.left);
        EXPECT_EQ(layout->top, c.expected.top);
        EXPECT_EQ(layout->width, c.expected.width);
        EXPECT_EQ(layout->height, c.expected.height);
        EXPECT_EQ(layout->frameFlag, c.expected.frameFlag);
    }
}

TEST(IniFileTest, PathIsDirectoryFollowedByFileName) {
    IniFile ini(QStringLiteral("/opt/lark/"), QStringLiteral("setting.ini"));
    EXPECT_EQ(ini.Path(), QStringLiteral("/opt/lark/setting.ini"));
    // No separator is added, so a directory without a trailing slash runs into the file name.
    ini.SetPath(QStringLiteral("dir"), QStringLiteral("x.ini"));
    EXPECT_EQ(ini.Path(), QStringLiteral("dirx.ini"));
}

TEST(IniFileTest, GetValueReadsTheJoinedSectionCaseInsensitively) {
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("setting.ini"),
                  "[Main_Buttons]\nidc_button_close=image\\c.png,Close,1,2,3,4,0\n");
    const IniFile ini(dir.Path(), QStringLiteral("setting.ini"));
    QString value;
    // The section [Main_Buttons] is found from "main" plus "_buttons", and the key from
    // "IDC_BUTTON_CLOSE", despite the different case. A found value returns 1.
    EXPECT_EQ(ini.GetValue(&value, 128, u"main", u"_buttons", u"IDC_BUTTON_CLOSE", u""), 1);
    EXPECT_EQ(value, QStringLiteral("image\\c.png,Close,1,2,3,4,0"));
    // There is no [main_win] section, so the default is copied out and 1 is still returned.
    EXPECT_EQ(ini.GetValue(&value, 128, u"main", u"_win", u"mask", u"image\\background.bmp"), 1);
    EXPECT_EQ(value, QStringLiteral("image\\background.bmp"));
}

TEST(IniFileTest, GetValueRefusesAMissingBufferOrCapacity) {
    const IniFile ini(QStringLiteral("/nonexistent/"), QStringLiteral("setting.ini"));
    QString value = QStringLiteral("kept");
    // A null buffer or zero capacity returns 0 and leaves the string untouched.
    EXPECT_EQ(ini.GetValue(nullptr, 128, u"a", u"_win", u"k", u"d"), 0);
    EXPECT_EQ(ini.GetValue(&value, 0, u"a", u"_win", u"k", u"d"), 0);
    EXPECT_EQ(value, QStringLiteral("kept"));
    // A file that does not exist just yields the default.
    EXPECT_EQ(ini.GetValue(&value, 128, u"a", u"_win", u"k", u"d"), 1);
    EXPECT_EQ(value, QStringLiteral("d"));
}

TEST(IniFileTest, ALongValueIsCutTo127CharactersAndLosesItsLastFields) {
    TempProgramDir dir;
    // 6 + 100 + 4 = 110 characters for the strip path, plus 18 for ",tip,10,20,30,40,0", makes 128
    // characters.
    const QString strip = QStringLiteral("image\\") + QString(100, u'x') + QStringLiteral(".png");
    const QString value = strip + QStringLiteral(",tip,10,20,30,40,0");
    ASSERT_GT(value.size(), 127);
    dir.WriteFile(QStringLiteral("setting.ini"), "[w_buttons]\nK=" + value.toUtf8() + "\n");
    const IniFile ini(dir.Path(), QStringLiteral("setting.ini"));
    QString read;
    ini.GetValue(&read, skin::kLayoutValueChars, u"w", u"_buttons", u"K", u"");
    // Cutting to 127 drops only the final "0". That leaves six fields, so the layout no longer
    // parses.
    EXPECT_EQ(read, value.left(127));
    EXPECT_FALSE(ParseButtonLayout(read).has_value());
}
