#pragma once
// Conversions between the program's UTF-16 text and the "ANSI code page" that the
// service, seti.dat and the data files speak (GBK unless configured otherwise).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace os {

// The iconv name of the ANSI code page; "GBK" until set. Set once at start-up.
void SetAnsiCodePage(const QByteArray& iconvName);
QByteArray AnsiCodePage();

// Bytes that cannot be decoded become U+FFFD; characters that cannot be encoded become '?'.
QString AnsiToUnicode(QByteArrayView bytes);
QByteArray UnicodeToAnsi(QStringView text);
// The text in the ANSI code page, cut at a character boundary so that it takes at most
// maxBytes bytes: neither a double-byte character nor a surrogate pair is ever split.
QByteArray UnicodeToAnsiCut(QStringView text, qsizetype maxBytes);

// The start of text that takes at most maxUnits UTF-16 units, one unit shorter where the cut
// would fall between the two halves of a surrogate pair: no character is ever split.
inline QStringView CutAtCharacter(QStringView text, qsizetype maxUnits) {
    if (maxUnits <= 0) return text.first(0);
    if (maxUnits >= text.size()) return text;
    if (text[maxUnits - 1].isHighSurrogate() && text[maxUnits].isLowSurrogate()) --maxUnits;
    return text.first(maxUnits);
}

// UTF-8 through the same converter, for callers that hold 8-bit UTF-8 bytes.
QString Utf8ToUnicode(QByteArrayView bytes);
QByteArray UnicodeToUtf8(QStringView text);

}  // namespace os
