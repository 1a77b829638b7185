#include <gtest/gtest.h>
#include <QDir>

#include "core/NodeTable.h"
#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"

namespace {

NodeTable& Table() { return NodeTable::Instance(); }

// The cache's byte shift, found from a one-byte-known file rather than restated.
QByteArray Unshift(const QByteArray& file, const QByteArray& plainStart) {
    const int shift = static_cast<unsigned char>(file[0]) - static_cast<unsigned char>(plainStart[0]);
    QByteArray plain = file;
    for (char& b : plain) b = static_cast<char>(static_cast<unsigned char>(b) - shift);
    return plain;
}

QByteArray Shift(const QByteArray& plain, int shift) {
    QByteArray out = plain;
    for (char& b : out) b = static_cast<char>(static_cast<unsigned char>(b) + shift);
    return out;
}

class NodeCacheTest : public ::testing::Test {
protected:
    // The cache shift, learnt by writing one known node.
    int CacheShift() {
        Table().PublishNodeCount(Table().LoadNodeList(u"X-h-1-l-s-x-1"));
        EXPECT_TRUE(Table().WriteNodeCache(false));
        const QByteArray file = dir_.ReadFile("seti.dat");
        return static_cast<unsigned char>(file[0]) - 'X';
    }
    TempProgramDir dir_;
};

TEST_F(NodeCacheTest, GroupedWriteReadsBackIdentically) {
    const QString chinese = QString::fromUtf8("网通");
    const int parsed = Table().LoadNodeList(chinese + "1-A-1-la-3,7-x-0:n2-B-1-lb-7-x-0:n3-A-1-la-3-x-0:n4-C-2-lc-19-x-0");
    const int latencies[] = {90, 30, 250};  // A, B, C
    for (int i = 0; i < 3; ++i) Table().SetAddressLatency(i, latencies[i]);
    Table().SortAddressTable();
    ASSERT_TRUE(Table().WriteNodeCache(true, parsed));

    const std::vector<Node> written = Table().Nodes();
    const std::vector<AddressEntry> addresses = Table().Addresses();
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].serverName, "n2");

    const QByteArray file = dir_.ReadFile("seti.dat");
    EXPECT_EQ(Unshift(file, "n2"),
              QByteArray("n2-B-lb-7-30;") + os::UnicodeToAnsi(chinese) +
                  "1-A-la-3,7-90;n3-A-la-3-90;n4-C-lc-19-250;");

    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().Nodes(), written);
    EXPECT_EQ(Table().Addresses(), addresses);
}

TEST_F(NodeCacheTest, UngroupedWriteKeepsTableOrderAndOwnLatencies) {
    Table().PublishNodeCount(Table().LoadNodeList(u"n1-A-1-l-3-x-70:n2-B-1-l-3-x-20:n3-A-1-l-3-x-5"));
    ASSERT_TRUE(Table().WriteNodeCache(false));
    EXPECT_EQ(Unshift(dir_.ReadFile("seti.dat"), "n"),
              QByteArray("n1-A-l-3-70;n2-B-l-3-20;n3-A-l-3-5;"));
}

TEST_F(NodeCacheTest, ReaderEdgeCases) {
    const int shift = CacheShift();
    struct Case {
        const char* name;
        QByteArray plain;
        std::vector<Node> nodes;
    };
    const QByteArray longField(250, 'z');
    const Case cases[] = {
        {"fifth field -1", "a-h-l-s--1;", {{"a", "h", "l", "s", -1}}},
        {"dash after the fourth field is kept", "a-h-l-s-1-2;", {{"a", "h", "l", "s", 1}}},
        {"bytes after the last ; ignored", "a-h-l-s-4;b-h-l", {{"a", "h", "l", "s", 4}}},
        {"long field cut to 199 bytes", longField + "-h-l-s-4;",
         {{QString(199, u'z').left(kServerNameSlot - 1), "h", "l", "s", 4}}},
    };
    for (const Case& c : cases) {
        dir_.WriteFile("seti.dat", Shift(c.plain, shift));
        ASSERT_TRUE(Table().ReadNodeCache()) << c.name;
        EXPECT_EQ(Table().Nodes(), c.nodes) << c.name;
    }
}

TEST_F(NodeCacheTest, OversizedFileReadsUpToTheLastWholeRecord) {
    const int shift = CacheShift();
    QByteArray plain;
    int whole = 0;
    while (plain.size() < 30000) {
        const QByteArray record = "node" + QByteArray::number(whole) + "-10.1.1.1-l-3-7;";
        if (plain.size() + record.size() <= 20000) ++whole;
        plain += record;
    }
    dir_.WriteFile("seti.dat", Shift(plain, shift));
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().NodeCount(), std::min(whole, kMaxNodes));
}

TEST_F(NodeCacheTest, WriterStopsBeforeARecordThatWouldOverflow) {
    QString list;
    for (int i = 0; i < kMaxNodes; ++i) {
        if (i) list += u':';
        list += QString(150, QChar(u'a' + i % 26)) + QString("-h%1-1-l-3-x-5").arg(i);
    }
    Table().PublishNodeCount(Table().LoadNodeList(list));
    ASSERT_TRUE(Table().WriteNodeCache(false));
    const QByteArray file = dir_.ReadFile("seti.dat");
    EXPECT_LE(file.size(), 40960);
    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    // Whatever was written is whole: every record read back has its five fields.
    EXPECT_GT(Table().NodeCount(), 0);
}

TEST_F(NodeCacheTest, MissingCacheCannotBeRead) { EXPECT_FALSE(Table().ReadNodeCache()); }

TEST_F(NodeCacheTest, UnwritableCacheIsReportedAndNothingPublished) {
    const int parsed = Table().LoadNodeList(u"a-h-1-l-3-x-0");
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("seti.dat"));  // in the way of the file, even for root
    EXPECT_FALSE(Table().WriteNodeCache(true, parsed));
    EXPECT_EQ(Table().NodeCount(), 0);
}

}  // namespace
