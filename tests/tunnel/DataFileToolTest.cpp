// The data-file tool and the files the build makes with it from data/.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TunnelTestSupport.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/GameList.h"
#include "tunnel/RouteList.h"

namespace {

// Path of the data-file tool, given by the build.
const QString kTool = QStringLiteral(LARKWAY_DATAFILE_TOOL);

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void. It returns the full path of the file written.
QString WriteSource(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

}  // namespace

TEST(DataFileTool, ShippedFilesLoadAsTheSampleLists) {
    TempProgramDir dir;
    RecordingMessageBox boxes;
    // GameTable is a process-wide instance, so it is cleared before and after this test to keep
    // other tests' games out.
    GameTable::Instance().Reset();
    for (const QString name : {"glist.dat", "rlist.dat"})
        ASSERT_TRUE(QFile::copy(StageDir() + '/' + name, dir.FilePath(name))) << name.toStdString();

    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(GameTable::Instance().Count(), 4);
    EXPECT_EQ(GameTable::Instance().Games()[0], (Game{"SLCQ", "示例龙城传奇", "101"}));
    // The picker turns typed letters into capitals: a code with a lower-case letter never matches.
    for (const Game& game : GameTable::Instance().Games())
        EXPECT_EQ(game.searchCode, game.searchCode.toUpper()) << game.searchCode.toStdString();
    // The game's name is looked up to find its route key, and that key is used to read the route
    // list.
    EXPECT_EQ(ReadRouteList(*FindRouteKey(u"示例龙城传奇")),
              (std::vector<RouteEntry>{{"192.0.2.0", "255.255.255.128"},
                                       {"198.51.100.0", "255.255.255.0"}}));
    EXPECT_EQ(ReadRouteList(u"104").back(), (RouteEntry{"198.51.100.7", "255.255.255.255"}));
    // A clean load shows no message boxes.
    EXPECT_TRUE(boxes.Texts().empty());
    GameTable::Instance().Reset();
}

TEST(DataFileTool, DumpGivesBackTheSource) {
    QTemporaryDir dir;
    // The source has a comment line, a blank line and spaces around fields. The dump drops the
    // first two, trims the fields and writes each separator as ", " under a header line.
    const QString games =
        WriteSource(dir, "games.txt", "# comment\n\nAB, 示例游戏 , 3, 7\nC1,Other,x,12\n");
    const QString routes =
        WriteSource(dir, "routes.txt",
                    "7: 192.0.2.0/255.255.255.0  198.51.100.7/255.255.255.255\n12: "
                    "203.0.113.0/255.255.255.0\n");
    ASSERT_EQ(RunProgram(kTool, {"games", games, dir.filePath("glist.dat")}), 0);
    ASSERT_EQ(RunProgram(kTool, {"routes", routes, dir.filePath("rlist.dat")}), 0);

    QString dump;
    ASSERT_EQ(RunProgram(kTool, {"dump-games", dir.filePath("glist.dat")}, &dump), 0);
    EXPECT_EQ(
        dump,
        "# search code, name, third field, route key\nAB, 示例游戏, 3, 7\nC1, Other, x, 12\n");
    ASSERT_EQ(RunProgram(kTool, {"dump-routes", dir.filePath("rlist.dat")}, &dump), 0);
    EXPECT_EQ(dump,
              "# route key: networks as ADDRESS/MASK\n"
              "7: 192.0.2.0/255.255.255.0 198.51.100.7/255.255.255.255\n"
              "12: 203.0.113.0/255.255.255.0\n");
}

TEST(DataFileTool, RefusesSourcesTheClientWouldMisread) {
    QTemporaryDir dir;
    const struct {
        const char* kind;
        QByteArray source;
        const char* complaint;
    } cases[] = {
        {"games", "AB,name,x\n", ":1: a game has four fields"},
        {"games", "AB,,x,7\n", ":1: name is empty"},
        {"games", "AB,name,x,12345678\n", ":1: route key must be at most 7 bytes"},
        {"games", "AB,name,x,7#\n", ":1: route key must be at most 7 bytes"},
        {"games", "AB,name,x,7\nABCDEFGHIJKLMNOPQRST,name,x,7\n",
         ":2: search code is longer than 19"},
        {"games", "AB,name,x,7\nSlcq,name,x,7\n", ":2: search code must be written in capitals"},
        {"routes", "7: 010.0.0.0/255.0.0.0\n", "010.0.0.0/255.0.0.0: a number with a leading zero"},
        {"routes", "7: 192.0.2.0/255.255.255.00\n", "a number with a leading zero"},
        {"routes", "7: 192.0.2.0/255.255.255.0x\n",
         ":1: 192.0.2.0/255.255.255.0x is not ADDRESS/MASK"},
        {"routes", "7: 192.0.2.0/255.0.255.0\n", "not contiguous"},
        {"routes", "7: 192.0.2.1/255.255.255.0\n", "bits outside the mask"},
        {"routes", "7:\n", "has no networks"},
        {"routes", "7: 192.0.2.0/255.255.255.0\n7: 192.0.2.0/255.255.255.0\n",
         ":2: route key 7 appears twice"},
        {"routes", "12: 192.0.2.0/255.255.255.0\n2: 198.51.100.0/255.255.255.0\n",
         ":2: the client's search for route key 2 lands in an earlier record"},
    };
    for (const auto& c : cases) {
        const QString source = WriteSource(dir, "source.txt", c.source);
        QString output;
        // Each bad source must make the tool exit with 1 and print the complaint, which for most
        // cases starts with the line number.
        EXPECT_EQ(RunProgram(kTool, {c.kind, source, dir.filePath("out.dat")}, &output), 1)
            << c.complaint;
        EXPECT_TRUE(output.contains(QString::fromUtf8(c.complaint))) << output.toStdString();
        // The same output path is reused across cases, so this also shows no earlier case left a
        // file behind.
        EXPECT_FALSE(QFile::exists(dir.filePath("out.dat")));
    }
}
