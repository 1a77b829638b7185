// The ANSI code page and UTF-8 conversions, and the cut of a text to a number of ANSI bytes.
// Input: one byte choosing the code page (GBK, GB18030, CP936) and the cut's size, then bytes
// that are decoded, and also read as UTF-16 code units and encoded.

#include "FuzzSupport.h"
#include "os/TextCodec.h"
#include "tunnel/AnsiText.h"

namespace {

// What an undecodable byte reads as after a round trip: '?' where the code page has no
// U+FFFD (GBK), U+FFFD itself where it has (GB18030).
QString AfterRoundTrip(QString text) {
    return text.replace(QChar(0xFFFD), os::AnsiToUnicode(os::UnicodeToAnsi(u"\uFFFD")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const QByteArray kCodePages[] = {"GBK", "GB18030", "CP936"};
    const QByteArray codePage = kCodePages[data[0] % 3];
    const qsizetype cutBytes = data[0] / 3;
    os::SetAnsiCodePage(codePage);
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));
    const QString context = QStringLiteral("%1 bytes %2").arg(QString::fromLatin1(codePage), Shown(bytes));

    // Decoding: one unit or pair per character, whole characters only, nothing lost on the
    // way back but what could not be decoded.
    const QString text = os::AnsiToUnicode(bytes);
    FUZZ_CHECK(text.size() <= 2 * bytes.size() && !HasLoneSurrogate(text),
               context + QStringLiteral(" decode to ") + Shown(text));
    const QByteArray encoded = os::UnicodeToAnsi(text);
    FUZZ_CHECK(os::AnsiToUnicode(encoded) == AfterRoundTrip(text),
               context + QStringLiteral(" decode to ") + Shown(text) + QStringLiteral(", encode to ") + Shown(encoded));
    if (!text.contains(QChar(0xFFFD)))
        FUZZ_CHECK(encoded == bytes, context + QStringLiteral(" encode back as ") + Shown(encoded));

    const QString utf8 = os::Utf8ToUnicode(bytes);
    const QString qtUtf8 = DecodeUtf8(bytes);
    if (IsValidUtf8(bytes))
        FUZZ_CHECK(utf8 == qtUtf8 && os::UnicodeToUtf8(utf8) == bytes,
                   QStringLiteral("UTF-8 %1 decoded as %2").arg(Shown(bytes), Shown(utf8)));
    else
        FUZZ_CHECK(utf8.contains(QChar(0xFFFD)) && !HasLoneSurrogate(utf8),
                   QStringLiteral("bad UTF-8 %1 decoded as %2").arg(Shown(bytes), Shown(utf8)));

    // The same bytes as UTF-16 code units, lone surrogates included.
    const QString units(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
    const QByteArray unitsUtf8 = os::UnicodeToUtf8(units);
    if (!HasLoneSurrogate(units))
        FUZZ_CHECK(unitsUtf8 == units.toUtf8(),
                   QStringLiteral("%1 encoded as UTF-8 %2").arg(Shown(units), Shown(unitsUtf8)));
    FUZZ_CHECK(IsValidUtf8(unitsUtf8),
               QStringLiteral("%1 encoded as bad UTF-8 %2").arg(Shown(units), Shown(unitsUtf8)));
    const QByteArray unitsAnsi = os::UnicodeToAnsi(units);
    FUZZ_CHECK(!HasLoneSurrogate(os::AnsiToUnicode(unitsAnsi)),
               QStringLiteral("%1 encoded as %2").arg(Shown(units), Shown(unitsAnsi)));

    // A cut to a byte count keeps whole characters: what it keeps decodes to a prefix.
    for (const QString* source : {&text, &units}) {
        const QByteArray cut = AnsiCut(*source, cutBytes);
        const QString full = os::AnsiToUnicode(os::UnicodeToAnsi(*source));
        const QString kept = os::AnsiToUnicode(cut);
        FUZZ_CHECK(cut.size() <= cutBytes && IsCharacterPrefix(kept, full),
                   QStringLiteral("%1 cut to %2 bytes: %3").arg(Shown(*source)).arg(cutBytes).arg(Shown(cut)));
        // The next whole character (one unit, or a surrogate pair) would not have fitted.
        const qsizetype next = kept.size() + 1 < full.size() && full[kept.size()].isHighSurrogate() &&
                                       full[kept.size() + 1].isLowSurrogate() ? 2 : 1;
        FUZZ_CHECK(kept == full || os::UnicodeToAnsi(full.left(kept.size() + next)).size() > cutBytes,
                   QStringLiteral("%1 cut to %2 bytes keeps less than fits: %3").arg(Shown(*source)).arg(cutBytes).arg(Shown(cut)));
    }
    os::SetAnsiCodePage("GBK");
    return 0;
}
