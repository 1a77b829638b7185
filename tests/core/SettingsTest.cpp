/*
 * Tests for reading and writing the client's settings. With one directory for program and user
 * data there is a single setting.ini. Once SetUserDataDirectory splits them, writes go to the
 * user's copy and reads fall back to the installed copy key by key. The tests also cover defaults
 * for a missing file, the length limit on a read, the shipped file's general sections, and
 * removing a leftover temporary file from a write that was cut short.
 */
#include "core/Settings.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fakes/TestEnvironment.h"

namespace {

TEST(Settings, OneFileWhileTheDirectoriesAreOne) {
    TempProgramDir dir;
    EXPECT_EQ(GetSettingsPath(), dir.Path() + "setting.ini");
    EXPECT_EQ(GetInstalledSettingsPath(), dir.Path() + "setting.ini");
}

// The installed copy and the user's, in directories of their own.
class TwoSettingsCopies : public ::testing::Test {
protected:
    // Giving the user directory a separate path is what creates the second copy; TearDown clears
    // it so later tests see one directory again.
    void SetUp() override { SetUserDataDirectory(user_.path()); }
    void TearDown() override { SetUserDataDirectory({}); }

    TempProgramDir installed_;
    QTemporaryDir user_;
};

TEST_F(TwoSettingsCopies, TheUsersCopyIsTheOneWritten) {
    EXPECT_EQ(GetSettingsPath(), user_.path() + "/setting.ini");
    EXPECT_EQ(GetInstalledSettingsPath(), installed_.Path() + "setting.ini");
    const QByteArray installed = "[Information]\nversion=1.0.0\nshortcut=0\n";
    installed_.WriteFile("setting.ini", installed);
    WriteSetting(u"Information", u"shortcut", u"1");
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 1);
    // The write left the installed copy byte for byte as it was; only the user's copy changed.
    EXPECT_EQ(installed_.ReadFile("setting.ini"), installed);
    EXPECT_TRUE(QFile::exists(user_.path() + "/setting.ini"));
}

// The user's copy answers for each key it holds, even with an empty value; a key it lacks
// (a later installation's new key) comes from the installed copy.
TEST_F(TwoSettingsCopies, AKeyTheUsersCopyLacksIsReadFromTheInstalledOne) {
    installed_.WriteFile("setting.ini",
                         "[Service]\nWebHost=installed.example\nNewKey=fresh\nEmptied=x\n"
                         "ConnectTimeout=60\n[Platform]\nAnsiCodePage=GBK\n");
    QFile user(GetSettingsPath());
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    // The user's copy uses lowercase section and key names, so the first case also shows that
    // lookups ignore case.
    user.write("[service]\nwebhost=mine.example\nEmptied=\nConnectTimeout=5\n");
    user.close();
    const struct {
        const char* name;
        QStringView section;
        QStringView key;
        QString expected;
    } cases[] = {
        {"the user's value", u"Service", u"WebHost", "mine.example"},
        {"a new key", u"Service", u"NewKey", "fresh"},
        {"a section the user's copy lacks", u"Platform", u"AnsiCodePage", "GBK"},
        {"the user's empty value", u"Service", u"Emptied", ""},
        {"in neither copy", u"Service", u"Missing", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSetting(c.section, c.key, u"default", 64), c.expected) << c.name;
    // ConnectTimeout is 5 in the user's copy and 60 in the installed one, so 5 shows the user's
    // value wins for integers too.
    EXPECT_EQ(ReadSettingInt(u"Service", u"ConnectTimeout", 0), 5);
    EXPECT_EQ(ReadInstalledConfig(u"Service", u"WebHost", u""), "installed.example")
        << "the installed copy alone, whatever the user's says";
}

TEST(Settings, MissingFileReadsDefaultsAndWritesCreateIt) {
    TempProgramDir dir;
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 32), "");
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 0);
    WriteSetting(u"Information", u"shortcut", u"1");
    WriteSetting(u"Information", u"ipver", u"20261216-1");
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 1);
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 32), "20261216-1");
    // With a limit of 5 the read returns four characters, "2026": the limit counts one place
    // beyond the text, as a C buffer size with its terminating null does.
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 5), "2026");
}

TEST(Settings, ShippedFileHasTheGeneralSections) {
    TempProgramDir dir;
    // The program directory now points at StageDir(), so these reads come from the setting.ini
    // found there.
    SetProgramDirectory(StageDir() + u'/');
    EXPECT_FALSE(ReadSetting(u"Information", u"version", u"", 64).isEmpty());
    EXPECT_EQ(ReadSetting(u"Platform", u"AnsiCodePage", u"", 64), "GBK");
}

TEST(Settings, AWriteRemovesTheTemporaryFileOfAKilledWrite) {
    TempProgramDir dir;
    // A leftover temporary file whose name matches the ones setting writes use; after the next
    // write only setting.ini may remain.
    dir.WriteFile(".setting.ini.larkway-Ab3dE9", "[Information]\nipv");
    WriteSetting(u"Information", u"ipver", u"1");
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"setting.ini"});
}

}  // namespace
