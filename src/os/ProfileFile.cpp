/*
 * Reads and edits INI-style profile files made of [section] headers and key=value lines, where
 * names match case-insensitively, surrounding spaces are ignored and lines starting with ';' are
 * comments. Each call loads the whole file into a Document of lines that keep their original
 * bytes, so a write re-encodes only the line it adds or replaces and copies the other lines back
 * unchanged. The encoding comes from a leading byte-order mark (UTF-8, or UTF-16 in either byte
 * order), and is ANSI otherwise. Writes run under one process-wide mutex and go to disk through
 * ReplaceFile; reads take no lock.
 */
#include "os/ProfileFile.h"

#include <QFile>
#include <mutex>
#include <optional>
#include <vector>

#include "os/LeadingInt.h"
#include "os/ReplaceFile.h"
#include "os/TextCodec.h"

namespace os {
namespace {

// Ansi is any file without a byte-order mark; the mark found at load is written back on save.
enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// One line of the file: its original bytes (kept untouched unless the line is rewritten)
// and its decoded text without the line break.
struct Line {
    // raw keeps the trailing '\r' of a CRLF line, so Serialize only adds '\n' between lines, while
    // text has the '\r' removed.
    QByteArray raw;
    QString text;
};

struct Document {
    Encoding encoding = Encoding::Ansi;
    // True when a CRLF appears anywhere in the file; it only decides whether the lines this code
    // writes end with '\r'.
    bool crlf = false;
    // Whether the last line is followed by a break; it stays true for an empty body, which yields
    // no lines.
    bool endsWithNewline = true;
    std::vector<Line> lines;
};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LEBom("\xFF\xFE");
const QByteArray kUtf16BEBom("\xFE\xFF");

// Reads one code unit per two bytes in the given byte order, and an odd trailing byte is dropped
// (5 bytes give 2 characters). Big-endian 00 41 and little-endian 41 00 both give 'A'.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        text[i] = QChar(char16_t((hi << 8) | lo));
    }
    return text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i + (bigEndian ? 0 : 1)] = char(u >> 8);
        bytes[2 * i + (bigEndian ? 1 : 0)] = char(u & 0xFF);
    }
    return bytes;
}

QString DecodeLine(const Document& doc, QByteArrayView raw) {
    switch (doc.encoding) {
        case Encoding::Utf8: return Utf8ToUnicode(raw);
        case Encoding::Ansi: return AnsiToUnicode(raw);
        default: return DecodeUtf16(raw, doc.encoding == Encoding::Utf16BE);
    }
}

QByteArray EncodeLine(const Document& doc, QStringView text) {
    switch (doc.encoding) {
        case Encoding::Utf8: return UnicodeToUtf8(text);
        case Encoding::Ansi: return UnicodeToAnsi(text);
        default: return EncodeUtf16(text, doc.encoding == Encoding::Utf16BE);
    }
}

QByteArray Bom(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8: return kUtf8Bom;
        case Encoding::Utf16LE: return kUtf16LEBom;
        case Encoding::Utf16BE: return kUtf16BEBom;
        default: return {};
    }
}

