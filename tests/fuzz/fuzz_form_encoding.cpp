// The POST form body: name=value pairs joined by '&', percent-encoded, at most 49151 bytes.
// Input: names and values (UTF-8) alternating, separated by 0xFF; the first byte repeats the
// fields to reach the size limit.

#include <QList>

#include "FuzzSupport.h"
#include "service/HttpClient.h"

namespace {

constexpr qsizetype kMaxBodyBytes = 49151;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes a form-encoded text stands for; false when an escape is cut or malformed.
bool FormDecode(QByteArrayView text, QByteArray* out) {
    out->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            *out += ' ';
        } else if (text[i] == '%') {
            if (i + 2 >= text.size()) return false;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            *out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            *out += text[i];
        }
    }
    return true;
}

bool Utf8Whole(const QByteArray& bytes) { return IsValidUtf8(bytes); }

// The size of the whole body before any cut: unreserved bytes and ' ' take one byte, others three.
qsizetype UncutSize(const std::vector<std::pair<QString, QString>>& fields) {
    qsizetype size = fields.empty() ? 0 : static_cast<qsizetype>(fields.size()) * 2 - 1;
    for (const auto& [name, value] : fields)
        for (const char c : name.toUtf8() + value.toUtf8())
            size += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            QByteArrayView("*-._ ").contains(c)
                        ? 1
                        : 3;
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int repeat = 1 + data[0] % 64 * (data[0] >= 128 ? 40 : 1);
    const QList<QByteArray> texts = QByteArray(reinterpret_cast<const char*>(data + 1),
                                               static_cast<qsizetype>(size - 1)).split(kPartSeparator);
    std::vector<std::pair<QString, QString>> fields;
    for (int r = 0; r < repeat; ++r)
        for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
            fields.emplace_back(QString::fromUtf8(texts[i]), QString::fromUtf8(texts[i + 1]));
    const QByteArray body = EncodeFormBody(fields);

    FUZZ_CHECK(body.size() <= kMaxBodyBytes, QStringLiteral("%1 bytes").arg(body.size()));
    // A cut ends after a whole character's escapes, so it drops at most one character's
    // escapes (four UTF-8 bytes, twelve body bytes) short of the limit.
    const bool cut = UncutSize(fields) > kMaxBodyBytes;
    FUZZ_CHECK(cut ? body.size() > kMaxBodyBytes - 12 : body.size() == UncutSize(fields),
               QStringLiteral("%1 bytes of %2").arg(body.size()).arg(UncutSize(fields)));
    for (const char c : body)
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       QByteArrayView("*-._+%&=").contains(c),
                   QStringLiteral("byte %1 sent as it is").arg(int(static_cast<unsigned char>(c))));

    // Pair by pair, the body gives back what was encoded; a cut body, a whole-character
    // prefix of it.
    const QList<QByteArray> pairs = body.isEmpty() ? QList<QByteArray>() : body.split('&');
    FUZZ_CHECK(pairs.size() <= static_cast<qsizetype>(fields.size()),
               QStringLiteral("%1 pairs for %2 fields").arg(pairs.size()).arg(fields.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const bool last = i + 1 == pairs.size();
        const qsizetype equals = pairs[i].indexOf('=');
        const QByteArray name = equals < 0 ? pairs[i] : pairs[i].left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pairs[i].mid(equals + 1);
        QByteArray decodedName, decodedValue;
        FUZZ_CHECK(FormDecode(name, &decodedName) && FormDecode(value, &decodedValue),
                   QStringLiteral("pair %1 of %2 holds a cut escape: %3").arg(i).arg(pairs.size()).arg(Shown(pairs[i].right(12))));
        const QByteArray wantName = fields[i].first.toUtf8();
        const QByteArray wantValue = fields[i].second.toUtf8();
        if (!last || !cut) {
            FUZZ_CHECK(equals >= 0 && decodedName == wantName && decodedValue == wantValue,
                       QStringLiteral("pair %1 decodes to %2=%3").arg(i).arg(Shown(decodedName), Shown(decodedValue)));
            continue;
        }
        const bool prefix = equals < 0 ? wantName.startsWith(decodedName)
                                       : decodedName == wantName && wantValue.startsWith(decodedValue);
        FUZZ_CHECK(prefix, QStringLiteral("the cut pair decodes to %1=%2").arg(Shown(decodedName), Shown(decodedValue)));
        if (Utf8Whole(wantName) && Utf8Whole(wantValue))
            FUZZ_CHECK(Utf8Whole(decodedName) && Utf8Whole(decodedValue),
                       QStringLiteral("the cut leaves half a character: %1").arg(Shown(pairs[i].right(12))));
    }
    return 0;
}
