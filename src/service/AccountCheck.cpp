#include "service/AccountCheck.h"

#include <QStringList>

#include "core/MessageBoxPort.h"
#include "core/Settings.h"
#include "os/LeadingInt.h"
#include "os/TextCodec.h"
#include "service/HttpFetch.h"
#include "service/ServiceEndpoints.h"

namespace {

constexpr int kHeaderBytes = 1024;
constexpr int kBodyBytes = 4096;
constexpr int kVersionChars = 64;  // 63 characters and a terminator
constexpr qsizetype kResultPos = 4;
constexpr qsizetype kUpdatePos = 5;
constexpr qsizetype kExpiredPos = 6;
constexpr qsizetype kTermPos = 7;
constexpr qsizetype kTermEnd = 200;
constexpr qsizetype kFieldEnd = 300;
constexpr qsizetype kNumberChars = 3;
constexpr int kServiceNameField = 5;  // the sixth '#'-separated field
constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

const QString kWelcome = QStringLiteral("欢迎登陆");
const QString kWrongPassword = QStringLiteral("用户名或密码错误");
const QString kLogInAgain = QStringLiteral("请重新登录用户名和密码");
const QString kCannotConnect = QStringLiteral("无法连接验证服务器.\n");
const QString kNoProperReply = QStringLiteral("没有返回正确的信息!\n验证信息错误");
const QString kNoService = QStringLiteral("未开通任何服务");
const QString kCurrency = QStringLiteral("元");

// The body as the buffer holds it: bytes past the end read as the zero fill.
class ReplyBytes {
public:
    explicit ReplyBytes(QByteArrayView body) : body_(body) {}
    char At(qsizetype pos) const { return pos >= 0 && pos < body_.size() ? body_[pos] : '\0'; }

    // Bytes from *cursor up to '#' (not included) or `end`; the cursor ends after the '#',
    // or at `end` when none came. The text stops early at a zero byte, like a C string.
    QByteArray Field(qsizetype* cursor, qsizetype end) const {
        QByteArray text;
        bool terminated = false;
        qsizetype pos = *cursor;
        for (; pos < end; ++pos) {
            const char c = At(pos);
            if (c == '#') break;
            if (c == '\0') terminated = true;
            if (!terminated) text += c;
        }
        *cursor = pos < end ? pos + 1 : end;
        return text;
    }

private:
    QByteArrayView body_;
};

// Only the first three characters of a number field count.
int NumberField(const QByteArray& field) {
    return os::ParseLeadingInt(QByteArrayView(field.left(kNumberChars)));
}

// A '-' first means the account has no service.
int ServiceNumberField(const QByteArray& field) {
    return field.startsWith('-') ? -1 : NumberField(field);
}

// The service name: the sixth '#'-separated field of the whole reply in UTF-16. The service
// sends its fields by position, so an empty field counts like any other.
QString ServiceNameOf(QByteArrayView body) {
    QByteArrayView text = body;
    if (text.startsWith(kUtf8Bom)) text = text.sliced(kUtf8Bom.size());
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text = text.first(zero);
    const QStringList fields = os::AnsiToUnicode(text).split(u'#');
    return fields.size() > kServiceNameField ? fields[kServiceNameField] : QString();
}

void ShowError(const QString& text) {
    ShowMessageBox(text, kProgramTitle, MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

char ParseAccountReply(QByteArrayView body, AccountReply& reply) {
    body = body.first(std::min<qsizetype>(body.size(), kBodyBytes - 1));
    const ReplyBytes bytes(body);
    const char result = bytes.At(kResultPos);
    if (result == '1') {
        reply.messageText = kWrongPassword;
        return result;
    }
    if (result != '0') {
        reply.messageText = kLogInAgain;
        return result;
    }
    reply.messageText = kWelcome;

    qsizetype cursor = kTermPos;
    reply.termText = QString::fromLatin1(bytes.Field(&cursor, kTermEnd));
    const QByteArray balance = bytes.Field(&cursor, kFieldEnd);
    reply.balanceText = balance.isEmpty() ? QStringLiteral("0 ") + kCurrency
                                          : QString::fromLatin1(balance) + kCurrency;
    reply.alreadyOnline = bytes.At(cursor) != '0' ? 1 : 0;
    cursor += 2;
    reply.serviceNumber = ServiceNumberField(bytes.Field(&cursor, kFieldEnd));
    const int extra = NumberField(bytes.Field(&cursor, kFieldEnd));
    if (reply.serviceNumber == -1) {
        reply.serviceName = kNoService;
        reply.extraNumber = -1;
    } else {
        reply.extraNumber = extra;
        reply.serviceName = ServiceNameOf(body);
    }
    reply.updateFlag = bytes.At(kUpdatePos) != '0' ? 1 : 0;
    reply.expired = bytes.At(kExpiredPos) != '0' ? 1 : 0;
    return result;
}

int CheckAccount(const QString& userName, const QString& password, AccountReply& reply) {
    HttpClient client;
    client.AddParam(QStringLiteral("userId"), userName);
    client.AddParam(QStringLiteral("userPasswd"), password);
    client.AddParam(QStringLiteral("ver"),
                    ReadSetting(u"Information", u"version", u"", kVersionChars));
    const FetchedReply fetched =
        FetchReply(client, AccountCheckUrl(), HttpClient::kPost, kHeaderBytes, kBodyBytes);
    if (fetched.result == FetchResult::NotSent) {
        ShowError(kCannotConnect);
        return 0;
    }
    if (fetched.result == FetchResult::NotRead) {
        ShowError(kNoProperReply);
        return 0;
    }
    if (ParseAccountReply(fetched.body, reply) != '0') {
        ShowError(reply.messageText);
        return 0;
    }
    return 1;
}
