/*
 * Wraps one Request and ReadReply pair and closes the client on both paths; the header text is
 * read but dropped.
 */
#include "service/HttpFetch.h"

#include <vector>

FetchedReply FetchReply(HttpClient& client, const QString& url, int verbCode, int headerBytes,
                        int bodyCapacity) {
    FetchedReply reply;
    if (!client.Request(url, verbCode)) {
        client.Close();
        return reply;
    }
    std::vector<char16_t> headers(static_cast<size_t>(headerBytes / 2));
    QByteArray body(bodyCapacity, '\0');
    int length = 0;
    const int read = client.ReadReply(headers.data(), headerBytes, body.data(), bodyCapacity, &length);
    client.Close();
    // A failed read reports length 0, which leaves the body empty.
    body.truncate(qBound(0, length, bodyCapacity));
    reply.result = read ? FetchResult::Read : FetchResult::NotRead;
    reply.body = std::move(body);
    return reply;
}
