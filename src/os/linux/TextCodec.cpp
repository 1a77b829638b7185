#include "os/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace os {
namespace {

std::mutex g_codePageMutex;
QByteArray g_codePage = "GBK";

// Runs iconv over the whole input. A sequence the converter rejects is replaced and
// skipped one input unit at a time, so one bad byte never loses the rest of the text.
// glibc's //IGNORE is not used: it reports -1 even after converting everything.
// How many input bytes make the unit that could not be converted.
using UnitLength = size_t (*)(const char* in, size_t left);

size_t ByteUnit(const char*, size_t) { return 1; }

// A UTF-16LE code unit, or a whole surrogate pair.
size_t Utf16Unit(const char* in, size_t left) {
    if (left >= 4) {
        const unsigned first = static_cast<unsigned char>(in[1]);
        const unsigned second = static_cast<unsigned char>(in[3]);
        if ((first & 0xFC) == 0xD8 && (second & 0xFC) == 0xDC) return 4;
    }
    return 2;
}

// Opening a converter costs more than converting a short field, so each thread keeps the
// converters it has opened.
class ConverterCache {
public:
    ~ConverterCache() {
        for (auto& entry : entries_) iconv_close(entry.cd);
    }
    iconv_t Get(const char* to, const char* from) {
        for (auto& entry : entries_)
            if (entry.to == to && entry.from == from) {
                iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return entry.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        entries_.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

QByteArray Convert(const char* to, const char* from, QByteArrayView input, UnitLength unitLength,
                   QByteArrayView replacement) {
    QByteArray out;
    thread_local ConverterCache converters;
    iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    out.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (true) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        // EILSEQ (invalid) or EINVAL (incomplete at the end): replace one unit and go on.
        out.append(replacement.data(), replacement.size());
        const size_t skip = std::min(inLeft, unitLength(in, inLeft));
        in += skip;
        inLeft -= skip;
        if (inLeft == 0) {
            char* flushPtr = buffer;
            size_t flushLeft = sizeof buffer;
            iconv(cd, nullptr, nullptr, &flushPtr, &flushLeft);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - flushLeft));
            break;
        }
    }
    return out;
}

QString Decode(const char* from, QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    static const char16_t kReplacement = u'\uFFFD';
    const QByteArray utf16 =
        Convert("UTF-16LE", from, bytes, ByteUnit,
                QByteArrayView(reinterpret_cast<const char*>(&kReplacement), 2));
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray Encode(const char* to, QStringView text) {
    if (text.isEmpty()) return {};
    const QByteArrayView utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return Convert(to, "UTF-16LE", utf16, Utf16Unit, "?");
}

}  // namespace

void SetAnsiCodePage(const QByteArray& iconvName) {
    std::lock_guard lock(g_codePageMutex);
    g_codePage = iconvName.isEmpty() ? QByteArray("GBK") : iconvName;
}

QByteArray AnsiCodePage() {
    std::lock_guard lock(g_codePageMutex);
    return g_codePage;
}

QString AnsiToUnicode(QByteArrayView bytes) { return Decode(AnsiCodePage().constData(), bytes); }
QByteArray UnicodeToAnsi(QStringView text) { return Encode(AnsiCodePage().constData(), text); }

QByteArray UnicodeToAnsiCut(QStringView text, qsizetype maxBytes) {
    const QByteArray codePage = AnsiCodePage();
    QByteArray whole = Encode(codePage.constData(), text);
    if (whole.size() <= maxBytes) return whole;
    if (maxBytes <= 0) return {};
    // A longer prefix never takes fewer bytes, so the longest one that fits is found by
    // halving. (A pair the code page cannot hold becomes one '?': units may outnumber bytes.)
    const auto prefix = [&](qsizetype units) {
        // A prefix never ends between the two halves of a surrogate pair.
        if (units > 0 && units < text.size() && text[units - 1].isHighSurrogate() &&
            text[units].isLowSurrogate())
            --units;
        return units;
    };
    qsizetype fits = 0;
    QByteArray best;
    qsizetype low = 1;
    qsizetype high = text.size() - 1;  // the whole text does not fit
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        const qsizetype units = prefix(middle);
        QByteArray bytes = Encode(codePage.constData(), text.left(units));
        if (bytes.size() > maxBytes) {
            high = middle - 1;
            continue;
        }
        if (units > fits) {
            fits = units;
            best = std::move(bytes);
        }
        low = middle + 1;
    }
    return best;
}
QString Utf8ToUnicode(QByteArrayView bytes) { return Decode("UTF-8", bytes); }
QByteArray UnicodeToUtf8(QStringView text) { return Encode("UTF-8", text); }

}  // namespace os
