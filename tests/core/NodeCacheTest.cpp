/*
 * Tests the node cache seti.dat, which NodeTable writes and reads back. The cache holds five
 * dash-separated fields per record, ended by ';': name, address, label, services and latency, with
 * every byte shifted by one fixed amount. The tests learn that shift from a file written with a
 * known first byte, so they can build and inspect files. They cover grouped and ungrouped round
 * trips, reader edge cases, the 40960-byte limit, cuts that keep characters whole, failed writes,
 * and the removal of a leftover temporary file.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QStringList>

#include "core/NodeTable.h"
#include "fakes/TestEnvironment.h"
#include "os/TextCodec.h"

// Lets gtest print a Node by its fields when a comparison fails.
void PrintTo(const Node& node, std::ostream* out) {
    *out << '{' << node.serverName.toStdString() << " | " << node.serverAddress.toStdString()
         << " | " << node.label.toStdString() << " | " << node.serviceList.toStdString() << " | "
         << node.latency << '}';
}

void PrintTo(const AddressEntry& entry, std::ostream* out) {
    *out << '{' << entry.address.toStdString() << ' ' << entry.latency << '}';
}

namespace {

// Every test works on the one shared NodeTable instance.
NodeTable& Table() { return NodeTable::Instance(); }

// The cache's byte shift, found from a one-byte-known file rather than restated.
QByteArray Unshift(const QByteArray& file, const QByteArray& plainStart) {
    // Each byte, multi-byte ANSI text included, gets the same subtraction. The result wraps modulo
    // 256 through unsigned char, so a negative shift works too.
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
        // The only node is named "X", so the first byte of the file is 'X' shifted.
        Table().PublishNodeCount(Table().LoadNodeList(u"X-h-1-l-s-x-1"));
        EXPECT_TRUE(Table().WriteNodeCache(false));
        const QByteArray file = dir_.ReadFile("seti.dat");
        return static_cast<unsigned char>(file[0]) - 'X';
    }
    TempProgramDir dir_;
};

TEST_F(NodeCacheTest, GroupedWriteReadsBackIdentically) {
    const QString chinese = QString::fromUtf8("网通");
    // Addresses A, B and C are numbered 0, 1 and 2 in the order they first appear, so they get
    // latencies 90, 30 and 250. The sort orders them B, A, C, and the grouped write then lists n2,
    // then the A nodes in table order (网通1, n3), then n4. Each record carries its address's
    // latency.
    const int parsed = Table().LoadNodeList(chinese + "1-A-1-la-3,7-x-0:n2-B-1-lb-7-x-0:n3-A-1-la-3-x-0:n4-C-2-lc-19-x-0");
    const int latencies[] = {90, 30, 250};  // A, B, C
    for (int i = 0; i < 3; ++i) Table().SetAddressLatency(i, latencies[i]);
    Table().SortAddressTable();
    ASSERT_TRUE(Table().WriteNodeCache(true, parsed));

    // The grouped write reorders the table itself, so Nodes() now starts with n2.
    const std::vector<Node> written = Table().Nodes();
    const std::vector<AddressEntry> addresses = Table().Addresses();
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].serverName, "n2");

    const QByteArray file = dir_.ReadFile("seti.dat");
    EXPECT_EQ(Unshift(file, "n2"),
              QByteArray("n2-B-lb-7-30;") + os::UnicodeToAnsi(chinese) +
                  "1-A-la-3,7-90;n3-A-la-3-90;n4-C-lc-19-250;");

    // Reading after a reset must restore both the nodes and the address table exactly.
    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().Nodes(), written);
    EXPECT_EQ(Table().Addresses(), addresses);
}

// n1 and n3 share address A, yet each keeps its own latency (70 and 5), and the table order is
// kept.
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
    // The reader ends the fourth field at the fourth '-' and reads the number from what follows. A
    // record ends at the first ';' after that, so "s--1" gives -1, "1-2" gives 1, and ';' before
    // the fourth '-' stays inside the fields. A trailing record without ';' is dropped.
    const Case cases[] = {
        {"fifth field -1", "a-h-l-s--1;", {{"a", "h", "l", "s", -1}}},
        {"dash after the fourth field is kept", "a-h-l-s-1-2;", {{"a", "h", "l", "s", 1}}},
        {"bytes after the last ; ignored", "a-h-l-s-4;b-h-l", {{"a", "h", "l", "s", 4}}},
        {"long field cut to its slot", longField + "-h-l-s-4;",
         {{QString(199, u'z').left(kServerNameSlot - 1), "h", "l", "s", 4}}},
        {"; before the fourth - belongs to the field", "a;b-h;-l;-s;;-4;c-h-l-s-5;",
         {{"a;b", "h;", "l;", "s;;", 4}, {"c", "h", "l", "s", 5}}},
    };
    for (const Case& c : cases) {
        dir_.WriteFile("seti.dat", Shift(c.plain, shift));
        ASSERT_TRUE(Table().ReadNodeCache()) << c.name;
        EXPECT_EQ(Table().Nodes(), c.nodes) << c.name;
    }
}

// Each record is 297 bytes for numbers 0 to 9, 298 for 10 to 99 and 299 after that. One hundred
// records take 29790 bytes, and 37 more of 299 bytes fit within 40960, so whole ends at 137.
TEST_F(NodeCacheTest, OversizedFileReadsUpToTheLastWholeRecordWithinTheWritersLimit) {
    const int shift = CacheShift();
    // Records of about 290 bytes: fewer than 200 of them fit in what the writer may write.
    QByteArray plain;
    int whole = 0;
    while (plain.size() < 60000) {
        const QByteArray record =
            QByteArray(280, 'n') + QByteArray::number(whole) + "-10.1.1.1-l-3-7;";
        // whole counts only the records that end at or before byte 40960. Writing continues to
        // about 60000 bytes.
        if (plain.size() + record.size() <= 40960) ++whole;
        plain += record;
    }
    dir_.WriteFile("seti.dat", Shift(plain, shift));
    ASSERT_TRUE(Table().ReadNodeCache());
    // The count stays under kMaxNodes, so the node cap is not what stops the reader.
    ASSERT_LT(whole, kMaxNodes);
    EXPECT_EQ(Table().NodeCount(), whole);
}

// A list as the service sends it: 200 nodes with Chinese names, many on shared addresses,
// most open to all 19 services. Its cache text is about 23 KB.
QString RealisticNodeList() {
    const QString regions[] = {u"广东深圳"_qs, u"浙江杭州"_qs, u"江苏南京"_qs, u"北京"_qs,
                               u"上海浦东"_qs, u"四川成都"_qs, u"湖北武汉"_qs, u"辽宁沈阳"_qs};
    const QString carriers[] = {u"电信"_qs, u"网通"_qs, u"移动"_qs, u"教育网"_qs};
    QString allServices;
    for (int s = 1; s <= 19; ++s) allServices += (s > 1 ? u","_qs : QString()) + QString::number(s);
    QStringList records;
    for (int i = 0; i < kMaxNodes; ++i) {
        const QString name =
            regions[i % 8] + carriers[i % 4] + u"%1号网游加速专线（双线BGP）"_qs.arg(i + 1);
        // host = i % 150 gives 150 distinct addresses. Every fifth node lists only 3,7,19, every
        // 23rd is type 2, and every third has latency 0.
        const int host = i % 150;  // the last 50 nodes share an address with an earlier one
        const QString address = u"121.%1.%2.%3"_qs.arg(14 + host % 7).arg(host).arg(100 + host % 90);
        const QString services = i % 5 == 4 ? u"3,7,19"_qs : allServices;
        records << u"%1-%2-%3-%4-%5-x-%6"_qs
                       .arg(name, address, i % 23 == 0 ? u"2"_qs : u"1"_qs,
                            regions[i % 8] + carriers[i % 4] + u"线路"_qs, services)
                       .arg(i % 3 == 0 ? 0 : 20 + i);
    }
    return records.join(u':');
}

TEST_F(NodeCacheTest, RealisticTwoHundredNodeListReadsBackWhole) {
    const int parsed = Table().LoadNodeList(RealisticNodeList());
    ASSERT_EQ(parsed, kMaxNodes);
    // Each address gets latency 10 + i % 240. With 150 addresses these are 10 to 159, all
    // distinct, so the sort order is fixed.
    for (int i = 0; i < Table().AddressCount(); ++i) Table().SetAddressLatency(i, 10 + i % 240);
    Table().SortAddressTable();
    ASSERT_TRUE(Table().WriteNodeCache(true, parsed));
    const std::vector<Node> written = Table().Nodes();
    const std::vector<AddressEntry> addresses = Table().Addresses();
    // The file is more than half of the 40960-byte limit, yet all 200 records must read back.
    ASSERT_GT(dir_.ReadFile("seti.dat").size(), 22000);

    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().NodeCount(), kMaxNodes);
    EXPECT_EQ(Table().Nodes(), written);
    EXPECT_EQ(Table().Addresses(), addresses);
}

TEST_F(NodeCacheTest, LongestFieldsTheWriterWritesReadBackWhole) {
    // 149 double-byte characters take 298 bytes, within what the writer keeps of a field.
    const QString name(149, u'电');
    const QString services = u"1,"_qs.repeated(49) + u'9';  // 99 characters
    // Name, label and services are all near their longest, and all survive the write and read
    // unchanged.
    Table().PublishNodeCount(
        Table().LoadNodeList(name + u"-10.0.0.1-1-"_qs + QString(49, u'标') + u'-' + services + u"-x-7"_qs));
    const std::vector<Node> written = Table().Nodes();
    ASSERT_TRUE(Table().WriteNodeCache(false));
    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().Nodes(), written);
}

TEST_F(NodeCacheTest, ANameCutByTheWriterNeverEndsInHalfACharacter) {
    // 149 double-byte characters and one of four bytes (GB18030): 302 bytes, cut to 298.
    os::SetAnsiCodePage("GB18030");
    const QString name = QString(149, u'电') + QString::fromUcs4(U"\U00020000");
    Table().PublishNodeCount(Table().LoadNodeList(name + u"-10.0.0.1-1-l-3-x-7"_qs));
    const bool written = Table().WriteNodeCache(false);
    Table().Reset();
    const bool read = Table().ReadNodeCache();
    const std::vector<Node> nodes = Table().Nodes();
    // The code page goes back to GBK before any ASSERT can return early, so later tests are not
    // left with GB18030.
    os::SetAnsiCodePage("GBK");
    ASSERT_TRUE(written && read);
    ASSERT_EQ(nodes.size(), 1u);
    // The whole four-byte character is dropped, leaving the 149 double-byte characters.
    EXPECT_EQ(nodes[0].serverName, QString(149, u'电'));
}

TEST_F(NodeCacheTest, SemicolonsInsideFieldsReadBackAsTheSameNodes) {
    // The service's list may carry ';' in any field but the numbers.
    Table().PublishNodeCount(Table().LoadNodeList(
        u"电信;一区-10.0.0.1-1-dx-3,7-x-20:a-10.0.0.2;x-1-l;b-3-x-30:"
        u"b-10.0.0.3-1-l-3;7;-x-40:;-;-1-;-;-x-50:c-10.0.0.1-1-l-19-x-60"));
    ASSERT_EQ(Table().NodeCount(), 5);
    Table().SortAddressTable();
    ASSERT_TRUE(Table().WriteNodeCache(true, Table().NodeCount()));
    const std::vector<Node> written = Table().Nodes();
    const std::vector<AddressEntry> addresses = Table().Addresses();

    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    EXPECT_EQ(Table().Nodes(), written);
    EXPECT_EQ(Table().Addresses(), addresses);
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
    // Whatever the writer keeps stays within the limit.
    EXPECT_LE(file.size(), 40960);
    Table().Reset();
    ASSERT_TRUE(Table().ReadNodeCache());
    // Whatever was written is whole: every record read back has its five fields.
    EXPECT_GT(Table().NodeCount(), 0);
}

// A fresh directory has no seti.dat, so reading it fails.
TEST_F(NodeCacheTest, MissingCacheCannotBeRead) { EXPECT_FALSE(Table().ReadNodeCache()); }

TEST_F(NodeCacheTest, UnwritableCacheIsReportedAndNothingPublished) {
    const int parsed = Table().LoadNodeList(u"a-h-1-l-3-x-0");
    // A directory at the cache path makes the write fail whatever the permissions are. The grouped
    // write publishes no count, so NodeCount stays 0.
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("seti.dat"));  // in the way of the file, even for root
    EXPECT_FALSE(Table().WriteNodeCache(true, parsed));
    EXPECT_EQ(Table().NodeCount(), 0);
}

TEST_F(NodeCacheTest, AWriteRemovesTheTemporaryFileOfAKilledWrite) {
    // A hidden leftover named after the cache is removed by the next successful write, which
    // leaves only seti.dat.
    dir_.WriteFile(".seti.dat.larkway-Ab3dE9", "half");
    Table().PublishNodeCount(Table().LoadNodeList(u"a-h-1-l-3-x-0"));
    ASSERT_TRUE(Table().WriteNodeCache(false));
    EXPECT_EQ(QDir(dir_.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"seti.dat"});
}

}  // namespace
