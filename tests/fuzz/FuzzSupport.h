#pragma once
// What the fuzz targets share: a check that stops the run on a wrong result (not only on a
// crash), the splitting of one input into several parts, and a private working directory.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

// Prints where and what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const char* file, int line, const char* condition,
                           const QString& detail);

#define FUZZ_CHECK(condition, detail)                                           \
    do {                                                                        \
        if (!(condition)) FuzzFail(__FILE__, __LINE__, #condition, (detail));   \
    } while (0)

// The byte that separates the parts of an input. 0xFF never occurs in UTF-8 or GBK text,
// so the parts themselves stay readable in the seed files.
inline constexpr char kPartSeparator = '\xFF';

// The input cut at kPartSeparator into exactly `count` parts; missing parts are empty and
// the last part keeps the rest, separators included.
std::vector<QByteArray> SplitInput(const uint8_t* data, size_t size, int count);

// A directory of this process's own, made the current directory on the first call and
// removed when the process exits normally or stops on a wrong result. Ends with '/'.
QString FuzzWorkDir();

void WriteWholeFile(const QString& path, QByteArrayView bytes);
QByteArray ReadWholeFile(const QString& path);

// Printable forms for failure messages (C escapes, cut after 300 characters).
QString Shown(QByteArrayView bytes);
QString Shown(QStringView text);

// Whether part is whole, or whole cut between two characters (never inside a surrogate pair).
bool IsCharacterPrefix(QStringView part, QStringView whole);
// Whether the bytes are well-formed UTF-8 (a leading byte-order mark counts as a character).
bool IsValidUtf8(QByteArrayView bytes);
// The characters of well-formed UTF-8, a leading byte-order mark kept.
QString DecodeUtf8(QByteArrayView bytes);
// Whether the text holds half of a surrogate pair.
bool HasLoneSurrogate(QStringView text);
