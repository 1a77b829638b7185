#include "service/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/DebugLog.h"
#include "os/TextCodec.h"
#include "service/ServiceConfig.h"

namespace {

constexpr char kUserAgent[] = "Larkway";
constexpr qsizetype kMaxFieldNameChars = 255;
constexpr qsizetype kMaxFieldValueChars = 45239;
constexpr qsizetype kMaxBodyBytes = 49151;
constexpr long kMaxRedirects = 10;
constexpr int kPollMilliseconds = 200;
// More header text than any caller's buffer holds is not kept.
constexpr qsizetype kMaxKeptHeaderBytes = 65536;

// curl_global_init is not thread-safe: run it once, before any thread uses curl.
bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

QString CutField(const QString& text, qsizetype maxChars) {
    return os::CutAtCharacter(text, maxChars).toString();
}

void AppendFormEncoded(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
            byte == '_') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a form-encoded body may end before position: not inside a %XX escape, and not
// before the escape of a UTF-8 continuation byte, which belongs to the character before it.
bool EndsWholeCharacter(const QByteArray& body, qsizetype position) {
    if (position >= body.size()) return true;
    if (body[position - 1] == '%' || (position >= 2 && body[position - 2] == '%')) return false;
    if (body[position] != '%' || position + 2 >= body.size()) return true;
    const int high = HexValue(body[position + 1]);
    const int low = HexValue(body[position + 2]);
    if (high < 0 || low < 0) return true;
    return ((high << 4 | low) & 0xC0) != 0x80;
}

// The longest length up to maxBytes at which the body ends after a whole character's escapes.
qsizetype WholeCharacterCut(const QByteArray& body, qsizetype maxBytes) {
    qsizetype cut = maxBytes;
    while (cut > 0 && !EndsWholeCharacter(body, cut)) --cut;
    return cut;
}

// Host names reach curl inside a URL: anything but a plain name or address is refused, so
// a host text can never turn into user information, a path or a second URL.
bool IsPlainHostName(const QString& host) {
    if (host.isEmpty()) return false;
    return std::all_of(host.begin(), host.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u'_';
    });
}

bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

QByteArray EncodeFormBody(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        AppendFormEncoded(body, fields[i].first);
        body += '=';
        AppendFormEncoded(body, fields[i].second);
        if (i + 1 < fields.size()) body += '&';
    }
    if (body.size() > kMaxBodyBytes) body.truncate(WholeCharacterCut(body, kMaxBodyBytes));
    return body;
}

// One libcurl transfer driven step by step: Request runs it until the final reply's headers
// are in, ReadReply runs it on until the body ends or the caller's buffer is full.
struct HttpClient::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    QByteArray postBody;

    QByteArray rawHeaders;  // the reply's header block, as received
    bool headersTooLong = false;
    bool blockHasLocation = false;
    bool headersDone = false;
    bool finished = false;
    CURLcode result = CURLE_OK;

    // The receive time-out: how long the connected transfer may go without a byte.
    std::chrono::seconds receiveTimeout{60};
    // The whole request, from sending to the last byte, ends by this time: a server that
    // trickles its bytes cannot hold the caller for longer.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool connected = false;
    std::chrono::steady_clock::time_point lastByte;

    bool reading = false;  // false: body bytes wait inside curl until ReadReply
    char* body = nullptr;
    int bodyLimit = 0;
    int bodyLength = 0;
    bool bodyFull = false;

    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
    }

    void NoteByte() { lastByte = std::chrono::steady_clock::now(); }

    bool Idle() const {
        return connected && std::chrono::steady_clock::now() - lastByte > receiveTimeout;
    }

    bool PastDeadline() const { return std::chrono::steady_clock::now() > deadline; }

    static int OnConnected(void* self, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(self);
        t->connected = true;
        t->NoteByte();
        return CURL_PREREQFUNC_OK;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        t->NoteByte();
        const QByteArray line(data, static_cast<qsizetype>(bytes));
        if (line.startsWith("HTTP/")) {  // a new reply: a redirect's or the final one
            t->rawHeaders.clear();
            t->headersTooLong = false;
            t->blockHasLocation = false;
        }
        if (t->rawHeaders.size() + line.size() > kMaxKeptHeaderBytes)
            t->headersTooLong = true;
        else
            t->rawHeaders += line;
        if (line.toLower().startsWith("location:")) t->blockHasLocation = true;
        if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            const bool interim = status >= 100 && status < 200;
            const bool followed = IsFollowedRedirect(status) && t->blockHasLocation;
            if (!interim && !followed) t->headersDone = true;
        }
        return bytes;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (!t->reading) return CURL_WRITEFUNC_PAUSE;  // kept by curl, delivered again later
        t->NoteByte();
        const size_t room = static_cast<size_t>(t->bodyLimit - t->bodyLength);
        const size_t taken = std::min(bytes, room);
        std::memcpy(t->body + t->bodyLength, data, taken);
        t->bodyLength += static_cast<int>(taken);
        if (t->bodyLength == t->bodyLimit) t->bodyFull = true;
        // Fewer bytes than offered ends the transfer; a full buffer wants no more.
        return taken;
    }

    template <typename Done>
    void RunUntil(Done done) {
        while (!finished && !done()) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                finished = true;
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    finished = true;
                    result = message->data.result;
                }
            }
            if (finished || done()) break;
            if (Idle() || PastDeadline()) {
                finished = true;
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }
};

