// The skin's layout values: setting.ini read through IniFile into the layout buffer, and the
// button value "strip,tooltip,left,top,width,height,frame" taken apart.
// Input: one byte choosing the buffer's size, then four parts separated by 0xFF: the file's
// bytes, the layout name, the key, and a value parsed directly as well (UTF-8).

#include <QList>
#include <climits>

#include "FuzzSupport.h"
#include "os/LeadingInt.h"
#include "os/ProfileFile.h"
#include "skin/ButtonLayout.h"
#include "skin/IniFile.h"

namespace {

// ParseButtonLayout must give a layout exactly when the value has at least seven non-empty comma
// fields. Empty fields are skipped, so "a,,b" counts as two. Fields three to six must read as
// ParseLeadingInt reads them, and the first two must come back verbatim.
void CheckButtonLayout(const QString& value) {
    const std::optional<skin::ButtonLayout> layout = skin::ParseButtonLayout(value);
    const QList<QStringView> fields = QStringView(value).split(u',', Qt::SkipEmptyParts);
    FUZZ_CHECK(layout.has_value() == (fields.size() >= 7),
               QStringLiteral("%1 fields in %2, layout %3")
                   .arg(fields.size()).arg(Shown(value)).arg(layout ? "given" : "refused"));
    if (!layout) return;
    const int numbers[] = {layout->left, layout->top, layout->width, layout->height};
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(numbers[i] == os::ParseLeadingInt(fields[2 + i]),
                   QStringLiteral("field %1 of %2 read as %3").arg(3 + i).arg(Shown(value)).arg(numbers[i]));
    FUZZ_CHECK(layout->stripPath == fields[0] && layout->toolTip == fields[1],
               QStringLiteral("text fields of %1 read as %2 and %3")
                   .arg(Shown(value), Shown(layout->stripPath), Shown(layout->toolTip)));
    // The frame flag must fit a short and match the parsed seventh field in its low 16 bits; for
    // example, 65537 gives 1.
    FUZZ_CHECK(layout->frameFlag >= SHRT_MIN && layout->frameFlag <= SHRT_MAX &&
                   (layout->frameFlag & 0xFFFF) == (os::ParseLeadingInt(fields[6]) & 0xFFFF),
               QStringLiteral("frame field of %1 read as %2").arg(Shown(value)).arg(layout->frameFlag));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // An odd byte gives the full kLayoutValueChars. An even byte gives data[0] / 2 - 8, from -8
    // for 0 up to 119 for 254, so zero and negative capacities are tested too; for example, 20
    // gives 2.
    const int capacity = data[0] % 2 ? skin::kLayoutValueChars : data[0] / 2 - 8;
    const std::vector<QByteArray> parts = SplitInput(data + 1, size - 1, 4);
    const QString directory = FuzzWorkDir();
    WriteWholeFile(directory + QStringLiteral("setting.ini"), parts[0]);
    const QString layoutName = QString::fromUtf8(parts[1]);
    const QString key = QString::fromUtf8(parts[2]);

    const IniFile ini(directory, QStringLiteral("setting.ini"));
    QString value = QStringLiteral("untouched");
    const int result = ini.GetValue(&value, capacity, layoutName, u"_buttons", key, u"def");
    // With no room, GetValue must return 0 and leave the buffer as it was. A null buffer must also
    // return 0.
    if (capacity <= 0) {
        FUZZ_CHECK(result == 0 && value == u"untouched",
                   QStringLiteral("a buffer of %1 characters was filled").arg(capacity));
        FUZZ_CHECK(ini.GetValue(nullptr, 16, layoutName, u"_buttons", key, u"def") == 0,
                   QStringLiteral("no buffer, yet a value"));
    } else {
        FUZZ_CHECK(result == 1, QStringLiteral("GetValue gave %1").arg(result));
        // The whole value is read from the section named layoutName plus "_buttons", the same
        // section GetValue is given, so the two reads can be compared.
        const QString whole = os::ProfileFile::ReadString(directory + QStringLiteral("setting.ini"),
                                                          layoutName + QStringLiteral("_buttons"),
                                                          key, u"def", 1 << 16);
        FUZZ_CHECK(value.size() <= capacity - 1 && IsCharacterPrefix(value, whole),
                   QStringLiteral("the layout value %1 read into %2 characters gave %3")
                       .arg(Shown(whole)).arg(capacity).arg(Shown(value)));
        CheckButtonLayout(value);
    }
    // The fourth input part is parsed on its own, apart from the file, so the layout parser also
    // sees values that the file read would cut or change.
    CheckButtonLayout(QString::fromUtf8(parts[3]));
    return 0;
}
