#pragma once
// The one way the program talks HTTP: create a client, optionally add form fields, send one
// GET or POST, read the reply into buffers of the caller's, close. Every failure is a 0
// result; the client shows no message, the caller chooses its own words.
//
// Requests are HTTP/1.0 with "Accept: */*", "Pragma: no-cache" and "Connection: Keep-Alive";
// redirects are followed and the system's proxy variables apply. A server that does not
// answer is given up after the ConnectTimeout / ReceiveTimeout settings, and every request
// ends within the RequestTimeLimit setting however slowly its bytes come.

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "service/HttpUrl.h"

class HttpClient {
public:
    static constexpr int kGet = 1;
    static constexpr int kPost = 2;  // every other verb code sends a GET

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Appends a form field (name cut to 255, value to 45239 characters). POST only.
    void AddParam(const QString& name, const QString& value);

    // 1 when the request was sent and the reply's headers came back, else 0.
    int Request(const QString& url, int verbCode);

    // Reads the reply of the last request. Both buffers are zero-filled first. The raw reply
    // headers (status line and header lines, each ending with CR LF) are stored as UTF-16:
    // headerBytes bytes hold headerBytes / 2 - 1 characters and a terminator. At most
    // bodyCapacity - 1 body bytes are stored (a longer body is cut), *bodyLength receives
    // their count. 1 when the headers fitted and at least one body byte came, else 0. A read
    // error or time-out also gives 0 and leaves the body empty (*bodyLength 0); headers that
    // do not fit leave the body as read. The status code is not examined.
    int ReadReply(void* headers, int headerBytes, char* body, int bodyCapacity, int* bodyLength);

    // Frees the request and the connection and empties the field list.
    void Close();

private:
    struct Transfer;
    struct FormField {
        QString name;
        QString value;
    };

    std::vector<FormField> fields_;
    std::unique_ptr<Transfer> transfer_;
};

// The form body as sent: name=value pairs joined by '&', names and values as UTF-8 with
// letters, digits and "*-._" kept, space as '+', every other byte as %XX; at most 49151 bytes.
QByteArray EncodeFormBody(const std::vector<std::pair<QString, QString>>& fields);
