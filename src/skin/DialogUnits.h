#pragma once
// Dialog units of the window templates as pixels: a horizontal unit is 6/4 px and a vertical
// unit 13/8 px (the base units of the templates' 8-point font at 96 dpi). Rectangles map
// their edges, not their sizes, so neighbouring controls stay flush.

#include <QRect>
#include <QSize>

namespace skin {

// value * numerator / denominator rounded half away from zero.
constexpr int MulDivRound(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

constexpr int DluToPixelsX(int dialogUnits) { return MulDivRound(dialogUnits, 6, 4); }
constexpr int DluToPixelsY(int dialogUnits) { return MulDivRound(dialogUnits, 13, 8); }

inline QSize DluSize(int width, int height) {
    return {DluToPixelsX(width), DluToPixelsY(height)};
}

inline QRect DluRect(int left, int top, int width, int height) {
    const int x0 = DluToPixelsX(left);
    const int y0 = DluToPixelsY(top);
    return {x0, y0, DluToPixelsX(left + width) - x0, DluToPixelsY(top + height) - y0};
}

}  // namespace skin
