/*
 * Tests HttpClient and its helpers: SplitUrl and FitsRequestLimits for URLs, EncodeFormBody for
 * POST bodies, and full requests against devservice. Fetch runs one request, read and close, and
 * records the return values of Request and ReadReply, the reported body length, the whole body
 * buffer and the header text. Faults come from /fault/<name> path prefixes and --fault arguments
 * of devservice. Timeouts come from the ReceiveTimeout and RequestTimeLimit settings written into
 * each test's TempProgramDir.
 */
#include "service/HttpClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrl>
#include <vector>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"
#include "service/DevServiceProcess.h"
#include "service/HttpUrl.h"

namespace {

struct Fetched {
    int sent = 0;
    int read = 0;
    // Starts at -1, so a read that never sets the length stays visible.
    int length = -1;
    QByteArray body;  // the whole body buffer, zero fill included
    QString headers;  // the header buffer up to its terminator
};

Fetched Fetch(const QString& url, int bodyCapacity, int headerBytes = 1024,
              int verb = HttpClient::kGet,
              const std::vector<std::pair<QString, QString>>& fields = {}) {
    Fetched f;
    HttpClient client;
    for (const auto& [name, value] : fields) client.AddParam(name, value);
    f.sent = client.Request(url, verb);
    // headerBytes counts bytes, so the buffer holds headerBytes / 2 UTF-16 units plus one. Both
    // buffers start filled with '?' so the zero fill ReadReply writes can be told from untouched
    // space.
    std::vector<char16_t> headers(headerBytes / 2 + 1, u'?');
    f.body = QByteArray(bodyCapacity, '?');
    f.read = client.ReadReply(headers.data(), headerBytes, f.body.data(), bodyCapacity, &f.length);
    // Read up to the first zero unit, so the text ends at the header terminator.
    f.headers = QString::fromUtf16(headers.data());
    client.Close();
    return f;
}

QByteArray Pattern(int count) {
    QByteArray bytes;
    // The letters A to Z repeated, e.g. Pattern(28) is the alphabet followed by "AB"; the /bytes/N
    // responses are compared against it.
    for (int i = 0; i < count; ++i) bytes += char('A' + i % 26);
    return bytes;
}

TEST(HttpUrl, SplitsByItsOwnRules) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* object;
    };
    // A URL without a scheme gets http and port 80. Only lower-case "https" gets 443. A port is
    // read up to its first non-digit ("81x" gives 81), and an empty port gives 0. A colon after
    // the path starts is part of the object.
    const Case cases[] = {
        {"http://host:8080/", "http", "host", 8080, "/"},
        {"http://host/iplistwy/srv_list2.asp", "http", "host", 80, "/iplistwy/srv_list2.asp"},
        {"host/page", "http", "host", 80, "/page"},
        {"host:8080/page", "http", "host", 8080, "/page"},
        {"https://secure.test/x", "https", "secure.test", 443, "/x"},
        {"HTTPS://secure.test/x", "HTTPS", "secure.test", 80, "/x"},
        {"http://host", "http", "host", 80, ""},
        {"http://host:81x/p", "http", "host", 81, "/p"},
        {"http://host:/p", "http", "host", 0, "/p"},
        {"http://host/a?b=c:d/e", "http", "host", 80, "/a?b=c:d/e"},
        {"http://127.0.0.1:8080/fault/bom/iplistwy/x", "http", "127.0.0.1", 8080,
         "/fault/bom/iplistwy/x"},
    };
    for (const Case& c : cases) {
        const HttpUrl parts = SplitUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(parts.scheme, QLatin1String(c.scheme)) << c.url;
        EXPECT_EQ(parts.host, QLatin1String(c.host)) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.object, QLatin1String(c.object)) << c.url;
    }
}

