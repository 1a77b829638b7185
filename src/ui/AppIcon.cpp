/*
 * Draws the program's emblem, a rounded tile with a diagonal two-colour gradient and two white
 * chevrons, into transparent pixmaps at seven sizes from 16 to 256. It bundles them into one
 * QIcon, which is built once on the first call and returned by value after that.
 */
#include "ui/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>


namespace {

QPixmap DrawEmblem(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile is inset 4% on each side. At side 64 it spans 2.56 to 61.44, with a corner radius
    // of 14.08 and a chevron pen 7.68 wide.
    const QRectF tile(side * 0.04, side * 0.04, side * 0.92, side * 0.92);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x1f, 0xd1, 0xc4));
    fill.setColorAt(1, QColor(0x0b, 0x6e, 0xa8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, side * 0.22, side * 0.22);
    // Two chevrons pointing forward: speed.
    QPen pen(Qt::white, side * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (double x : {0.28, 0.50}) {
        QPainterPath chevron;
        chevron.moveTo(side * x, side * 0.28);
        chevron.lineTo(side * (x + 0.2), side * 0.5);
        chevron.lineTo(side * x, side * 0.72);
        p.drawPath(chevron);
    }
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    static const QIcon icon = [] {
        QIcon drawn;
        for (int side : {16, 24, 32, 48, 64, 128, 256}) drawn.addPixmap(DrawEmblem(side));
        return drawn;
    }();
    return icon;
}
