/*
 * Shared support for the fuzz targets: failure reporting, input splitting, a private working
 * directory, whole-file reads and writes, printable escapes, and UTF-8 and UTF-16 checks.
 * FuzzWorkDir creates the working directory the first time it is called and keeps it in one
 * global. FuzzFail and the exit hook both remove that directory, so a failing input leaves no
 * files behind. Bytes and UTF-16 text are both shown through one template and differ only in their
 * escape.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Null until FuzzWorkDir first runs, and stays null in targets that never ask for a directory.
std::unique_ptr<QTemporaryDir> g_workDir;
}  // namespace

void FuzzFail(const char* file, int line, const char* condition, const QString& detail) {
    // The input reproduces the failure; the working directory goes with the process.
    if (g_workDir) g_workDir->remove();
    std::fprintf(stderr, "\n*** wrong result at %s:%d\n    check: %s\n    %s\n", file, line,
                 condition, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

std::vector<QByteArray> SplitInput(const uint8_t* data, size_t size, int count) {
    std::vector<QByteArray> parts;
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        // Once start is past the end, the input has run out and every remaining part is empty.
        // Example with count 3 and "a\xFF": part 0 is "a" and start becomes 2, which equals the
        // size. Part 1 finds no separator and takes the empty rest, and start becomes 3. Part 2 is
        // therefore empty.
        if (start > input.size()) {
            parts.emplace_back();
            continue;
        }
        // Only the last part skips the search, so it keeps any later separators as data.
        const qsizetype end = i + 1 < count ? input.indexOf(kPartSeparator, start) : -1;
        if (end < 0) {
            parts.push_back(input.sliced(start).toByteArray());
            start = input.size() + 1;
        } else {
            parts.push_back(input.sliced(start, end - start).toByteArray());
            start = end + 1;
        }
    }
    return parts;
}

QString FuzzWorkDir() {
    std::unique_ptr<QTemporaryDir>& dir = g_workDir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/larkway-fuzz-XXXXXX"));
        if (!dir->isValid()) {
            std::fprintf(stderr, "cannot create a working directory under %s\n",
                         qPrintable(QDir::tempPath()));
            std::exit(2);
        }
        // The directory is made current so that relative paths opened by the code under test land
        // inside it.
        QDir::setCurrent(dir->path());
        // Removed at a normal exit and after a wrong result; a crash leaves it behind.
        std::atexit([] { g_workDir.reset(); });
    }
    return dir->path() + u'/';
}

void WriteWholeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    // Truncate ensures a shorter input leaves no tail of an earlier, longer one. A short write
    // counts as a failure and ends the process with status 2.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

namespace {

// Long texts keep their first and last 60 units, where cuts and separators show.
template <typename Text, typename Escape>
QString ShownWith(Text text, Escape escape) {
    constexpr qsizetype kEnds = 60;
    QString out(QChar(u'"'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example: with 200 units, units 0 to 59 are shown, then "...(200 in all)...", then i
        // jumps to 140 and units 140 to 199 follow. A text of exactly 120 units is shown whole.
        if (text.size() > 2 * kEnds && i == kEnds) {
            out += QStringLiteral("...(%1 in all)...").arg(text.size());
            i = text.size() - kEnds;
        }
        out += escape(text[i]);
    }
    return out + u'"';
}

}  // namespace

QString Shown(QByteArrayView bytes) {
    return ShownWith(bytes, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, so the quoted form stays unambiguous;
        // for example, byte 0xFF is shown as \xff.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') return QString(QChar(byte));
        return QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0'));
    });
}

QString Shown(QStringView text) {
    return ShownWith(text, [](QChar c) {
        const char16_t unit = c.unicode();
        if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') return QString(c);
        return QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QChar(u'0'));
    });
}

bool IsCharacterPrefix(QStringView part, QStringView whole) {
    if (!whole.startsWith(part)) return false;
    if (part.size() == whole.size() || part.isEmpty()) return true;
    // Example: whole is one astral character (two units) and part is its high surrogate alone. The
    // prefix test passes, but the cut would split the pair, so the result is false.
    return !(part.back().isHighSurrogate() && whole[part.size()].isLowSurrogate());
}

bool HasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            // A high surrogate at the end, or one followed by anything but a low surrogate, is
            // lone. A matched pair is stepped over as one unit, so its low half is never seen as
            // lone.
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return true;
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

QString DecodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

bool IsValidUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}
