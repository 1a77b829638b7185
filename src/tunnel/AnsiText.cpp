#include "tunnel/AnsiText.h"

#include "os/TextCodec.h"

QByteArray AnsiCut(QStringView text, qsizetype maxBytes) {
    QByteArray bytes = os::UnicodeToAnsi(text);
    if (bytes.size() <= maxBytes) return bytes;
    // Each character takes at least one byte: start from the longest prefix that may fit.
    text = text.left(maxBytes);
    for (bytes = os::UnicodeToAnsi(text); bytes.size() > maxBytes;
         bytes = os::UnicodeToAnsi(text)) {
        text.chop(1);
        if (text.isEmpty()) return {};
        if (text.back().isLowSurrogate()) text.chop(1);
    }
    return bytes;
}