// On the byte path, "a\r\nb" gives a line with raw "a\r" and text "a", then a line with raw "b"
// and text "b", with crlf true and endsWithNewline false. "a\n" gives one line with
// endsWithNewline true.
Document Parse(const QByteArray& content) {
    Document doc;
    QByteArrayView body(content);
    if (content.startsWith(kUtf8Bom)) {
        doc.encoding = Encoding::Utf8;
        body = body.sliced(3);
    } else if (content.startsWith(kUtf16LEBom)) {
        doc.encoding = Encoding::Utf16LE;
        body = body.sliced(2);
    } else if (content.startsWith(kUtf16BEBom)) {
        doc.encoding = Encoding::Utf16BE;
        body = body.sliced(2);
    }
    if (doc.encoding == Encoding::Utf16LE || doc.encoding == Encoding::Utf16BE) {
        // Split on the decoded text; UTF-16 re-encodes without loss.
        const QString all = DecodeUtf16(body, doc.encoding == Encoding::Utf16BE);
        doc.crlf = all.contains(u"\r\n");
        QStringList parts = all.split(u'\n');
        // "a\nb\n" splits into a, b and an empty tail, so the break is recorded and the tail
        // dropped. An empty text splits into one empty part, which is dropped too, leaving no
        // lines.
        doc.endsWithNewline = parts.size() > 1 && parts.last().isEmpty();
        if (doc.endsWithNewline || all.isEmpty()) parts.removeLast();
        for (const QString& part : parts) {
            QString text = part;
            if (text.endsWith(u'\r')) text.chop(1);
            // raw is the part re-encoded with its '\r', matching what the byte path keeps as raw.
            doc.lines.push_back({EncodeUtf16(part, doc.encoding == Encoding::Utf16BE), text});
        }
        return doc;
    }
    doc.crlf = body.indexOf(QByteArrayView("\r\n")) >= 0;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = body.size();
        QByteArrayView raw = body.sliced(start, end - start);
        QByteArrayView visible = raw.endsWith('\r') ? raw.chopped(1) : raw;
        doc.lines.push_back({raw.toByteArray(), DecodeLine(doc, visible)});
        doc.endsWithNewline = !last;
        start = end + 1;
    }
    return doc;
}

QByteArray Serialize(const Document& doc) {
    QByteArray out = Bom(doc.encoding);
    const QByteArray newline = EncodeLine(doc, u"\n");
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        out += doc.lines[i].raw;
        // A break goes between lines, and after the last line only when the parsed file had one
        // there.
        if (i + 1 < doc.lines.size() || doc.endsWithNewline) out += newline;
    }
    return out;
}

// "[ Net ]" names Net, and a header without ']' takes the rest of the line, so "[Net" also names
// Net. A line that does not start with '[' after trimming is no header.
std::optional<QString> SectionName(const QString& lineText) {
    const QString trimmed = lineText.trimmed();
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    qsizetype close = trimmed.indexOf(u']');
    if (close < 0) close = trimmed.size();
    return trimmed.mid(1, close - 1).trimmed();
}

struct KeyValue {
    QString key;
    QString value;
};

// Blank lines, ';' comments and lines without '=' are not keys. The split is at the first '=', so
// "a = b=c" gives key a and value b=c.
std::optional<KeyValue> KeyLine(const QString& lineText) {
    const QString trimmed = lineText.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';')) return std::nullopt;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return KeyValue{trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed()};
}

bool SameName(QStringView a, QStringView b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the first section with this name, after its header line.
struct SectionRange {
    size_t header;
    size_t begin;
    size_t end;
};

// Only the first section with the name is found, so a later header with the same name starts lines
// that reads and writes never reach. The range ends at the next header of any name, or at the end
// of the document.
std::optional<SectionRange> FindSection(const Document& doc, QStringView section) {
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const auto name = SectionName(doc.lines[i].text);
        if (!name || !SameName(*name, section)) continue;
        size_t end = i + 1;
        while (end < doc.lines.size() && !SectionName(doc.lines[end].text)) ++end;
        return SectionRange{i, i + 1, end};
    }
    return std::nullopt;
}

