/*
 * Tests how a latency in milliseconds becomes the texts of a node row, and when connecting asks
 * the user first. Among the cases, LatencyTextWhenFilled shows "防PING" only at 250,
 * LatencyTextWhenRefreshed shows it from 600 up, and NodeStatusText differs only at 1000.
 */
#include "latency/LatencyWords.h"

#include <gtest/gtest.h>

#include "fakes/RecordingMessageBox.h"

namespace {

TEST(LatencyWordsTest, RowTextsByLatency) {
    struct Case {
        int latency;
        const char* filled;
        const char* refreshed;
        const char* status;
    };
    const Case cases[] = {
        {0, "0 ms", "0 ms", "可连接"},
        {1, "1 ms", "1 ms", "可连接"},
        {248, "248 ms", "248 ms", "可连接"},
        {249, "249 ms", "249 ms", "可连接"},
        {250, "防PING", "250 ms", "可连接"},
        {501, "501 ms", "501 ms", "可连接"},
        {599, "599 ms", "599 ms", "可连接"},
        {600, "600 ms", "防PING", "可连接"},
        {999, "999 ms", "防PING", "可连接"},
        {1000, "1000 ms", "防PING", "无法连接"},
        {1001, "1001 ms", "防PING", "可连接"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LatencyTextWhenFilled(c.latency), QString::fromUtf8(c.filled)) << c.latency;
        EXPECT_EQ(LatencyTextWhenRefreshed(c.latency), QString::fromUtf8(c.refreshed)) << c.latency;
        EXPECT_EQ(NodeStatusText(c.latency), QString::fromUtf8(c.status)) << c.latency;
    }
}

TEST(LatencyWordsTest, FastNodeConnectsWithoutAQuestion) {
    RecordingMessageBox boxes;
    EXPECT_FALSE(IsSlowLine(248));
    // Latencies of 0 and 248 connect with no box shown.
    EXPECT_TRUE(ConfirmSlowLine(248));
    EXPECT_TRUE(ConfirmSlowLine(0));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(LatencyWordsTest, SlowLineAsksAndConnectsOnlyOnYes) {
    struct Case {
        int latency;
        MsgAnswer answer;
        bool connects;
    };
    const Case cases[] = {
        {249, MsgAnswer::Yes, true},    {250, MsgAnswer::Yes, true},
        {501, MsgAnswer::No, false},    {1000, MsgAnswer::Cancel, false},
        {250, MsgAnswer::No, false},
    };
    for (const Case& c : cases) {
        RecordingMessageBox boxes;
        // One answer is queued per case. Only Yes connects, No and Cancel both refuse, and exactly
        // one box appears, with the fixed warning and three buttons.
        boxes.QueueAnswer(c.answer);
        EXPECT_TRUE(IsSlowLine(c.latency));
        EXPECT_EQ(ConfirmSlowLine(c.latency), c.connects) << c.latency;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("该线路可能会导致您的网速慢，建议选择其他快速线路！你是否坚连接该线路"));
        EXPECT_EQ(boxes.Boxes()[0].buttons, MsgButtons::YesNoCancel);
    }
}

}  // namespace
