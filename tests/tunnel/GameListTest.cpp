/*
 * Tests LoadGameList, which reads the scrambled glist.dat from the program directory into the
 * shared GameTable, and FindRouteKey, which looks a name up in it. Each game takes four
 * comma-ended fields: search code, name, one field that is dropped, and route key, so "a,Game
 * A,x,1," becomes {"a", "Game A", "1"}. A failed read shows a message chosen by the caller's
 * failure code and keeps whatever the table held.
 */
#include <gtest/gtest.h>

#include "TunnelTestSupport.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"
#include "tunnel/GameList.h"

namespace {

class GameListTest : public ::testing::Test {
protected:
    // GameTable is a process-wide singleton, so it is emptied on both sides of each test to keep
    // one test's games out of the next.
    void SetUp() override { GameTable::Instance().Reset(); }
    void TearDown() override { GameTable::Instance().Reset(); }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
};

}  // namespace

// A game counts only once its route key is closed by a comma, and an empty field between two
// commas is skipped rather than taken as a value.
TEST_F(GameListTest, FieldsFollowTheCommaRules) {
    const struct {
        const char* name;
        QByteArray text;
        std::vector<Game> games;
    } cases[] = {
        {"four fields per game",
         "a,Game A,x,1,b,Game B,y,2,",
         {{"a", "Game A", "1"}, {"b", "Game B", "2"}}},
        {"last route key without its comma: one game fewer",
         "a,Game A,x,1,b,Game B,y,2",
         {{"a", "Game A", "1"}}},
        {"two commas act as one", "a,,Game A,,,x,1,,", {{"a", "Game A", "1"}}},
        {"bytes after the last comma are ignored", "a,Game A,x,1,b,Game B", {{"a", "Game A", "1"}}},
        {"an incomplete game is not counted", "a,Game A,x,", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        WriteScrambledFile(dir_, "glist.dat", c.text);
        ASSERT_TRUE(LoadGameList(kGameListFailureMain)) << c.name;
        EXPECT_EQ(GameTable::Instance().Games(), c.games) << c.name;
        EXPECT_TRUE(GameTable::Instance().Loaded());
    }
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(GameListTest, FieldsAreReadFromTheAnsiCodePage) {
    WriteScrambledFile(dir_, "glist.dat", os::UnicodeToAnsi(u"sl,示例龙城传奇,1,键7,"));
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(GameTable::Instance().Games(), (std::vector<Game>{{"sl", "示例龙城传奇", "键7"}}));
}

TEST_F(GameListTest, OverlongFieldsAreCutToTheirSlots) {
    const QByteArray longField(300, 'n');
    // Search code, name and route key are cut to 19, 149 and 7 characters respectively.
    WriteScrambledFile(dir_, "glist.dat", longField + ',' + longField + ",x,123456789,");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    const std::vector<Game> games = GameTable::Instance().Games();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].searchCode, QString(19, u'n'));
    EXPECT_EQ(games[0].name, QString(149, u'n'));
    EXPECT_EQ(games[0].routeKey, u"1234567");
    // A double-byte character that does not fit whole is left out, not split.
    WriteScrambledFile(dir_, "glist.dat", os::UnicodeToAnsi(u"a,b,c,123456键,"));
    // After six single-byte digits the double-byte character would need two bytes where only one
    // fits, so it is dropped whole and "123456" remains.
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(GameTable::Instance().Games()[0].routeKey, u"123456");
}

TEST_F(GameListTest, TheTableHoldsAtMost2000Games) {
    QByteArray text;
    // kMaxGames + 5 games named from Game 0 upward; only the first kMaxGames are kept, so the last
    // entry is Game 1999.
    for (int i = 0; i < kMaxGames + 5; ++i) text += "c,Game " + QByteArray::number(i) + ",x,1,";
    WriteScrambledFile(dir_, "glist.dat", text);
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(GameTable::Instance().Count(), kMaxGames);
    EXPECT_EQ(GameTable::Instance().Games().back().name, u"Game 1999");
}

TEST_F(GameListTest, MissingFileShowsTheCallersMessageAndKeepsTheTable) {
    WriteScrambledFile(dir_, "glist.dat", "a,Game A,x,1,");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    // The file is emptied and then removed so that the next load finds no file at all.
    dir_.WriteFile("glist.dat", {});
    QFile::remove(dir_.FilePath("glist.dat"));

    // The picker's failure code gives a different message from the main one, and the failed read
    // leaves the earlier game and the loaded flag in place.
    EXPECT_FALSE(LoadGameList(kGameListFailurePicker));
    EXPECT_EQ(boxes_.Texts(), std::vector<QString>{u"程序文件加载错误请重新下载程序！\n"_qs});
    EXPECT_EQ(GameTable::Instance().Count(), 1);
    EXPECT_TRUE(GameTable::Instance().Loaded());

    // Only after Reset does a failed read leave the table unloaded.
    GameTable::Instance().Reset();
    EXPECT_FALSE(LoadGameList(kGameListFailureMain));
    EXPECT_FALSE(GameTable::Instance().Loaded());
    EXPECT_EQ(boxes_.Texts().back(), u"程序文件G加载错误请重新下载程序！\n"_qs);
}

TEST_F(GameListTest, ASecondReadReplacesTheFirst) {
    WriteScrambledFile(dir_, "glist.dat", "a,Game A,x,1,b,Game B,y,2,");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    WriteScrambledFile(dir_, "glist.dat", "c,Game C,z,3,");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    EXPECT_EQ(GameTable::Instance().Games(), (std::vector<Game>{{"c", "Game C", "3"}}));
    // A second load replaces the table rather than adding to it, so Game B is no longer found.
    EXPECT_EQ(FindRouteKey(u"Game B"), std::nullopt);
}

TEST_F(GameListTest, RouteKeyOfTheFirstGameWithExactlyThatName) {
    WriteScrambledFile(dir_, "glist.dat", "a,Game,x,1,b,Game,y,2,c,Game 2,z,3,");
    ASSERT_TRUE(LoadGameList(kGameListFailureMain));
    // Names match exactly and case-sensitively; among duplicates the first game's route key is
    // returned.
    EXPECT_EQ(FindRouteKey(u"Game"), u"1");
    EXPECT_EQ(FindRouteKey(u"Game 2"), u"3");
    EXPECT_EQ(FindRouteKey(u"game"), std::nullopt);
    EXPECT_EQ(FindRouteKey(u"Gam"), std::nullopt);
}