HttpClient::HttpClient() {
    CurlReady();
}

HttpClient::~HttpClient() {
    Close();
}

void HttpClient::AddParam(const QString& name, const QString& value) {
    fields_.push_back({CutField(name, kMaxFieldNameChars), CutField(value, kMaxFieldValueChars)});
}

int HttpClient::Request(const QString& url, int verbCode) {
    const HttpUrl parts = SplitUrl(url);
    if (!FitsRequestLimits(parts) || !IsPlainHostName(parts.host) || !CurlReady()) return 0;

    transfer_.reset();
    auto t = std::make_unique<Transfer>();
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (!t->multi || !t->easy) return 0;

    const bool secure = parts.scheme == u"https";
    const int port = parts.port != 0 ? parts.port : (secure ? 443 : 80);
    const QString object = parts.object.isEmpty() ? QStringLiteral("/") : parts.object;
    const QByteArray target = (secure ? QByteArray("https://") : QByteArray("http://")) +
                              parts.host.toUtf8() + ':' + QByteArray::number(port) +
                              object.toUtf8();

    for (const char* header : {"Accept: */*", "Pragma: no-cache", "Connection: Keep-Alive"})
        t->headerList = curl_slist_append(t->headerList, header);
    const bool post = verbCode == kPost;
    if (post) {
        t->headerList =
            curl_slist_append(t->headerList, "Content-Type: application/x-www-form-urlencoded");
        std::vector<std::pair<QString, QString>> fields;
        for (const FormField& field : fields_) fields.emplace_back(field.name, field.value);
        t->postBody = EncodeFormBody(fields);
    }
    if (!t->headerList) return 0;

    CURL* easy = t->easy;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, target.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(service_config::ConnectTimeoutSeconds()));
    // curl's own low-speed check averages over a few seconds; it only backs up ours.
    t->receiveTimeout = std::chrono::seconds(service_config::ReceiveTimeoutSeconds());
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(service_config::ReceiveTimeoutSeconds()));
    const int timeLimit = service_config::RequestTimeLimitSeconds();
    t->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(timeLimit));  // backs up the deadline
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    if (post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(t->postBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->postBody.constData());
    }
    if (!ok || curl_multi_add_handle(t->multi, easy) != CURLM_OK) return 0;

    t->RunUntil([&] { return t->headersDone; });
    if (!t->headersDone) {
        LARKWAY_DEBUG() << "HTTP request failed:" << curl_easy_strerror(t->result);
        return 0;
    }
    transfer_ = std::move(t);
    return 1;
}

int HttpClient::ReadReply(void* headers, int headerBytes, char* body, int bodyCapacity,
                          int* bodyLength) {
    if (!transfer_) return 0;
    Transfer& t = *transfer_;
    if (headers && headerBytes > 0) std::memset(headers, 0, static_cast<size_t>(headerBytes));
    if (body && bodyCapacity > 0) std::memset(body, 0, static_cast<size_t>(bodyCapacity));
    if (bodyLength) *bodyLength = 0;

    t.reading = true;
    t.body = body;
    t.bodyLimit = body ? std::max(0, bodyCapacity - 1) : 0;
    t.bodyLength = 0;
    t.bodyFull = t.bodyLimit == 0;
    if (!t.bodyFull && !t.finished) {
        t.NoteByte();  // the time between Request and ReadReply is the caller's
        curl_easy_pause(t.easy, CURLPAUSE_CONT);  // hands over what arrived with the headers
        t.RunUntil([&] { return t.bodyFull; });
    }
    if (bodyLength) *bodyLength = t.bodyLength;

    const bool stoppedByFullBuffer = t.bodyFull && t.result == CURLE_WRITE_ERROR;
    const bool readError = t.finished && t.result != CURLE_OK && !stoppedByFullBuffer;
    if (readError) {
        LARKWAY_DEBUG() << "HTTP read failed:" << curl_easy_strerror(t.result);
        // Part of a body is not the body: a failed read leaves it empty.
        if (body && t.bodyLength > 0) std::memset(body, 0, static_cast<size_t>(t.bodyLength));
        t.bodyLength = 0;
        if (bodyLength) *bodyLength = 0;
    }

    // The header text as UTF-16 with a terminator; it must fit whole.
    const QString text = QString::fromLatin1(t.rawHeaders);
    const bool headersFit = headers && !t.headersTooLong && text.size() + 1 <= headerBytes / 2;
    if (headersFit)
        std::memcpy(headers, text.utf16(), static_cast<size_t>(text.size()) * sizeof(char16_t));

    return headersFit && t.bodyLength > 0 && !readError ? 1 : 0;
}

void HttpClient::Close() {
    transfer_.reset();
    fields_.clear();
}
