/*
 * Drives CheckAccount against the local devservice, which reads the accounts written to
 * accounts.txt in SetUp. The tests check both the parsed reply and the error boxes that
 * RecordingMessageBox captured. In the cases shown, a success returns 1 and shows no box, while a
 * failure returns 0 and shows one error box. Fault cases point the WebHost setting at a
 * /fault/<name> prefix of the same service. ParseAccountReply is also tested directly on raw
 * bodies to pin down its byte positions.
 */
#include "service/AccountCheck.h"

#include <gtest/gtest.h>

#include "core/Settings.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "service/DevServiceProcess.h"

namespace {

const QString kRelogin = QStringLiteral("请重新登录用户名和密码");
const QString kWrongPassword = QStringLiteral("用户名或密码错误");

// One account per line in the column order of the leading line; "relogin" adds a result column of
// 2 and is expected to get the relogin message.
const char kAccounts[] =
    "; user|password|term|balance|online|service|extra|service name|expired|update[|result]\n"
    "player|secret|x9|12|0|19|30|VIP|0|0\n"
    "nobalance|secret|x9||0|19|30|VIP|0|0\n"
    "noservice|secret|x9|5|0|-1|30|VIP|0|0\n"
    "online|secret|x9|5|1|7|2|VIP|0|0\n"
    "update|secret|x9|5|0|19|30|VIP|0|1\n"
    "expired|secret|x9|5|0|19|30|VIP|1|0\n"
    "chinese|secret|2030-12-31|88|0|19|30|VIP 加速|0|0\n"
    "relogin|secret|x9|5|0|19|30|VIP|0|0|2\n"
    "symbols|a&b+c d=中文%|x9|5|0|19|30|VIP|0|0\n";

// Fields after the message default to empty or zero, so failure cases need only give the result
// and the message.
struct Expected {
    int result;
    QString message;
    QString term{}, balance{}, serviceName{};
    int serviceNumber = 0, extraNumber = 0, update = 0, online = 0, expired = 0;
};

class AccountCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service has already started when this runs, so its port can be written into the
        // WebHost and LocationSite settings.
        service_.UseForService();
        service_.WriteDataFile("accounts.txt", kAccounts);
        WriteSetting(u"Information", u"version", u"1.0.0");
    }

    TempProgramDir dir_;
    DevServiceProcess service_;
    RecordingMessageBox boxes_;
};

TEST_F(AccountCheckTest, RepliesOfTheService) {
    const QString welcome = QStringLiteral("欢迎登陆");
    struct Case {
        const char* user;
        QString password;
        Expected expected;
    };
    const Case cases[] = {
        {"player", "secret", {1, welcome, "x9", QStringLiteral("12元"), "VIP", 19, 30}},
        {"nobalance", "secret", {1, welcome, "x9", QStringLiteral("0 元"), "VIP", 19, 30}},
        {"noservice",
         "secret",
         {1, welcome, "x9", QStringLiteral("5元"), QStringLiteral("未开通任何服务"), -1, -1}},
        {"online", "secret", {1, welcome, "x9", QStringLiteral("5元"), "VIP", 7, 2, 0, 1, 0}},
        {"update", "secret", {1, welcome, "x9", QStringLiteral("5元"), "VIP", 19, 30, 1, 0, 0}},
        {"expired", "secret", {1, welcome, "x9", QStringLiteral("5元"), "VIP", 19, 30, 0, 0, 1}},
        {"chinese",
         "secret",
         {1, welcome, "2030-12-31", QStringLiteral("88元"), QStringLiteral("VIP 加速"), 19, 30}},
        {"symbols",
         QStringLiteral("a&b+c d=中文%"),
         {1, welcome, "x9", QStringLiteral("5元"), "VIP", 19, 30}},
        {"player", "wrong", {0, kWrongPassword}},
        {"nobody", "secret", {0, kWrongPassword}},
        {"relogin", "secret", {0, kRelogin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        AccountReply reply;
        // The recorder keeps every box across the loop, so each case compares against the count
        // taken before its own call.
        const std::size_t boxesBefore = boxes_.Boxes().size();
        const int result = CheckAccount(QString::fromLatin1(c.user), c.password, reply);
        const Expected& e = c.expected;
        EXPECT_EQ(result, e.result);
        EXPECT_EQ(reply.messageText, e.message);
        const auto boxes = boxes_.Boxes();
        if (e.result == 1) {
            EXPECT_EQ(boxes.size(), boxesBefore);
            EXPECT_EQ(reply.termText, e.term);
            EXPECT_EQ(reply.balanceText, e.balance);
            EXPECT_EQ(reply.serviceName, e.serviceName);
            EXPECT_EQ(reply.serviceNumber, e.serviceNumber);
            EXPECT_EQ(reply.extraNumber, e.extraNumber);
            EXPECT_EQ(reply.updateFlag, e.update);
            EXPECT_EQ(reply.alreadyOnline, e.online);
            EXPECT_EQ(reply.expired, e.expired);
        } else {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, e.message);
            EXPECT_EQ(boxes.back().icon, MsgIcon::Error);
        }
    }
}

TEST_F(AccountCheckTest, FailuresOfTheService) {
    struct Case {
        const char* fault;  // served through the /fault/<name>/ prefix of the web host
        QString box;
    };
    const Case cases[] = {
        {"bom", kRelogin},  // the mark moves the result byte away from position 4
        {"error500", kRelogin},
        {"empty", QStringLiteral("没有返回正确的信息!\n验证信息错误")},
        {"big-headers", QStringLiteral("没有返回正确的信息!\n验证信息错误")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case overwrites WebHost, so the fault prefix of one case does not carry into the
        // next.
        WriteSetting(u"Service", u"WebHost",
                     service_.HostAndPort() + "/fault/" + QLatin1String(c.fault));
        AccountReply reply;
        EXPECT_EQ(CheckAccount("player", "secret", reply), 0);
        ASSERT_FALSE(boxes_.Boxes().empty());
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_EQ(boxes_.Boxes().back().icon, MsgIcon::Error);
    }
}

TEST(AccountCheckUnreachable, RefusedServiceCannotConnect) {
    TempProgramDir dir;
    DevServiceProcess refusing({"--fault", "refuse"});
    refusing.UseForService();
    RecordingMessageBox boxes;
    AccountReply reply;
    EXPECT_EQ(CheckAccount("player", "secret", reply), 0);
    // Even when the connection fails, the reply message is set to a welcome line; the only box
    // says that the server could not be reached.
    EXPECT_EQ(reply.messageText, QStringLiteral("欢迎使用Larkway"));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], QStringLiteral("无法连接验证服务器.\n"));
}

