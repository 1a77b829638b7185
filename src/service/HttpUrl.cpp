/*
 * Splits a URL into scheme, host, port and object path, and checks those parts against the length
 * and port limits.
 */
#include "service/HttpUrl.h"

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kLargestPort = 65535;

// Digits up to the first non-digit; values beyond the port range stay beyond it.
int LeadingPort(QStringView digits) {
    int port = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') break;
        port = port * 10 + (c.unicode() - u'0');
        // Stopping at 65536 keeps the value from overflowing and makes FitsRequestLimits refuse
        // it. No digits give 0, which HttpClient treats as the scheme's default port.
        if (port > kLargestPort) return kLargestPort + 1;
    }
    return port;
}

}  // namespace

HttpUrl SplitUrl(QStringView url) {
    HttpUrl parts;
    qsizetype hostStart = 0;
    const qsizetype colon = url.indexOf(u':');
    // Only a colon followed by '/' marks a scheme, and the host then starts 3 characters later.
    // Otherwise "h:8080/x" gives scheme http, host h, port 8080 and object "/x".
    if (colon >= 0 && colon + 1 < url.size() && url[colon + 1] == u'/') {
        parts.scheme = url.left(colon).left(kMaxUrlSchemeChars).toString();
        hostStart = std::min(colon + 3, url.size());
    } else {
        parts.scheme = QStringLiteral("http");
    }
    qsizetype hostEnd = url.indexOf(u'/', hostStart);
    if (hostEnd < 0) hostEnd = url.size();
    const QStringView hostPart = url.mid(hostStart, hostEnd - hostStart);
    const qsizetype portColon = hostPart.indexOf(u':');
    if (portColon >= 0) {
        parts.host = hostPart.left(portColon).toString();
        parts.port = LeadingPort(hostPart.mid(portColon + 1));
    } else {
        parts.host = hostPart.toString();
        parts.port = parts.scheme == u"https" ? kHttpsPort : kHttpPort;
    }
    parts.object = url.mid(hostEnd).toString();
    return parts;
}

bool FitsRequestLimits(const HttpUrl& url) {
    return url.host.size() <= kMaxUrlHostChars && url.object.size() <= kMaxUrlObjectChars &&
           url.port <= kLargestPort;
}
