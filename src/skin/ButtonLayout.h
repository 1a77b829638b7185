#pragma once
// The value of a button key in a window's "_buttons" layout section: seven comma-separated
// fields "strip,tooltip,left,top,width,height,frame".

#include <QString>
#include <QStringView>
#include <optional>

namespace skin {

// A layout value is read into a buffer of this many characters (127 of them used).
inline constexpr int kLayoutValueChars = 128;

struct ButtonLayout {
    QString stripPath;  // relative to the program directory, written with '\'
    QString toolTip;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int frameFlag = 0;  // the low 16 bits of the field, as a signed number; nonzero: 3-D edge
};

// Fields are split at commas; a run of commas is one separator and a leading comma is
// skipped, so no field is empty. Numbers read like atoi. Fewer than seven fields give
// nothing; text after the seventh is ignored.
std::optional<ButtonLayout> ParseButtonLayout(QStringView value);

}  // namespace skin
