#pragma once
// How the HTTP client splits a URL: its own rules, not a general URL parser.
//   "scheme://host[:port]/object"   scheme before the first ':' when '/' follows it
//   "host[:port]/object"            anything else: scheme "http"
// The port defaults to 443 for the scheme "https" exactly, else 80; the object path is
// everything from the first '/' after the host (query included), empty when there is none.

#include <QString>

struct HttpUrl {
    QString scheme;
    QString host;
    int port = 0;
    QString object;
};

inline constexpr int kMaxUrlSchemeChars = 15;
inline constexpr int kMaxUrlHostChars = 127;
inline constexpr int kMaxUrlObjectChars = 1023;

HttpUrl SplitUrl(QStringView url);

// Whether the request may go out: host and object path within their limits.
bool FitsRequestLimits(const HttpUrl& url);
