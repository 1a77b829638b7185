// How the HTTP client splits a URL, and the service's URLs built from the [Service] settings.
// Input: one mode byte, then
//   even: a URL (UTF-8);
//   odd:  WebHost, DirectHost, DirectPort and LocationSite values separated by 0xFF.

#include <QFile>

#include "FuzzSupport.h"
#include "core/ProgramPaths.h"
#include "os/LeadingInt.h"
#include "os/ProfileFile.h"
#include "service/HttpUrl.h"
#include "service/ServiceEndpoints.h"

namespace {

// Formats the four parts for failure messages, the port as a plain number.
QString Described(const HttpUrl& url) {
    return QStringLiteral("{%1, %2, %3, %4}")
        .arg(Shown(url.scheme), Shown(url.host)).arg(url.port).arg(Shown(url.object));
}

void CheckSplit(const QString& text) {
    const HttpUrl url = SplitUrl(text);
    const QString shown = Shown(text) + QStringLiteral(" split as ") + Described(url);
    FUZZ_CHECK(!url.host.contains(u'/') && !url.host.contains(u':'), shown);
    FUZZ_CHECK(url.object.isEmpty() || url.object.startsWith(u'/'), shown);
    // Each part is cut from the text itself: the object is its tail and the host appears in it, so
    // the split adds nothing that was not there.
    FUZZ_CHECK(text.endsWith(url.object) && text.contains(url.host), shown);
    // The port may reach 65536, one past the largest TCP port; the FitsRequestLimits check below
    // must then return false.
    FUZZ_CHECK(url.scheme.size() <= kMaxUrlSchemeChars && url.port >= 0 && url.port <= 65536, shown);
    const qsizetype colon = text.indexOf(u':');
    // A scheme counts as given only when the first ':' is followed by '/'; otherwise, as in
    // "host:80/x", the split must fall back to http.
    const bool hasScheme = colon >= 0 && colon + 1 < text.size() && text[colon + 1] == u'/';
    FUZZ_CHECK(hasScheme || url.scheme == u"http", shown);
    FUZZ_CHECK(FitsRequestLimits(url) == (url.host.size() <= kMaxUrlHostChars &&
                                          url.object.size() <= kMaxUrlObjectChars && url.port <= 65535),
               shown);
    // The canonical form splits back into the same parts.
    if (hasScheme && text.mid(colon, 3) == u"://") {
        const QString rebuilt = url.scheme + QStringLiteral("://") + url.host + u':' +
                                QString::number(url.port) + url.object;
        const HttpUrl again = SplitUrl(rebuilt);
        if (url.scheme == text.left(colon) && url.port <= 65535)
            FUZZ_CHECK(again.scheme == url.scheme && again.host == url.host &&
                           again.port == url.port && again.object == url.object,
                       shown + QStringLiteral(", then ") + Described(again));
    }
}

// A host name or address that a URL can carry as it is.
bool PlainHost(const QString& host) {
    // Only ASCII letters, digits, '.' and '-' are accepted: "a-1.test" passes, while "a_b" or
    // "[::1]" fails.
    if (host.isEmpty()) return false;
    for (QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-') return false;
    return true;
}

void CheckEndpoints(const std::vector<QByteArray>& parts) {
    const QString directory = FuzzWorkDir();
    const QString ini = directory + QStringLiteral("setting.ini");
    SetProgramDirectory(directory);
    QFile::remove(ini);
    const QStringView keys[] = {u"WebHost", u"DirectHost", u"DirectPort", u"LocationSite"};
    QString values[4];
    for (int i = 0; i < 4; ++i) {
        // Values are trimmed before writing because they are compared with the hosts the URLs
        // carry. An empty value, a line break or a leading quote ends the case, possibly after
        // earlier keys were already written.
        values[i] = QString::fromUtf8(parts[i]).trimmed();
        if (values[i].isEmpty() || values[i].contains(u'\n') || values[i].contains(u'\r') ||
            values[i].startsWith(u'"') || values[i].startsWith(u'\''))
            return;
        os::ProfileFile::WriteString(ini, u"Service", keys[i], values[i]);
    }
    // Both settings of the direct-host switch: every built URL must split cleanly under each.
    for (int useDirect : {0, 1}) {
        SetUseDirectHostForTesting(useDirect);
        for (const QString& text : {NodeListUrl(), AccountCheckUrl(), NodeListStampUrl(), UpdaterUrl(),
                                    LocationPageUrl()})
            CheckSplit(text);
        const HttpUrl web = SplitUrl(NodeListStampUrl());
        // The stamp URL carries WebHost on port 80 in both modes.
        if (PlainHost(values[0]))
            FUZZ_CHECK(web.host == values[0] && web.port == 80 &&
                           web.object == u"/iplistwy/IsUpdateIp.html",
                       QStringLiteral("WebHost %1 gave %2").arg(Shown(values[0]), Described(web)));
        const HttpUrl list = SplitUrl(NodeListUrl());
        // The node list follows DirectHost and DirectPort only in direct mode, and its port is
        // compared only when the parse gives a value in 0..65535.
        if (useDirect && PlainHost(values[1])) {
            const int port = os::ParseLeadingInt(QStringView(values[2]));
            if (port >= 0 && port <= 65535)
                FUZZ_CHECK(list.host == values[1] && list.port == port,
                           QStringLiteral("DirectHost %1 port %2 gave %3")
                               .arg(Shown(values[1]), Shown(values[2]), Described(list)));
        }
    }
    // Reached whenever the override was set, since the early return above comes before it.
    ClearUseDirectHost();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Empty input has no mode byte to choose between the two checks.
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        CheckSplit(QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
        return 0;
    }
    CheckEndpoints(SplitInput(data + 1, size - 1, 4));
    return 0;
}
