/*
 * Tests a skinned dialog window. SetUp fills a temporary program directory with scrambled
 * pictures: a face with one magenta corner pixel, a mask whose bottom row is magenta, an
 * all-magenta mask and a four-frame button strip. It also writes a setting.ini whose sections are
 * a layout name joined to _win or _Buttons. The tests cover sizing from dialog units, painting the
 * face, cutting the window outline from the mask or the face, the plain fallback for missing
 * pictures, and placing buttons from layout values. They also check that Enter and Escape close
 * nothing, that a subclass sees key presses first, and that the window can be dragged by its face.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "MouseEvents.h"
#include "SkinFixture.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinDialog.h"

namespace {

// Magenta is the key colour: mask pixels of exactly this colour are cut out of the window.
const QColor kFace(20, 40, 90);
const QColor kMagenta(255, 0, 255);

class SkinDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(dir_.Path()).mkdir(QStringLiteral("image"));
        QImage face = SolidImage({60, 40}, kFace);
        // The magenta pixel on the face matters only when no mask key exists and the outline is
        // cut from the face itself.
        face.setPixel(0, 0, kMagenta.rgb());
        WriteSkinPicture(dir_, QStringLiteral("image/face.png"), face);
        QImage mask = SolidImage({60, 40}, Qt::black);
        // Only row 39 of the mask is key colour, so it is the only row cut from the window.
        for (int x = 0; x < 60; ++x) mask.setPixel(x, 39, kMagenta.rgb());
        WriteSkinPicture(dir_, QStringLiteral("image/mask.png"), mask);
        WriteSkinPicture(dir_, QStringLiteral("image/magenta.png"),
                         SolidImage({60, 40}, kMagenta));
        const QColor frames[4] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
        WriteSkinPicture(dir_, QStringLiteral("image/k.png"), SolidStrip(20, 10, frames));
        // Written as UTF-8 with a leading byte-order mark, with backslash paths as the layout
        // files use. The Short entry has an empty tooltip field.
        dir_.WriteFile(QStringLiteral("setting.ini"),
                       QStringLiteral("[t_win]\nbackground=image\\face.png\nmask=image\\mask.png\n"
                                      "[noMask_win]\nbackground=image\\face.png\n"
                                      "[hidden_win]\nbackground=image\\face.png\n"
                                      "mask=image\\magenta.png\n"
                                      "[T_Buttons]\nK=image\\k.png,提示,10,20,20,10,0\n"
                                      "Short=image\\k.png,,10,20,20,10,0\n")
                           .toUtf8()
                           .prepend("\xEF\xBB\xBF"));
    }

    TempProgramDir dir_;
};

}  // namespace

// The expected numbers fit a scale of 6/4 across and 13/8 down, rounded half up. For example,
// 235*6/4 = 352.5 gives 353, 148*13/8 = 240.5 gives 241, and 69*13/8 = 112.125 gives 112.
TEST_F(SkinDialogTest, TemplateSizeIsConvertedFromDialogUnits) {
    CSkinDialog dialog(129, QSize(235, 148));
    EXPECT_EQ(dialog.size(), QSize(353, 241));
    EXPECT_EQ(dialog.TemplateId(), 129);
    EXPECT_EQ(CSkinDialog::DluRect(51, 69, 120, 18), QRect(77, 112, 180, 29));
}

TEST_F(SkinDialogTest, FaceIsPaintedAtTheTopLeftAndTheMaskShapesTheWindow) {
    CSkinDialog dialog(1, QSize(60, 40));
    // The one-argument form names only the layout, here reading [t_win] of setting.ini.
    dialog.LoadSkin(QStringLiteral("t"));
    EXPECT_EQ(dialog.Background().size(), QSize(60, 40));
    EXPECT_EQ(dialog.grab().toImage().pixelColor(30, 20), kFace);
    const QRegion shape = dialog.mask();
    EXPECT_TRUE(shape.contains(QPoint(0, 0)));  // the mask, not the face, gives the outline
    EXPECT_TRUE(shape.contains(QPoint(59, 38)));
    // (30, 39) lies on the mask's magenta bottom row.
    EXPECT_FALSE(shape.contains(QPoint(30, 39)));
}

TEST_F(SkinDialogTest, WithoutAMaskKeyTheOutlineIsCutFromTheFace) {
    CSkinDialog dialog(1, QSize(60, 40));
    // The two-argument form names the file and then the layout. [noMask_win] has no mask key, so
    // the face's magenta pixel at (0, 0) becomes the only hole.
    dialog.LoadSkin(QStringLiteral("setting.ini"), QStringLiteral("noMask"));
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(1, 0)));
}

// An empty mask means a plain rectangle (see the missing-pictures test), so hiding the window
// needs a non-empty region lying wholly outside rect().
TEST_F(SkinDialogTest, AnAllMagentaMaskHidesTheWholeWindow) {
    CSkinDialog dialog(1, QSize(60, 40));
    dialog.LoadSkin(QStringLiteral("hidden"));
    EXPECT_FALSE(dialog.mask().isEmpty());
    EXPECT_FALSE(dialog.mask().intersects(dialog.rect()));
}

TEST_F(SkinDialogTest, MissingPicturesLeaveTheWindowPlainAndRectangular) {
    CSkinDialog dialog(1, QSize(60, 40));
    // No section absent_win exists, so there is no face and no mask.
    dialog.LoadSkin(QStringLiteral("absent"));
    EXPECT_TRUE(dialog.Background().isNull());
    EXPECT_TRUE(dialog.mask().isEmpty());
    dialog.LoadSkin(QString(), QStringLiteral("t"));  // no file name: nothing happens
    EXPECT_TRUE(dialog.Background().isNull());
}

TEST_F(SkinDialogTest, LayoutButtonDressesAndPlacesTheButton) {
    CSkinDialog dialog(1, QSize(60, 40));
    dialog.LoadSkin(QStringLiteral("t"));
    CSkinButton button(&dialog);
    button.setGeometry(1, 1, 5, 5);
    // The lower-case name still finds key K in [T_Buttons], because section and key lookups ignore
    // case. From the value, the geometry becomes (10, 20, 20, 10) and the tooltip becomes the
    // second field.
    EXPECT_TRUE(dialog.LayoutButton(button, QStringLiteral("k")));
    EXPECT_EQ(button.objectName(), QStringLiteral("k"));
    EXPECT_EQ(button.geometry(), QRect(10, 20, 20, 10));
    EXPECT_EQ(button.toolTip(), QStringLiteral("提示"));
    EXPECT_TRUE(button.HasStrip());
    // Green is the strip's second frame, the normal one.
    EXPECT_EQ(button.grab().toImage().pixelColor(5, 5), QColor(Qt::green));

    CSkinButton incomplete(&dialog);
    incomplete.setGeometry(1, 1, 5, 5);
    // The empty tooltip field drops out, leaving six fields, so the layout is incomplete. The name
    // is still set, but the geometry and strip are left untouched.
    EXPECT_FALSE(dialog.LayoutButton(incomplete, QStringLiteral("Short"),
                                     QStringLiteral("setting.ini"), QStringLiteral("t")));
    EXPECT_EQ(incomplete.objectName(), QStringLiteral("Short"));
    EXPECT_EQ(incomplete.geometry(), QRect(1, 1, 5, 5));
    EXPECT_FALSE(incomplete.HasStrip());
}

TEST_F(SkinDialogTest, EnterAndEscapeCloseNothingWhileOtherKeysType) {
    CSkinDialog dialog(1, QSize(60, 40));
    auto* edit = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QSignalSpy clicks(ok, &QPushButton::clicked);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    edit->setFocus();
    // Each key goes to the focused edit, the dialog itself and the default button, which in a
    // plain QDialog could accept, reject or click.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(edit, key);
        QTest::keyClick(&dialog, key);
        QTest::keyClick(ok, key);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // A key event with no key code but with text, as input methods send, must still reach the
    // edit.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("加速"),
                        Qt::NoModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("ab加速"));
}

namespace {
// A window that gives Enter a meaning of its own, as the login window does.
class EnterDialog : public CSkinDialog {
public:
    EnterDialog() : CSkinDialog(1, QSize(60, 40)) {}
    int enters = 0;

protected:
    // Returning true consumes the key, and every other key is passed to the base handler.
    bool PreTranslateKeyPress(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) {
            ++enters;
            return true;
        }
        return CSkinDialog::PreTranslateKeyPress(event);
    }
};
}  // namespace

TEST_F(SkinDialogTest, DerivedWindowsSeeEveryKeyPressFirst) {
    EnterDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    // Return is counted by the override, and Escape then reaches the base handler, which does not
    // close the window either.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.enters, 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SkinDialogTest, PressOnTheFaceDragsAndPressOnAButtonDoesNot) {
    CSkinDialog dialog(1, QSize(60, 40));
    dialog.LoadSkin(QStringLiteral("t"));
    CSkinButton button(&dialog);
    dialog.LayoutButton(button, QStringLiteral("K"));
    // The position is read after show() because showing may move the window.
    dialog.move(100, 100);
    dialog.show();
    const QPoint start = dialog.pos();

    // On the button: the button takes the press; the window stays.
    Press(&button, QPoint(5, 5));
    MoveHeld(&dialog, QPoint(40, 30));
    Release(&button, QPoint(5, 5));
    EXPECT_EQ(dialog.pos(), start);

    // Beside it, on the face: the window follows the mouse.
    Press(&dialog, QPoint(5, 5));
    MoveHeld(&dialog, QPoint(35, 25));
    Release(&dialog, QPoint(35, 25));
    // Each event's global position is mapped before the window moves, so the drag is (35, 25) -
    // (5, 5) = (30, 20).
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
}
