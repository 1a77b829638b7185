/*
 * Splits a layout value at commas and converts the four geometry fields and the frame field with
 * os::ParseLeadingInt.
 */
#include "skin/ButtonLayout.h"

#include <QList>
#include <cstdint>

#include "os/LeadingInt.h"

namespace skin {

std::optional<ButtonLayout> ParseButtonLayout(QStringView value) {
    const QList<QStringView> fields = value.split(u',', Qt::SkipEmptyParts);
    if (fields.size() < 7) return std::nullopt;
    ButtonLayout layout;
    layout.stripPath = fields[0].toString();
    layout.toolTip = fields[1].toString();
    layout.left = os::ParseLeadingInt(fields[2]);
    layout.top = os::ParseLeadingInt(fields[3]);
    layout.width = os::ParseLeadingInt(fields[4]);
    layout.height = os::ParseLeadingInt(fields[5]);
    // Masking to 16 bits and then narrowing to int16_t makes 65535 read as -1 and 65536 as 0.
    layout.frameFlag = static_cast<std::int16_t>(os::ParseLeadingInt(fields[6]) & 0xFFFF);
    return layout;
}

}  // namespace skin
