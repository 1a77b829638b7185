// The message boxes the windows show, on the offscreen platform: their text must be readable over
// the skinned window that is active when they open.

#include "ui/QtMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "skin/FaceStyle.h"

namespace {

double Luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of the text's area has with that area's background (its
// corner pixel): what the glyphs' stems show against the box as drawn.
double DrawnTextContrast(QWidget* box, QLabel* label) {
    const QImage shot = box->grab().toImage();
    const QRect area(label->mapTo(box, QPoint(0, 0)), label->size());
    const QRgb background = shot.pixel(area.topLeft());
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(background, shot.pixel(x, y)));
    return best;
}

TEST(MessageBoxTest, TextIsReadableOverTheActiveSkinnedWindow) {
    QWidget skinned;
    skin::ApplyFaceStyle(&skinned);
    skinned.resize(360, 240);
    skinned.show();
    skinned.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&skinned));

    double contrast = 0;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        parent = box->parentWidget();
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        if (label && QTest::qWaitForWindowExposed(box)) contrast = DrawnTextContrast(box, label);
        box->button(QMessageBox::Ok)->click();
    });
    QTimer::singleShot(5000, [] {
        if (QWidget* open = QApplication::activeModalWidget()) open->close();
    });
    QtMessageBox().Show(QString::fromUtf8("无法访问服务器。\n请再次运行该程序。"), "Larkway",
                        MsgIcon::Error, MsgButtons::Ok);

    EXPECT_EQ(parent, &skinned) << "the box opens over the active window";
    // 4.5:1 is the usual least contrast for body text.
    EXPECT_GE(contrast, 4.5);
}

}  // namespace
