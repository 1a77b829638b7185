// The client beside its installed files: the tunnel's settings, the route list and the game
// list come from the program directory only; user.dat lives in the user data directory.
// The root side trusts what it runs and installs only from the installed files, so a user's
// copy of setting.ini or a stray rlist.dat in the user's directory changes nothing.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TunnelTestSupport.h"
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/DataFileScramble.h"
#include "tunnel/GameList.h"
#include "tunnel/RouteList.h"
#include "tunnel/TunnelSettings.h"
#include "tunnel/UserFile.h"

namespace {

class InstalledFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(user_.isValid());
        SetUserDataDirectory(user_.path());
    }
    void TearDown() override { SetUserDataDirectory({}); }

    QString UserFile(const QString& name) const { return user_.path() + u'/' + name; }
    void WriteUserDirFile(const QString& name, QByteArray bytes, bool scrambled) const {
        if (scrambled) ScrambleBytes(bytes);
        QFile file(UserFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TempProgramDir installed_;
    QTemporaryDir user_;
    RecordingMessageBox boxes_;
};

TEST_F(InstalledFilesTest, TheTunnelSettingsComeFromTheInstalledCopyOnly) {
    installed_.WriteFile("setting.ini", "[Tunnel]\nPppdPath=/installed/pppd\nDialTimeLimit=60\n");
    WriteUserDirFile("setting.ini",
                     "[Tunnel]\nPppdPath=/home/u/pppd\nRouteTool=/home/u/ip\nDialTimeLimit=5\n",
                     false);
    const TunnelSettings settings = ReadTunnelSettings();
    EXPECT_EQ(settings.pppdPath, "/installed/pppd");
    EXPECT_EQ(settings.routeToolPath, "/usr/sbin/ip") << "a key only the user's copy has";
    EXPECT_EQ(settings.dialTimeLimitSeconds, 60);
}

TEST_F(InstalledFilesTest, RoutesAndGamesAreReadFromTheProgramDirectory) {
    WriteScrambledFile(installed_, "rlist.dat", "7:10.7.0.0,255.255.0.0#");
    WriteScrambledFile(installed_, "glist.dat", "g7,Installed Game,x,7,");
    WriteUserDirFile("rlist.dat", "7:0.0.0.0,0.0.0.0#", true);
    WriteUserDirFile("glist.dat", "g7,User Game,x,0,", true);
    EXPECT_EQ(ReadRouteList(u"7"), (std::vector<RouteEntry>{{"10.7.0.0", "255.255.0.0"}}));
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(FindRouteKey(u"Installed Game"), QString("7"));
    EXPECT_FALSE(FindRouteKey(u"User Game"));
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(InstalledFilesTest, UserDatIsWrittenAndReadInTheUserDataDirectory) {
    WriteUserFile(u"Game A", {"Game A", "Game B"}, u"10.77.0.5", u"Node");
    EXPECT_TRUE(QFile::exists(UserFile("user.dat")));
    EXPECT_FALSE(QFile::exists(installed_.FilePath("user.dat")));
    const std::optional<UserFileContent> read = ReadUserFile();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->recentGames, (QStringList{"Game A", "Game B"}));
    EXPECT_EQ(read->lastNodeAddress, "10.77.0.5");
}

}  // namespace
