/*
 * Checks skin::RegionFromMask, which turns a mask picture into a window region by dropping pixels
 * of a key colour. Results are compared with a region built one pixel at a time in the test. It
 * covers exact-match cutting, the tolerance argument, the independence of the result from the
 * batch-size argument, and masks that give nothing.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "skin/MaskRegion.h"

namespace {

constexpr QRgb kMagenta = qRgb(255, 0, 255);

// The region of every non-key pixel, built one pixel at a time.
QRegion ReferenceRegion(const QImage& mask) {
    QRegion region;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.pixel(x, y) != kMagenta) region += QRect(x, y, 1, 1);
    return region;
}

// Two regions cover the same pixels exactly when their symmetric difference is empty, however each
// is split into rectangles.
bool SameArea(const QRegion& a, const QRegion& b) { return (a ^ b).isEmpty(); }

}  // namespace

TEST(MaskRegionTest, MagentaPixelsAreCutAway) {
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixel(0, 0, kMagenta);
    for (int x = 5; x < 9; ++x) mask.setPixel(x, 4, kMagenta);
    // Only the red channel is off by one, and with no tolerance the pixel is kept.
    mask.setPixel(19, 9, qRgb(254, 0, 255));  // not exactly the key: kept
    const QRegion region = skin::RegionFromMask(mask, kMagenta);
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(6, 4)));
    EXPECT_TRUE(region.contains(QPoint(4, 4)));
    EXPECT_TRUE(region.contains(QPoint(9, 4)));
    EXPECT_TRUE(region.contains(QPoint(19, 9)));
    EXPECT_TRUE(SameArea(region, ReferenceRegion(mask)));
}

TEST(MaskRegionTest, ToleranceWidensTheCutRange) {
    QImage mask(3, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(255, 3, 252));
    mask.setPixel(1, 0, qRgb(255, 5, 255));
    mask.setPixel(2, 0, qRgb(250, 0, 255));
    // Every channel of each pixel is within 5 of the key, and (1, 0) is exactly 5 away in all
    // three channels, so a difference equal to the tolerance still counts as the key.
    const QRegion region = skin::RegionFromMask(mask, qRgb(250, 0, 250), 5);
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(1, 0)));
    EXPECT_FALSE(region.contains(QPoint(2, 0)));
}

TEST(MaskRegionTest, TallShapesAcrossManyBatchesGiveTheSameOutline) {
    // Vertical stripes: 60 runs per row over 100 rows is 6000 rectangles, three batches.
    QImage mask(240, 100, QImage::Format_RGB32);
    mask.fill(kMagenta);
    QPainter painter(&mask);
    // Top edges stagger over rows 0 to 6, so stripes start and end on different rows and runs
    // cannot all merge.
    for (int x = 0; x < 240; x += 4) painter.fillRect(x, (x / 4) % 7, 2, 90, Qt::black);
    painter.end();
    const QRegion batched = skin::RegionFromMask(mask, kMagenta);
    // A batch size of 1 << 30 forces one batch and 7 forces many tiny ones, and all three results
    // must match.
    const QRegion oneBatch = skin::RegionFromMask(mask, kMagenta, 0, 1 << 30);
    const QRegion smallBatches = skin::RegionFromMask(mask, kMagenta, 0, 7);
    EXPECT_TRUE(SameArea(batched, oneBatch));
    EXPECT_TRUE(SameArea(smallBatches, oneBatch));
    EXPECT_TRUE(SameArea(batched, ReferenceRegion(mask)));
}

TEST(MaskRegionTest, AllMagentaMaskGivesAnEmptyRegion) {
    QImage mask(30, 30, QImage::Format_RGB32);
    mask.fill(kMagenta);
    EXPECT_TRUE(skin::RegionFromMask(mask, kMagenta).isEmpty());
    // A null image gives an empty region as well.
    EXPECT_TRUE(skin::RegionFromMask(QImage(), kMagenta).isEmpty());
}
