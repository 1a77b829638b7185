#pragma once
// Text fields written into the ANSI code page with a byte limit.

#include <QByteArray>
#include <QStringView>

// The text in the ANSI code page, cut at a character boundary so that it takes at most
// maxBytes bytes (a double-byte character is never split in half).
QByteArray AnsiCut(QStringView text, qsizetype maxBytes);
