#include "core/Settings.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <QDir>

#include "fakes/TestEnvironment.h"

namespace {

TEST(Settings, LiveInTheProgramDirectory) {
    TempProgramDir dir;
    EXPECT_EQ(GetSettingsPath(), dir.Path() + "/setting.ini");
}

TEST(Settings, MissingFileReadsDefaultsAndWritesCreateIt) {
    TempProgramDir dir;
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 32), "");
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 0);
    WriteSetting(u"Information", u"shortcut", u"1");
    WriteSetting(u"Information", u"ipver", u"20261216-1");
    EXPECT_EQ(ReadSettingInt(u"Information", u"shortcut", 0), 1);
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 32), "20261216-1");
    EXPECT_EQ(ReadSetting(u"Information", u"ipver", u"", 5), "2026");
}

TEST(Settings, ShippedFileHasTheGeneralSections) {
    TempProgramDir dir;
    SetProgramDirectory(StageDir() + u'/');
    EXPECT_FALSE(ReadSetting(u"Information", u"version", u"", 64).isEmpty());
    EXPECT_EQ(ReadSetting(u"Platform", u"AnsiCodePage", u"", 64), "GBK");
}

TEST(Settings, AWriteRemovesTheTemporaryFileOfAKilledWrite) {
    TempProgramDir dir;
    dir.WriteFile(".setting.ini.larkway-Ab3dE9", "[Information]\nipv");
    WriteSetting(u"Information", u"ipver", u"1");
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"setting.ini"});
}

}  // namespace