TEST(HttpUrl, HostAndPathLimits) {
    const QString host127(127, u'h');
    const QString path1023 = u'/' + QString(1022, u'p');
    // A host of up to 127 characters and an object of up to 1023 fit; one more of either fails, as
    // does a port above 65535.
    EXPECT_TRUE(FitsRequestLimits(SplitUrl(QStringLiteral("http://") + host127 + path1023)));
    EXPECT_FALSE(
        FitsRequestLimits(SplitUrl(QStringLiteral("http://") + host127 + u'h' + path1023)));
    EXPECT_FALSE(
        FitsRequestLimits(SplitUrl(QStringLiteral("http://") + host127 + path1023 + u'p')));
    EXPECT_FALSE(FitsRequestLimits(SplitUrl(u"http://host:65536/")));
    EXPECT_TRUE(FitsRequestLimits(SplitUrl(u"http://host:65535/")));
}

TEST(HttpFormBody, EncodesInOrderWithUpperCaseEscapes) {
    EXPECT_EQ(EncodeFormBody({{"userId", "a b"}, {"userPasswd", "*-._~&+="}, {"ver", ""}}),
              "userId=a+b&userPasswd=*-._%7E%26%2B%3D&ver=");
    // Non-ASCII text is encoded as UTF-8 and then percent-escaped byte by byte.
    EXPECT_EQ(EncodeFormBody({{"name", QStringLiteral("中")}}), "name=%E4%B8%AD");
    EXPECT_EQ(EncodeFormBody({}), "");
}

TEST(HttpFormBody, IsCutAt49151Bytes) {
    const QByteArray body = EncodeFormBody({{"v", QString(60000, u'x')}});
    EXPECT_EQ(body.size(), 49151);
    EXPECT_TRUE(body.startsWith("v=xxx"));
}

TEST(HttpFormBody, CutEndsAfterAWholeCharactersEscapes) {
    const struct {
        QString filler;
        qsizetype escapedBytes;
    } cases[] = {
        {QString(QChar(u'\0')), 3},                 // %00
        {QString::fromUtf8("文"), 9},                // %E6%96%87
        {QString::fromUcs4(U"\U0001D49C"), 12},     // %F0%9D%92%9C, a surrogate pair
    };
    for (const auto& c : cases) {
        for (qsizetype over = 0; over < c.escapedBytes; ++over) {
            // "v=", plain letters, then escaped characters whose last whole one ends
            // `over` bytes before the cut.
            const qsizetype letters = (49151 - 2 - over) % c.escapedBytes + c.escapedBytes;
            // Two more characters than fit, so the input always runs past the cut; for the example
            // above, 16381 + 2 = 16383.
            const qsizetype characters = (49151 - 2 - letters) / c.escapedBytes + 2;
            const QByteArray body =
                EncodeFormBody({{"v", QString(letters, u'x') + c.filler.repeated(characters)}});
            EXPECT_EQ(body.size(), 49151 - over) << c.escapedBytes << ' ' << over;
            const QString decoded =
                QUrl::fromPercentEncoding(body.sliced(2 + letters));
            EXPECT_EQ(decoded, c.filler.repeated((body.size() - 2 - letters) / c.escapedBytes))
                << c.escapedBytes << ' ' << over;
        }
    }
}

class HttpClientTest : public ::testing::Test {
protected:
    TempProgramDir dir_;
    DevServiceProcess service_;
};

TEST_F(HttpClientTest, PostSendsTheFieldsInOrderAndTheyArriveUnchanged) {
    const QString password = QStringLiteral("a&b+c d=中文%");
    const Fetched f =
        Fetch(service_.Url("/echo"), 4096, 2048, HttpClient::kPost,
              {{"userId", QStringLiteral("玩家 one")}, {"userPasswd", password}, {"ver", "1.0.0"}});
    ASSERT_EQ(f.sent, 1);
    ASSERT_EQ(f.read, 1);
    const QString echo = QString::fromUtf8(f.body.constData());
    // The raw body shows '&', '+', '=' and '%' escaped and spaces turned into '+'.
    EXPECT_TRUE(echo.contains(
        "body userId=%E7%8E%A9%E5%AE%B6+one&userPasswd=a%26b%2Bc+d%3D%E4%B8%AD%E6%96%87%25"
        "&ver=1.0.0\n"))
        << echo.toStdString();
    // The fields the service decoded equal the original texts.
    EXPECT_TRUE(echo.contains(QStringLiteral("field userPasswd=") + password + u'\n'));
    EXPECT_TRUE(echo.contains(QStringLiteral("field userId=玩家 one\n")));
    EXPECT_TRUE(echo.contains("method POST\n"));
    EXPECT_TRUE(echo.contains("header Content-Type: application/x-www-form-urlencoded\n"));
}

