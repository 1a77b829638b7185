#pragma once
// The window outline from a mask picture: every pixel that is not the key colour belongs to
// the window.

#include <QImage>
#include <QRegion>
#include <QRgb>

namespace skin {

// Rectangles are collected row by row, one per run of kept pixels, and merged into the
// result a batch at a time.
inline constexpr int kRegionBatchRects = 2000;

// A pixel is cut away when each channel lies in [key, key + tolerance] (capped at 255).
// Pixel (x, y) of the picture is point (x, y) of the window. An all-key picture gives an
// empty region.
QRegion RegionFromMask(const QImage& mask, QRgb key, int tolerance = 0,
                       int batchRects = kRegionBatchRects);

}  // namespace skin
