/*
 * Turns a mask picture into a window region. Each row is scanned into runs of pixels outside the
 * key colour range, each run becomes a rectangle one pixel high, and the rectangles are merged
 * into the region a batch at a time.
 */
#include "skin/MaskRegion.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace skin {
namespace {

struct ChannelRange {
    int low;
    int high;
    bool Contains(int v) const { return v >= low && v <= high; }
};

// The range starts at the key channel and reaches tolerance above it, capped at 255, and a
// negative tolerance counts as 0. For example, key 250 with tolerance 10 gives [250, 255].
ChannelRange RangeOf(int keyChannel, int tolerance) {
    return {keyChannel, std::min(255, keyChannel + std::max(0, tolerance))};
}

}  // namespace

QRegion RegionFromMask(const QImage& mask, QRgb key, int tolerance, int batchRects) {
    if (mask.isNull()) return {};
    // Converted to RGB32 so each scan line can be read as an array of QRgb, whatever the source
    // format.
    const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
    const ChannelRange red = RangeOf(qRed(key), tolerance);
    const ChannelRange green = RangeOf(qGreen(key), tolerance);
    const ChannelRange blue = RangeOf(qBlue(key), tolerance);
    const auto isCut = [&](QRgb p) {
        return red.Contains(qRed(p)) && green.Contains(qGreen(p)) && blue.Contains(qBlue(p));
    };
    batchRects = std::max(1, batchRects);

    std::optional<QRegion> result;
    QList<QRect> batch;
    batch.reserve(std::min(batchRects, 100));
    const auto flush = [&] {
        if (batch.isEmpty()) return;
        QRegion part;
        part.setRects(batch.constData(), static_cast<int>(batch.size()));
        // The first batch becomes the result as it is; later batches are united into it.
        result = result ? result->united(part) : part;
        batch.clear();
    };

    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int x = 0;
        // Skips cut pixels, then takes the run of kept pixels that follows. In a row K K A A A K
        // (K cut), the run covers x 2 to 4 and gives QRect(2, y, 3, 1).
        while (x < width) {
            while (x < width && isCut(row[x])) ++x;
            const int runStart = x;
            while (x < width && !isCut(row[x])) ++x;
            if (x > runStart) {
                batch.append(QRect(runStart, y, x - runStart, 1));
                if (batch.size() >= batchRects) flush();
            }
        }
    }
    // Merges the last, partial batch. With no kept pixel at all, the result stays empty.
    flush();
    return result.value_or(QRegion());
}

}  // namespace skin
