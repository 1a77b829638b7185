#pragma once
// Drawing primitives of the shipped skin: one dark navy face with a teal glow, rounded
// outline, panels, input wells, the emblem and wordmark, and the button styles in their four
// states. Everything is drawn with QPainter; the outline masks are drawn without smoothing so
// that only exact key-colour pixels lie outside the window.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace art {

QFont UiFont(int pixelSize, int weight = QFont::Normal);

// Background of every face: navy gradient, corner glows, a header band of the given height
// closed by a glowing teal rule.
void PaintFaceBase(QPainter& p, QSize size, int headerHeight);
// A raised panel with an optional heading (accent bar + title) at its top.
void PaintPanel(QPainter& p, const QRectF& rect, const QString& title = {});
// The sunken well an edit box, combo box or list sits in.
void PaintWell(QPainter& p, const QRectF& rect);
// The emblem: three forward chevrons in a rounded tile.
void PaintEmblem(QPainter& p, const QRectF& rect);
// "Larkway" in a white-to-cyan gradient, its cap height about pixelSize.
void PaintWordmark(QPainter& p, const QPointF& baselineLeft, int pixelSize);
void PaintText(QPainter& p, const QRectF& rect, const QString& text, QRgb colour, int pixelSize,
               int flags = Qt::AlignLeft | Qt::AlignVCenter, int weight = QFont::Normal);
// A soft dotted network motif (nodes joined by arcs) inside rect.
void PaintNetworkMotif(QPainter& p, const QRectF& rect);

// Black inside a rectangle with rounded corners of the given radius, key colour outside.
QImage RoundedOutlineMask(QSize size, int radius);
// Cuts the face to the mask (key colour outside) and draws a crisp outline along its edge.
void ApplyOutline(QImage& face, const QImage& mask);

enum class ButtonStyle {
    Primary,    // teal call to action
    Go,         // the big connect button
    Stop,       // the big disconnect button
    Secondary,  // outlined navy button
    Link,       // text link
    Minimize,   // title-bar glyphs
    Close,
};

enum class ButtonState { Pressed, Normal, Hover, Disabled };

void PaintButton(QPainter& p, const QRectF& rect, ButtonStyle style, ButtonState state,
                 const QString& caption);
// The four-frame strip (pressed, normal, hover, disabled) of a button placed at `place` on the
// face: each frame shows the face behind the button, so rounded shapes blend into it.
QImage ButtonStrip(const QImage& face, const QRect& place, ButtonStyle style,
                   const QString& caption);

}  // namespace art