TEST_F(HttpClientTest, RequestHasTheFixedShape) {
    // Verb 0 is sent as GET, as the "method GET" line shows.
    const Fetched f = Fetch(service_.Url("/echo"), 4096, 2048, 0);
    ASSERT_EQ(f.read, 1);
    const QString echo = QString::fromUtf8(f.body.constData());
    for (const char* line :
         {"method GET\n", "version HTTP/1.0\n", "header User-Agent: Larkway\n",
          "header Accept: */*\n", "header Pragma: no-cache\n", "header Connection: Keep-Alive\n"})
        EXPECT_TRUE(echo.contains(QLatin1String(line))) << line << " in\n" << echo.toStdString();
    // A GET without fields carries no Content-Type header.
    EXPECT_FALSE(echo.contains("Content-Type"));
}

TEST_F(HttpClientTest, BodyIsCutToCapacityMinusOne) {
    struct Case {
        int bodyBytes;
        int capacity;
        int read;
        int length;
    };
    // At most capacity - 1 bytes are kept, leaving room for a terminating zero. A capacity of 1
    // keeps nothing and the read fails, and an empty body fails as well.
    const Case cases[] = {
        {10, 100, 1, 10},
        {99, 100, 1, 99},
        {100, 100, 1, 99},
        {300000, 100, 1, 99},
        {300000, 204800, 1, 204799},
        {5, 1, 0, 0},
        {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const Fetched f = Fetch(
            service_.Url(QStringLiteral("/bytes/") + QString::number(c.bodyBytes)), c.capacity);
        SCOPED_TRACE(testing::Message() << c.bodyBytes << " bytes into " << c.capacity);
        EXPECT_EQ(f.sent, 1);
        EXPECT_EQ(f.read, c.read);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.body.left(c.length), Pattern(c.length));
        // Everything after the kept bytes is zeroed; for example, 10 bytes in 100 leave 90 zeros.
        EXPECT_EQ(f.body.mid(c.length), QByteArray(c.capacity - c.length, '\0'));
    }
}

TEST_F(HttpClientTest, RawHeadersAreStoredAsUtf16WithTheirLineEnds) {
    const Fetched f = Fetch(service_.Url("/bytes/3"), 100, 2048);
    ASSERT_EQ(f.read, 1);
    EXPECT_TRUE(f.headers.startsWith("HTTP/1.")) << f.headers.toStdString();
    EXPECT_TRUE(f.headers.contains(" 200 OK\r\n"));
    EXPECT_TRUE(f.headers.contains("Content-Length: 3\r\n"));
    EXPECT_TRUE(f.headers.endsWith("\r\n\r\n"));
}

TEST_F(HttpClientTest, HeadersMustFitWithTheirTerminator) {
    const int chars = Fetch(service_.Url("/bytes/3"), 100, 4096).headers.size();
    // The header text is measured with a large buffer; it then needs 2 bytes per unit plus 2 for
    // the terminator.
    const int fits = 2 * (chars + 1);
    EXPECT_EQ(Fetch(service_.Url("/bytes/3"), 100, fits).read, 1);
    const Fetched tight = Fetch(service_.Url("/bytes/3"), 100, fits - 1);
    // One byte less fails the read, although the body length is still reported.
    EXPECT_EQ(tight.read, 0);
    EXPECT_EQ(tight.length, 3);  // the body was read all the same
}

