#pragma once
// One request and its reply read into buffers of the given sizes, the client closed on every
// path: what each caller of HttpClient does, with the two ways it can fail kept apart.

#include <QByteArray>
#include <QString>

#include "service/HttpClient.h"

enum class FetchResult {
    NotSent,  // the request could not be sent (Request gave 0)
    NotRead,  // the reply could not be read (ReadReply gave 0)
    Read,
};

struct FetchedReply {
    FetchResult result = FetchResult::NotSent;
    QByteArray body;  // the body bytes stored (at most bodyCapacity - 1)
};

// `client` carries the form fields of a POST, if any.
FetchedReply FetchReply(HttpClient& client, const QString& url, int verbCode, int headerBytes,
                        int bodyCapacity);
