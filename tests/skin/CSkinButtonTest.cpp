/*
 * Tests a button that draws its states from a picture strip. SetUp writes a scrambled strip of
 * four solid-colour frames, loads it at 40x20 per frame and sizes the button to one frame. Reading
 * one pixel of a fresh grab then shows which frame is painted. Each test drives the button with
 * the synthetic mouse events of MouseEvents.h and checks the painted frame, the hover and
 * press-tracking flags, counts of the clicked signal, the frame-flag edge, tooltip text, the
 * palette fallback when no strip loads and the etched disabled caption.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MouseEvents.h"
#include "SkinFixture.h"
#include "skin/CSkinButton.h"

namespace {

// Listed in strip order (pressed, normal, hover, disabled, as SolidStrip lays them out). Tests
// index them with the CSkinButton frame constants, so all four colours must differ for each state
// to be told apart.
const QColor kFrames[4] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220),
                           QColor(90, 90, 90)};
// Size of one frame, so the strip written in SetUp is 160x20.
constexpr int kW = 40;
constexpr int kH = 20;

class SkinButtonTest : public ::testing::Test {
protected:
    // Frame flag 0 means no raised or sunken edge, so every pixel of the button shows the current
    // frame's colour.
    void SetUp() override {
        WriteSkinPicture(dir_, QStringLiteral("strip.png"), SolidStrip(kW, kH, kFrames));
        ASSERT_TRUE(button_.LoadStrip(dir_.Path(), QStringLiteral("strip.png"), kW, kH, 0));
        button_.setGeometry(0, 0, kW, kH);
    }
    // The centre stays clear of any edge the frame flag draws, while the corner at (0,0) is where
    // that edge lands.
    QColor Centre() { return button_.grab().toImage().pixelColor(kW / 2, kH / 2); }
    QColor Corner() { return button_.grab().toImage().pixelColor(0, 0); }

    TempProgramDir dir_;
    CSkinButton button_;
    const QPoint centre_{kW / 2, kH / 2};
};

}  // namespace

// Hover needs a move with no button held, and is ended by a Leave event sent by hand because no
// real cursor ever leaves the widget.
TEST_F(SkinButtonTest, DrawsTheFrameOfEachState) {
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kNormalFrame]);
    MoveFree(&button_, centre_);
    EXPECT_TRUE(button_.IsHovering());
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kHoverFrame]);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button_, &leave);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kNormalFrame]);

    Press(&button_, centre_);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kPressedFrame]);
    Release(&button_, centre_);
    // Disabling after the release shows that the disabled frame is chosen with no press pending.
    button_.setEnabled(false);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kDisabledFrame]);
}

// The release leaves the cursor over the button, yet the normal frame shows, because the press
// cleared hovering and only a new free move sets it again.
TEST_F(SkinButtonTest, PressEndsHoveringUntilTheNextMove) {
    MoveFree(&button_, centre_);
    Press(&button_, centre_);
    EXPECT_FALSE(button_.IsHovering());
    EXPECT_TRUE(button_.IsTrackingPress());
    Release(&button_, centre_);
    EXPECT_FALSE(button_.IsTrackingPress());
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kNormalFrame]);
    MoveFree(&button_, centre_);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kHoverFrame]);
}

// Dragging 10 pixels past the right edge (x = 50 on a 40-wide button) shows the normal frame, and
// dragging back shows pressed again. The release at (-5, -5) is outside, so there is no click.
TEST_F(SkinButtonTest, DraggingOffAndBackFollowsTheCursorAndReleasingOutsideDoesNotClick) {
    QSignalSpy clicks(&button_, &QPushButton::clicked);
    Press(&button_, centre_);
    MoveHeld(&button_, QPoint(kW + 10, kH / 2));
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kNormalFrame]);
    MoveHeld(&button_, centre_);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kPressedFrame]);
    MoveHeld(&button_, QPoint(-5, -5));
    Release(&button_, QPoint(-5, -5));
    EXPECT_EQ(clicks.count(), 0);
    // A clean press and release afterwards gives exactly one click, so the cancelled press left no
    // state behind.
    Press(&button_, centre_);
    Release(&button_, centre_);
    EXPECT_EQ(clicks.count(), 1);
}

// The sequence is press, release, double-click and release. The double-click event must count as
// the second press for the count to reach 2.
TEST_F(SkinButtonTest, DoubleClickGivesTwoClicks) {
    QSignalSpy clicks(&button_, &QPushButton::clicked);
    Press(&button_, centre_);
    Release(&button_, centre_);
    DoubleClick(&button_, centre_);
    Release(&button_, centre_);
    EXPECT_EQ(clicks.count(), 2);
}

// Frame flag 0 leaves the corner in the frame colour. Reloading with 0x10001 (65537) keeps only
// the low 16 bits, giving flag 1, which draws an edge over the corner but leaves the centre alone.
TEST_F(SkinButtonTest, FrameFlagDrawsARaisedEdgeAndASunkenEdgeWhenPressed) {
    EXPECT_EQ(Corner(), kFrames[CSkinButton::kNormalFrame]);
    ASSERT_TRUE(button_.LoadStrip(dir_.Path(), QStringLiteral("strip.png"), kW, kH, 0x10001));
    EXPECT_EQ(button_.FrameFlag(), 1);
    const QColor raised = Corner();
    EXPECT_NE(raised, kFrames[CSkinButton::kNormalFrame]);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kNormalFrame]);
    Press(&button_, centre_);
    const QColor sunken = Corner();
    EXPECT_NE(sunken, raised);
    // The sunken edge also covers the pressed frame's own colour at the corner, while the centre
    // still shows that frame.
    EXPECT_NE(sunken, kFrames[CSkinButton::kPressedFrame]);
    EXPECT_EQ(Centre(), kFrames[CSkinButton::kPressedFrame]);
}

// Each call replaces the tooltip rather than adding to it.
TEST_F(SkinButtonTest, TooltipCarriesTheLayoutWording) {
    button_.SetToolTipText(QStringLiteral("开始加速"));
    EXPECT_EQ(button_.toolTip(), QStringLiteral("开始加速"));
    button_.SetToolTipText(QStringLiteral("断开连接"));
    EXPECT_EQ(button_.toolTip(), QStringLiteral("断开连接"));
}

// LoadStrip fails on a directory that does not exist. Without a strip, the enabled and disabled
// states both fill with the palette's Button colour.
TEST(SkinButtonFallbackTest, WithoutAStripEveryStateShowsTheButtonFace) {
    CSkinButton button;
    button.setGeometry(0, 0, 30, 16);
    EXPECT_FALSE(button.LoadStrip(QStringLiteral("/nonexistent/"), QStringLiteral("x.png"), 30,
                                  16, 1));
    EXPECT_FALSE(button.HasStrip());
    const QColor face = button.palette().color(QPalette::Button);
    EXPECT_EQ(button.grab().toImage().pixelColor(15, 8), face);
    button.setEnabled(false);
    EXPECT_EQ(button.grab().toImage().pixelColor(15, 8), face);
}

TEST(SkinButtonCaptionTest, DisabledCaptionIsEtchedWithTheGreyCopyUpAndLeft) {
    CSkinButton button;
    // A black face, a white Light colour and a green disabled text colour make each copy of the
    // caption a distinct exact colour. The 24-pixel font is not antialiased, so no blended pixels
    // spoil the comparisons.
    QPalette pal = button.palette();
    pal.setColor(QPalette::Button, Qt::black);
    pal.setColor(QPalette::Active, QPalette::Light, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, Qt::green);
    button.setPalette(pal);
    QFont font = button.font();
    font.setPixelSize(24);
    font.setStyleStrategy(QFont::NoAntialias);
    button.setFont(font);
    button.setText(QStringLiteral("H"));
    button.setGeometry(0, 0, 60, 40);
    button.setEnabled(false);

    const QImage image = button.grab().toImage();
    QRect white, green;
    // Grows one bounding box of all white pixels and another of all green pixels.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::white)) white |= QRect(x, y, 1, 1);
            if (c == QColor(Qt::green)) green |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(white.isEmpty());
    // The white box ends one pixel further right and one pixel lower than the green box, so the
    // white copy sits one pixel down and right of the green one.
    EXPECT_EQ(white.right(), green.right() + 1);
    EXPECT_EQ(white.bottom(), green.bottom() + 1);

    // Enabled, the caption is one copy in the text colour.
    button.setEnabled(true);
    // A red text colour is used so that any red pixel proves the caption took the colour set here.
    button.SetTextColor(Qt::red);
    const QImage enabled = button.grab().toImage();
    bool red = false;
    for (int y = 0; y < enabled.height() && !red; ++y)
        for (int x = 0; x < enabled.width() && !red; ++x)
            red = enabled.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);
}