TEST_F(HttpClientTest, HeadersOver1024BytesFailTheRead) {
    const Fetched f = Fetch(service_.Url("/fault/big-headers/bytes/10"), 100, 1024);
    EXPECT_EQ(f.sent, 1);
    // In this 1024-byte buffer the headers do not fit, so the read fails although the body length
    // is still reported; a 4096-byte buffer succeeds.
    EXPECT_EQ(f.read, 0);
    EXPECT_EQ(f.length, 10);
    EXPECT_EQ(Fetch(service_.Url("/fault/big-headers/bytes/10"), 100, 4096).read, 1);
}

TEST_F(HttpClientTest, StatusIsNotExamined) {
    const Fetched f = Fetch(service_.Url("/fault/error500/bytes/5"), 4096, 1024);
    // A 500 reply is read as a success with its error page as the body, and so is a request for a
    // page that does not exist.
    EXPECT_EQ(f.read, 1);
    EXPECT_TRUE(f.headers.contains(" 500 ")) << f.headers.toStdString();
    EXPECT_TRUE(f.body.startsWith("<html>"));
    EXPECT_EQ(Fetch(service_.Url("/no/such/page"), 4096).read, 1);
}

TEST_F(HttpClientTest, EmptyBodyWithStatus200ReadsAsFailure) {
    const Fetched f = Fetch(service_.Url("/fault/empty/bytes/5"), 100);
    EXPECT_EQ(f.sent, 1);
    // A 200 status with an empty body still makes the read return 0.
    EXPECT_EQ(f.read, 0);
    EXPECT_EQ(f.length, 0);
    EXPECT_TRUE(f.headers.contains(" 200 "));
}

TEST_F(HttpClientTest, ByteOrderMarkIsPartOfTheBody) {
    const Fetched f = Fetch(service_.Url("/fault/bom/bytes/3"), 100);
    EXPECT_EQ(f.read, 1);
    // The byte-order mark stays at the front of the body and counts in the length.
    EXPECT_EQ(f.body.left(f.length), QByteArray("\xEF\xBB\xBF"
                                                "ABC"));
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
    const Fetched f = Fetch(service_.Url("/redirect/bytes/7"), 100);
    EXPECT_EQ(f.read, 1);
    EXPECT_EQ(f.length, 7);
    EXPECT_TRUE(f.headers.contains(" 200 "));
    // The headers are those of the final reply after the redirect, without the Location header.
    EXPECT_FALSE(f.headers.contains("Location"));
}

TEST_F(HttpClientTest, ObjectPathLimitIsEnforcedBeforeSending) {
    const QString base = service_.Url("/bytes/4?");
    // Pads the query so the object is exactly 1023 characters. Url("") is the scheme and host
    // part, so "/bytes/4?" counts 9 and 1014 'q's follow.
    const QString path1023 = base + QString(1023 - (base.size() - service_.Url("").size()), u'q');
    EXPECT_EQ(Fetch(path1023, 100).read, 1);
    HttpClient client;
    // One more character, or a host of 128 characters, makes Request return 0 before anything is
    // sent.
    EXPECT_EQ(client.Request(path1023 + u'q', HttpClient::kGet), 0);
    EXPECT_EQ(
        client.Request(QStringLiteral("http://") + QString(128, u'h') + "/", HttpClient::kGet), 0);
    client.Close();
}

TEST_F(HttpClientTest, UnusableHostsAreRefusedWithoutSending) {
    for (const char* url :
         {"http:///x", "http://user@127.0.0.1/x", "http://127.0.0.1 /x", "http://a%2f/x"}) {
        HttpClient client;
        EXPECT_EQ(client.Request(QString::fromLatin1(url), HttpClient::kGet), 0) << url;
        char body[8];
        int length = -1;
        // After a refused request, ReadReply returns 0 even with a null header buffer of size 0.
        EXPECT_EQ(client.ReadReply(nullptr, 0, body, sizeof body, &length), 0);
        client.Close();
    }
}

TEST(HttpClientNoRequest, ReadReplyWithoutARequestFails) {
    HttpClient client;
    char16_t headers[8];
    char body[8];
    int length = 7;
    EXPECT_EQ(client.ReadReply(headers, sizeof headers, body, sizeof body, &length), 0);
    client.Close();
}

