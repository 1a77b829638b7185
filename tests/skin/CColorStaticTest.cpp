/*
 * Tests how CColorStatic paints. A black, auto-filled 120×30 parent sits behind a label of the
 * same size, and grabbing the parent shows whether only the text is drawn in the chosen colour
 * while the black beneath stays visible.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "skin/CColorStatic.h"

namespace {

// Colours are compared exactly, so antialiased edge pixels do not count; the tests therefore use
// low thresholds.
int CountPixels(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

class ColorStaticTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_.resize(120, 30);
        QPalette pal;
        pal.setColor(QPalette::Window, Qt::black);
        parent_.setPalette(pal);
        parent_.setAutoFillBackground(true);
        label_->setGeometry(0, 0, 120, 30);
    }
    QImage Render() { return parent_.grab().toImage(); }

    QWidget parent_;
    // Owned and deleted by parent_, which is declared first so it exists when the label is built.
    CColorStatic* label_ = new CColorStatic(&parent_);
};

}  // namespace

TEST_F(ColorStaticTest, TextIsDrawnInTheChosenColourOverWhatLiesBeneath) {
    EXPECT_EQ(label_->TextColor(), QColor(Qt::black));
    label_->SetTextColor(QColor(255, 0, 0));
    label_->setText(QStringLiteral("2025-12-31 到期"));
    const QImage red = Render();
    EXPECT_GT(CountPixels(red, QColor(255, 0, 0)), 10);
    // More than 1000 of the 3600 pixels stay black.
    EXPECT_GT(CountPixels(red, Qt::black), 1000);  // no background of its own

    label_->SetTextColor(QColor(0, 255, 0));
    label_->setText(QStringLiteral("2026-01-31"));
    const QImage green = Render();
    EXPECT_GT(CountPixels(green, QColor(0, 255, 0)), 10);
    EXPECT_EQ(CountPixels(green, QColor(255, 0, 0)), 0);
}

TEST_F(ColorStaticTest, EmptyTextPaintsNothing) {
    label_->SetTextColor(QColor(255, 0, 0));
    label_->setText(QString());
    // All 120 × 30 pixels stay black.
    EXPECT_EQ(CountPixels(Render(), Qt::black), 120 * 30);
}
