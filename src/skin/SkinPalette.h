#pragma once
// The colours of the shipped skin, shared by the artwork tool that draws the pictures and the
// widgets that sit on them (labels, edit boxes, lists), so both speak the same palette.

#include <QRgb>

namespace skin {

inline constexpr QRgb kKeyColour = qRgb(255, 0, 255);  // cut away by the window outline

inline constexpr QRgb kNavyDeep = qRgb(0x07, 0x12, 0x22);
inline constexpr QRgb kNavy = qRgb(0x0C, 0x1E, 0x37);
inline constexpr QRgb kNavyLight = qRgb(0x13, 0x2E, 0x52);
inline constexpr QRgb kPanel = qRgb(0x0F, 0x26, 0x44);
inline constexpr QRgb kPanelBorder = qRgb(0x22, 0x4B, 0x74);
inline constexpr QRgb kWell = qRgb(0x08, 0x17, 0x2B);
inline constexpr QRgb kWellBorder = qRgb(0x2A, 0x5A, 0x86);
inline constexpr QRgb kTeal = qRgb(0x1F, 0xC8, 0xD0);
inline constexpr QRgb kTealDark = qRgb(0x0B, 0x8E, 0xA6);
inline constexpr QRgb kCyanGlow = qRgb(0x5C, 0xF0, 0xF2);
inline constexpr QRgb kEmber = qRgb(0xF2, 0x6B, 0x3A);
inline constexpr QRgb kEmberDark = qRgb(0xC2, 0x40, 0x26);
inline constexpr QRgb kCloseRed = qRgb(0xE5, 0x48, 0x4D);
inline constexpr QRgb kTextPrimary = qRgb(0xE8, 0xF2, 0xFF);
inline constexpr QRgb kTextSecondary = qRgb(0x8F, 0xB0, 0xD3);
inline constexpr QRgb kTextMuted = qRgb(0x5E, 0x7A, 0x99);
inline constexpr QRgb kDisabledFill = qRgb(0x26, 0x35, 0x4A);
inline constexpr QRgb kDisabledText = qRgb(0x66, 0x7A, 0x91);
inline constexpr QRgb kOutline = qRgb(0x2F, 0x86, 0xB5);

}  // namespace skin
