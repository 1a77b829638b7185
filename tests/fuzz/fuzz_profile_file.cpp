// The profile file (setting.ini): reads cut to their buffer, and a write that changes its own
// key and nothing else. Input: one byte choosing the read buffer's size, then four parts
// separated by 0xFF: the file's bytes, section, key and value (UTF-8).

#include <QStringList>
#include <map>
#include <utility>

#include "FuzzSupport.h"
#include "os/ProfileFile.h"
#include "os/TextCodec.h"

namespace {

constexpr int kWholeValue = 1 << 16;
const QString kMissing = QStringLiteral("\x01missing");

enum class Encoding { Ansi, Utf8, Utf16 };

Encoding EncodingOf(const QByteArray& file) {
    if (file.startsWith("\xEF\xBB\xBF")) return Encoding::Utf8;
    if (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF")) return Encoding::Utf16;
    return Encoding::Ansi;
}

QStringList DecodedLines(const QByteArray& file) {
    switch (EncodingOf(file)) {
        case Encoding::Utf8: return os::Utf8ToUnicode(file.mid(3)).split(u'\n');
        case Encoding::Ansi: return os::AnsiToUnicode(file).split(u'\n');
        case Encoding::Utf16: {
            const bool big = file.startsWith("\xFE\xFF");
            QString text;
            for (qsizetype i = 2; i + 1 < file.size(); i += 2) {
                const auto a = static_cast<unsigned char>(file[i]);
                const auto b = static_cast<unsigned char>(file[i + 1]);
                text += QChar(char16_t(big ? (a << 8) | b : (b << 8) | a));
            }
            return text.split(u'\n');
        }
    }
    return {};
}

// Section names as the file's header lines give them: "[name]" or "[name" to the line's end.
QStringList SectionNames(const QByteArray& file) {
    QStringList names;
    for (const QString& line : DecodedLines(file)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(u'[')) continue;
        qsizetype close = trimmed.indexOf(u']');
        if (close < 0) close = trimmed.size();
        names << trimmed.mid(1, close - 1).trimmed();
    }
    return names;
}

bool SameName(QStringView a, QStringView b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Whether the file's encoding holds the text as it is.
bool Encodable(QStringView text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Ansi: return os::AnsiToUnicode(os::UnicodeToAnsi(text)) == text;
        case Encoding::Utf8: return !HasLoneSurrogate(text);
        case Encoding::Utf16: return true;
    }
    return false;
}

// A name the file can hold as a name: a key without '=', a section without ']', neither
// starting like a comment or a section header.
bool StorableName(QStringView name, QChar forbidden, Encoding encoding) {
    const QStringView trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(u'[') && !trimmed.startsWith(u';') &&
           !trimmed.contains(forbidden) && !trimmed.contains(u'\n') && !trimmed.contains(u'\r') &&
           Encodable(trimmed, encoding);
}

QString ExpectedRead(QStringView written) {
    QString value = written.trimmed().toString();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

using Snapshot = std::map<std::pair<QString, QString>, QString>;

Snapshot EveryValue(const QString& path, const QByteArray& file) {
    Snapshot values;
    for (const QString& section : SectionNames(file))
        for (const QString& key : os::ProfileFile::KeysOf(path, section))
            values[{section, key}] =
                os::ProfileFile::ReadString(path, section, key, kMissing, kWholeValue);
    return values;
}

// Lines (split at '\n' bytes) of an 8-bit file: at most one old line is replaced, and at most
// a blank line, a section header and the key line (and a line end) are added.
void CheckOtherLinesKept(const QByteArray& before, const QByteArray& after) {
    const QList<QByteArray> oldLines = before.split('\n');
    const QList<QByteArray> newLines = after.split('\n');
    qsizetype prefix = 0;
    while (prefix < oldLines.size() && prefix < newLines.size() &&
           oldLines[prefix] == newLines[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldLines.size() - prefix && suffix < newLines.size() - prefix &&
           oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix])
        ++suffix;
    const qsizetype oldChanged = oldLines.size() - prefix - suffix;
    const qsizetype newChanged = newLines.size() - prefix - suffix;
    FUZZ_CHECK(oldChanged <= 1 && newChanged <= 4,
               QStringLiteral("the write changed %1 old lines into %2 new ones: %3 became %4")
                   .arg(oldChanged).arg(newChanged).arg(Shown(before), Shown(after)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int bufferChars = data[0] % 130;
    const std::vector<QByteArray> parts = SplitInput(data + 1, size - 1, 4);
    const QString path = FuzzWorkDir() + QStringLiteral("setting.ini");
    const QByteArray& before = parts[0];
    const QString section = QString::fromUtf8(parts[1]);
    const QString key = QString::fromUtf8(parts[2]);
    const QString value = QString::fromUtf8(parts[3]);
    WriteWholeFile(path, before);

    // A read is the whole value cut to the buffer, between two characters.
    const QString whole = os::ProfileFile::ReadString(path, section, key, u"", kWholeValue);
    const QString cut = os::ProfileFile::ReadString(path, section, key, u"", bufferChars);
    FUZZ_CHECK(cut.size() <= std::max(0, bufferChars - 1),
               QStringLiteral("%1 characters read into a buffer of %2").arg(cut.size()).arg(bufferChars));
    if (bufferChars > 0)
        FUZZ_CHECK(IsCharacterPrefix(cut, whole),
                   QStringLiteral("the value %1 read into a buffer of %2 characters gave %3")
                       .arg(Shown(whole)).arg(bufferChars).arg(Shown(cut)));

    const Encoding encoding = EncodingOf(before);
    const Snapshot others = EveryValue(path, before);
    const bool written = os::ProfileFile::WriteString(path, section, key, value);
    const QByteArray after = ReadWholeFile(path);
    const bool lineBreak = section.contains(u'\n') || section.contains(u'\r') ||
                           key.contains(u'\n') || key.contains(u'\r') ||
                           value.contains(u'\n') || value.contains(u'\r');
    if (lineBreak) {
        FUZZ_CHECK(!written && after == before, QStringLiteral("a line break was written"));
        return 0;
    }
    FUZZ_CHECK(written, QStringLiteral("the write failed"));
    if (!StorableName(section, u']', encoding) || !StorableName(key, u'=', encoding) ||
        !Encodable(value.trimmed(), encoding))
        return 0;

    const QString readBack = os::ProfileFile::ReadString(path, section, key, kMissing, kWholeValue);
    FUZZ_CHECK(readBack == ExpectedRead(value),
               QStringLiteral("[%1] %2 = %3 read back as %4")
                   .arg(Shown(section), Shown(key), Shown(value), Shown(readBack)));
    for (const auto& [name, old] : others) {
        if (SameName(name.first, section) && SameName(name.second, key)) continue;
        const QString now = os::ProfileFile::ReadString(path, name.first, name.second, kMissing, kWholeValue);
        FUZZ_CHECK(now == old, QStringLiteral("writing [%1] %2 changed [%3] %4 from %5 to %6")
                                   .arg(Shown(section), Shown(key), Shown(name.first), Shown(name.second),
                                        Shown(old), Shown(now)));
    }
    if (encoding != Encoding::Utf16) CheckOtherLinesKept(before, after);
    return 0;
}
