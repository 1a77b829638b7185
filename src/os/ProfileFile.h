#pragma once
// INI files with the semantics the program's settings and skin layout rely on:
// - section and key names compare case-insensitively; names and values are trimmed;
// - the first of duplicate sections and of duplicate keys wins;
// - a single-key read strips one pair of surrounding double or single quotes;
//   a ';' after a value is part of the value (only a line starting with ';' is a comment);
// - a read into a buffer of n characters yields at most n-1 of them;
// - integers read like atoi; a missing or empty value gives the default;
// - a write creates the file, section or key as needed and keeps every other line as it was;
// - a file is in the ANSI code page unless it starts with a UTF-8 or UTF-16 byte-order mark,
//   and a write keeps its encoding. Writes replace the file atomically.
// Nothing is cached: every call reads the file anew.

#include <QString>
#include <QStringList>

namespace os {

class ProfileFile {
public:
    // The value of section/key, or defaultValue, cut to bufferChars - 1 characters.
    static QString ReadString(const QString& path, QStringView section, QStringView key,
                              QStringView defaultValue, int bufferChars);
    static int ReadInt(const QString& path, QStringView section, QStringView key,
                       int defaultValue);
    // Names of the keys of a section, first occurrences in file order.
    static QStringList KeysOf(const QString& path, QStringView section);
    // False when the file could not be written, or when a name or the value holds a line
    // break (which would write lines of its own); the file is then left as it was.
    static bool WriteString(const QString& path, QStringView section, QStringView key,
                            QStringView value);
};

}  // namespace os
