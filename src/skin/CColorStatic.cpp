/*
 * Paints the label's text itself, centred at the top in a pixel-sized sans font, instead of using
 * QLabel's drawing. Nothing fills the background.
 */
#include "skin/CColorStatic.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Arial (or the nearest sans face) sized so that one line is kFontCellHeight pixels tall.
QFont LabelFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(CColorStatic::kFontCellHeight);
    const int cell = QFontMetrics(font).height();
    // When a line of the face is taller than 16 pixels, the size shrinks in proportion. For
    // example, a 19-pixel line gives 16*16/19 = 13 pixels.
    if (cell > CColorStatic::kFontCellHeight)
        font.setPixelSize(CColorStatic::kFontCellHeight * CColorStatic::kFontCellHeight / cell);
    return font;
}

}  // namespace

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
}

CColorStatic::~CColorStatic() = default;

void CColorStatic::SetTextColor(const QColor& colour) { colour_ = colour; }

void CColorStatic::paintEvent(QPaintEvent*) {
    if (text().isEmpty()) return;
    QPainter painter(this);
    painter.setFont(LabelFont());
    painter.setPen(colour_);
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, text());
}