TEST(HttpClientFaults, RefusedConnectionFailsTheRequest) {
    DevServiceProcess refusing({"--fault", "refuse"});
    QElapsedTimer timer;
    timer.start();
    const Fetched f = Fetch(refusing.Url("/bytes/5"), 100);
    EXPECT_EQ(f.sent, 0);
    EXPECT_EQ(f.read, 0);
    // A refused connection fails quickly rather than waiting out a timeout.
    EXPECT_LT(timer.elapsed(), 10000);
}

class HttpClientTimeouts : public ::testing::Test {
protected:
    // A short receive timeout, so tests with stalling servers end quickly.
    void SetUp() override { WriteSetting(u"Service", u"ReceiveTimeout", u"1"); }
    TempProgramDir dir_;
};

TEST_F(HttpClientTimeouts, ServerThatNeverAnswersFailsTheRequest) {
    DevServiceProcess stalling({"--fault", "stall"});
    QElapsedTimer timer;
    timer.start();
    const Fetched f = Fetch(stalling.Url("/bytes/5"), 100);
    // With no answer at all, Request itself returns 0, so the wait for the reply happens inside
    // Request.
    EXPECT_EQ(f.sent, 0);
    EXPECT_EQ(f.read, 0);
    EXPECT_LT(timer.elapsed(), 30000);
}

// A body that breaks off fails the read and leaves no part of itself behind: a stamp cut
// in half must not pass for a stamp.
TEST_F(HttpClientTimeouts, BodyThatBreaksOffFailsTheReadAndLeavesItEmpty) {
    for (const char* fault : {"stall-body", "half-body"}) {
        SCOPED_TRACE(fault);
        DevServiceProcess service({"--fault", fault, "--stall-seconds", "30"});
        QElapsedTimer timer;
        timer.start();
        const Fetched f = Fetch(service.Url("/bytes/1000"), 4096);
        EXPECT_EQ(f.sent, 1);
        EXPECT_EQ(f.read, 0);
        EXPECT_EQ(f.length, 0);
        // The body buffer is all zeros: bytes that did arrive are cleared too.
        EXPECT_EQ(f.body, QByteArray(4096, '\0'));
        EXPECT_LT(timer.elapsed(), 30000);
    }
}

// Bytes that keep coming, one at a time, never reset the whole request's time limit.
TEST_F(HttpClientTimeouts, TrickledBodyEndsAtTheRequestTimeLimit) {
    WriteSetting(u"Service", u"ReceiveTimeout", u"5");
    WriteSetting(u"Service", u"RequestTimeLimit", u"2");
    DevServiceProcess trickling({"--fault", "trickle"});
    QElapsedTimer timer;
    timer.start();
    const Fetched f = Fetch(trickling.Url("/bytes/200"), 4096);  // 50 s at its pace
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(f.sent, 1);
    EXPECT_EQ(f.read, 0);
    EXPECT_EQ(f.length, 0);
    // The 2-second request limit ends the read even though each byte arrives well within the
    // 5-second receive timeout.
    EXPECT_GE(elapsed, 2000);
    EXPECT_LT(elapsed, 20000);
}

// The limit counts from sending: headers that trickle are bounded as well as a body.
TEST_F(HttpClientTimeouts, ServerThatNeverAnswersEndsAtTheRequestTimeLimit) {
    WriteSetting(u"Service", u"ReceiveTimeout", u"30");
    WriteSetting(u"Service", u"RequestTimeLimit", u"1");
    DevServiceProcess stalling({"--fault", "stall", "--stall-seconds", "60"});
    QElapsedTimer timer;
    timer.start();
    const Fetched f = Fetch(stalling.Url("/bytes/5"), 100);
    EXPECT_EQ(f.sent, 0);
    // The 1-second request limit ends the request long before the 30-second receive timeout would.
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_LT(timer.elapsed(), 10000);
}

}  // namespace