// The first matching key wins; a repeated key below it is ignored by reads and left untouched by
// writes.
std::optional<size_t> FindKey(const Document& doc, const SectionRange& range, QStringView key) {
    for (size_t i = range.begin; i < range.end; ++i) {
        const auto kv = KeyLine(doc.lines[i].text);
        if (kv && SameName(kv->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<Document> Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Parse(file.readAll());
}

std::optional<QString> Lookup(const QString& path, QStringView section, QStringView key) {
    const auto doc = Load(path);
    if (!doc) return std::nullopt;
    const auto range = FindSection(*doc, section);
    if (!range) return std::nullopt;
    const auto index = FindKey(*doc, *range, key);
    if (!index) return std::nullopt;
    return KeyLine(doc->lines[*index].text)->value;
}

// One lock for every WriteString in the process, so two writers cannot each load the file and drop
// the other's change. It does not coordinate with other processes.
std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

QString ProfileFile::ReadString(const QString& path, QStringView section, QStringView key,
                                QStringView defaultValue, int bufferChars) {
    // A non-positive buffer size gives an empty result even when the key exists.
    if (bufferChars <= 0) return {};
    QString value;
    if (const auto found = Lookup(path, section, key)) {
        value = *found;
        // A value wrapped in a matching pair of quotes loses them, so 'x y' reads as x y. A lone
        // quote or a mismatched pair stays as written, and the default is returned without
        // stripping.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
    } else {
        value = defaultValue.toString();
    }
    // The size is reduced by one before cutting: bufferChars 10 hands 9 to CutAtCharacter.
    return os::CutAtCharacter(value, bufferChars - 1).toString();
}

int ProfileFile::ReadInt(const QString& path, QStringView section, QStringView key,
                         int defaultValue) {
    const auto found = Lookup(path, section, key);
    // Only a missing or empty value gives the default. A text without leading digits gives 0:
    // "abc" reads 0 and "12abc" reads 12.
    if (!found || found->isEmpty()) return defaultValue;
    return ParseLeadingInt(QStringView(*found));
}

QStringList ProfileFile::KeysOf(const QString& path, QStringView section) {
    QStringList keys;
    const auto doc = Load(path);
    if (!doc) return keys;
    const auto range = FindSection(*doc, section);
    if (!range) return keys;
    for (size_t i = range->begin; i < range->end; ++i) {
        const auto kv = KeyLine(doc->lines[i].text);
        if (!kv) continue;
        bool seen = false;
        // Keys that repeat with different case are listed once, with the spelling of their first
        // line.
        for (const QString& k : keys) seen = seen || SameName(k, kv->key);
        if (!seen) keys << kv->key;
    }
    return keys;
}

bool ProfileFile::WriteString(const QString& path, QStringView section, QStringView key,
                              QStringView value) {
    // A line break would let the text start lines of its own: other keys, other sections.
    for (QStringView text : {section, key, value})
        if (text.contains(u'\n') || text.contains(u'\r')) return false;
    std::lock_guard lock(WriteMutex());
    Document doc;
    QFile existing(path);
    if (existing.exists()) {
        // An existing file that cannot be read fails the write, instead of being replaced by a new
        // file holding only this key.
        if (!existing.open(QIODevice::ReadOnly)) return false;
        doc = Parse(existing.readAll());
        existing.close();
    }
    // New lines use the document's encoding and, when the file had CRLF, end with '\r' like parsed
    // lines. A missing file gives an ANSI document without CRLF.
    auto makeLine = [&](QStringView text) {
        QByteArray raw = EncodeLine(doc, text);
        if (doc.crlf) raw += EncodeLine(doc, u"\r");
        return Line{raw, text.toString()};
    };
    const QString keyLine = key.trimmed().toString() + u'=' + value.trimmed().toString();

    if (const auto range = FindSection(doc, section)) {
        if (const auto index = FindKey(doc, *range, key)) {
            const QString existingKey = KeyLine(doc.lines[*index].text)->key;
            // The key keeps the spelling already in the file; only the value part is replaced, and
            // it is trimmed.
            doc.lines[*index] = makeLine(existingKey + u'=' + value.trimmed().toString());
        } else {
            // The new key goes after the section's last non-blank line, so blank lines before the
            // next header stay between the sections.
            size_t insertAt = range->end;
            while (insertAt > range->begin && doc.lines[insertAt - 1].text.trimmed().isEmpty())
                --insertAt;
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                             makeLine(keyLine));
            // When the new key became the document's last line, the file is given a final break
            // after it.
            if (insertAt == doc.lines.size() - 1) doc.endsWithNewline = true;
        }
    } else {
        // A blank line separates the new section from earlier text, unless the file is empty or
        // already ends with a blank line.
        if (!doc.lines.empty() && !doc.lines.back().text.trimmed().isEmpty())
            doc.lines.push_back(makeLine(u""));
        doc.lines.push_back(makeLine(u'[' + section.trimmed().toString() + u']'));
        doc.lines.push_back(makeLine(keyLine));
        doc.endsWithNewline = true;
    }

    // The whole document is rebuilt and handed to ReplaceFile, and its result is returned.
    return ReplaceFile(path, Serialize(doc));
}

}  // namespace os
