/*
 * Tests the parsing of route-list text, where each record is a key such as 7: followed by
 * destination,mask entries split by ';' and ended by '#'. FindRouteEntries is checked on raw text.
 * ReadRouteList is checked on a scrambled rlist.dat and on a missing one.
 */
#include <gtest/gtest.h>

#include "TunnelTestSupport.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/RouteList.h"

namespace {

const std::vector<RouteEntry> kKey12 = {{"10.12.0.0", "255.255.0.0"}};
const std::vector<RouteEntry> kKey2 = {{"10.2.0.0", "255.255.0.0"}, {"10.3.0.0", "255.255.0.0"}};

}  // namespace

// On a mismatch the search starts the key again at the next byte, without retrying the byte that
// failed. For 12: in 112:, the first 1 matches, the second 1 fails against 2, and the scan goes on
// at the 2, so the 12: inside 112: is missed. For 2: in 12:, the 1 fails and 2: matches at the
// next byte, so the record of 12 is returned.
TEST(RouteList, TheKeySearchIsNotAnchored) {
    const QByteArray twelveFirst =
        "12:10.12.0.0,255.255.0.0#2:10.2.0.0,255.255.0.0;10.3.0.0,255.255.0.0#";
    const QByteArray twoFirst =
        "2:10.2.0.0,255.255.0.0;10.3.0.0,255.255.0.0#12:10.12.0.0,255.255.0.0#";
    // An entry without a comma becomes a mask with an empty destination. An entry cut off by the
    // end of the text is dropped, while earlier entries are kept. A field is kept to 16 bytes, one
    // more than the 15 of 255.255.255.255.
    const struct {
        const char* name;
        QByteArray text;
        QByteArray key;
        std::vector<RouteEntry> entries;
    } cases[] = {
        {"key 2 after key 12 stops inside the record of 12", twelveFirst, "2:", kKey12},
        {"key 12 before key 2 finds its own record", twelveFirst, "12:", kKey12},
        {"key 2 first finds its own record", twoFirst, "2:", kKey2},
        {"key 12 after key 2 finds its own record", twoFirst, "12:", kKey12},
        {"a broken match is not retried: 112: is passed over",
         "112:10.112.0.0,255.255.0.0#12:10.12.0.0,255.255.0.0#", "12:", kKey12},
        {"a missing key yields nothing", twoFirst, "7:", {}},
        {"a record cut by the end keeps what was read",
         "7:10.2.0.0,255.255.0.0;10.3.0.0,255.255.0.0;10.4.0.0,255", "7:", kKey2},
        {"an entry without a comma has no destination",
         "7:10.2.0.0;10.3.0.0,255.255.0.0#",
         "7:",
         {{"", "10.2.0.0"}, {"10.3.0.0", "255.255.0.0"}}},
        {"fields keep their exact bytes",
         "7:192.0.2.0 ,255.255.255.0x#",
         "7:",
         {{"192.0.2.0 ", "255.255.255.0x"}}},
        {"an overlong field keeps one byte more than an address can have",
         "7:10.2.0.0,255.255.255.0000000#",
         "7:",
         {{"10.2.0.0", "255.255.255.0000"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FindRouteEntries(c.text, c.key), c.entries) << c.name;
}

// ReadRouteList takes the key without its colon. Key 9 has no record and yields an empty list
// without a message.
TEST(RouteList, ReadsTheKeysRecordFromTheScrambledFile) {
    TempProgramDir dir;
    RecordingMessageBox boxes;
    WriteScrambledFile(dir, "rlist.dat",
                       "2:10.2.0.0,255.255.0.0;10.3.0.0,255.255.0.0#12:10.12.0.0,255.255.0.0#");
    EXPECT_EQ(ReadRouteList(u"12"), kKey12);
    EXPECT_TRUE(ReadRouteList(u"9").empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

// A missing file gives an empty list and exactly one message box.
TEST(RouteList, MissingFileShowsItsMessage) {
    TempProgramDir dir;
    RecordingMessageBox boxes;
    EXPECT_TRUE(ReadRouteList(u"12").empty());
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{u"程序文件2加载错误请重新下载程序！\n"_qs});
}