TEST(AccountReplyParsing, ByteLayoutEdges) {
    struct Case {
        QByteArray body;
        char result;
        const char* term;
        const char* balance;
        int online, serviceNumber, extraNumber;
        QString serviceName;
    };
    const QString vip = QStringLiteral("VIP");
    // Positions count from 0: the result byte is at 4 and the fields start at 7. In "LKWY000x9",
    // index 4 is '0' and index 7 is 'x'. With the mark, 3 mark bytes plus "-0" plus "00" also put
    // 'x' at 7.
    const Case cases[] = {
        // The mark counts in the positions, and is skipped for the service name.
        {"\xEF\xBB\xBF"
         "-0"
         "00x9#12#0#19#30#VIP#",
         '0', "x9", "12", 0, 19, 30, vip},
        // Only three characters of a number are kept.
        {"LKWY000x9#1#0#1234#56789#VIP#", '0', "x9", "1", 0, 123, 567, vip},
        // Fields are taken by their position: an empty one is a field like any other.
        {"LKWY000x9##0#19#30#VIP#", '0', "x9", "", 0, 19, 30, vip},
        {"LKWY000x9#12#0#19##VIP#", '0', "x9", "12", 0, 19, 0, vip},
        {"LKWY000#12#0#19#30#VIP#", '0', "", "12", 0, 19, 30, vip},
        {"LKWY000x9#12#0#19#30##VIP#", '0', "x9", "12", 0, 19, 30, QString()},
        {"LKWY000x9#12#0#19#30#", '0', "x9", "12", 0, 19, 30, QString()},
        {"LKWY000x9#12#0#19#30#VIP", '0', "x9", "12", 0, 19, 30, vip},
        {"LKWY000x9#12#0#abc#-5#VIP#", '0', "x9", "12", 0, 0, -5, vip},
        // Short bodies read their missing bytes as zeros.
        {"LKWY0", '0', "", "", 1, 0, 0, QString()},
        {"LKW", '\0', "", "", 0, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        AccountReply reply;
        EXPECT_EQ(ParseAccountReply(c.body, reply), c.result);
        // For a result other than '0', the reply fields are not checked.
        if (c.result != '0') continue;
        EXPECT_EQ(reply.termText, QLatin1String(c.term));
        // The balance text is the field followed by 元, or "0 元" when the field is empty.
        EXPECT_EQ(reply.balanceText, *c.balance ? QLatin1String(c.balance) + QStringLiteral("元")
                                                : QStringLiteral("0 元"));
        EXPECT_EQ(reply.alreadyOnline, c.online);
        EXPECT_EQ(reply.serviceNumber, c.serviceNumber);
        EXPECT_EQ(reply.extraNumber, c.extraNumber);
        EXPECT_EQ(reply.serviceName, c.serviceName);
    }
}

TEST(AccountReplyParsing, TermTextStopsAtPosition200) {
    QByteArray body = "LKWY000" + QByteArray(300, 't');
    AccountReply reply;
    ASSERT_EQ(ParseAccountReply(body, reply), '0');
    // With no '#' in the body, the term runs from position 7 up to 200, which is 193 characters;
    // the balance text gets 100 of the remaining characters.
    EXPECT_EQ(reply.termText, QString(193, u't'));
    EXPECT_EQ(reply.balanceText, QString(100, u't') + QStringLiteral("元"));
}

}  // namespace
