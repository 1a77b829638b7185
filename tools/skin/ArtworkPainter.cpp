/*
 * Renders the skin's artwork with QPainter. File-local helpers build colours, glows, captions and
 * one painter per kind of button, and the exported functions paint a window face, its panels,
 * wells, emblem, wordmark and network motif. Button drawing starts in PaintButton, which switches
 * on the style to a filled, outlined, link or title-glyph painter. Each of those reads the state
 * to pick its colours and a one-pixel press offset. ButtonStrip calls PaintButton once per state
 * over copies of the face. RoundedOutlineMask and ApplyOutline work pixel by pixel on the finished
 * face, so they run after all painting, and both use the key colour to mark pixels outside the
 * window.
 */
#include "ArtworkPainter.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "skin/SkinPalette.h"

namespace art {
namespace {

// Returns the colour with the given alpha (0–255), replacing whatever alpha the QRgb carried.
QColor Alpha(QRgb rgb, int alpha) {
    QColor c(rgb);
    c.setAlpha(alpha);
    return c;
}

// Linear blend per channel, where t=0 gives a and t=1 gives b. For example, red 0x20 mixed with
// white at t=0.25 gives 0.1255*0.75+0.25 ≈ 0.344, about 0x58. The result is always opaque because
// the alpha of both inputs is ignored.
QColor Mix(QRgb a, QRgb b, double t) {
    return QColor::fromRgbF(qRed(a) / 255.0 * (1 - t) + qRed(b) / 255.0 * t,
                            qGreen(a) / 255.0 * (1 - t) + qGreen(b) / 255.0 * t,
                            qBlue(a) / 255.0 * (1 - t) + qBlue(b) / 255.0 * t);
}

// Fills a square of side 2*radius around centre. Alpha falls from the given value to a third at
// 55% of the radius and to zero at the rim, so the square's corners stay clear. Centres may lie
// off the image, and then only the overlap shows.
void Glow(QPainter& p, const QPointF& centre, double radius, QRgb colour, int alpha) {
    QRadialGradient g(centre, radius);
    g.setColorAt(0, Alpha(colour, alpha));
    g.setColorAt(0.55, Alpha(colour, alpha / 3));
    g.setColorAt(1, Alpha(colour, 0));
    p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), g);
}

// Horizontal rule at y that fades out at both ends. A 1 px core peaks at alpha 230 in the middle
// of the span, and a 5 px soft band from y-2 to y+3 peaks at alpha 50.
void GlowRule(QPainter& p, double y, double x0, double x1, QRgb colour) {
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, Alpha(colour, 0));
    g.setColorAt(0.5, Alpha(colour, 230));
    g.setColorAt(1, Alpha(colour, 0));
    p.fillRect(QRectF(x0, y, x1 - x0, 1), g);
    QLinearGradient soft(x0, 0, x1, 0);
    soft.setColorAt(0, Alpha(colour, 0));
    soft.setColorAt(0.5, Alpha(colour, 50));
    soft.setColorAt(1, Alpha(colour, 0));
    p.fillRect(QRectF(x0, y - 2, x1 - x0, 5), soft);
}

// The optional shadow is a black alpha-90 copy 1 px lower, drawn first so the caption covers it.
void PaintCaption(QPainter& p, const QRectF& rect, const QString& caption, const QColor& colour,
                  int pixelSize, int weight, bool shadow) {
    p.setFont(UiFont(pixelSize, weight));
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 90));
        p.drawText(rect.translated(0, 1), Qt::AlignCenter, caption);
    }
    p.setPen(colour);
    p.drawText(rect, Qt::AlignCenter, caption);
}

// Six-vertex bolt scaled to box, with every vertex given as a fraction of the width and height. It
// starts at the top point 62% across, reaches the bottom at 34% across, and closes back to the
// start.
void PaintBolt(QPainter& p, const QRectF& box, const QColor& colour) {
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath bolt;
    bolt.moveTo(x + w * 0.62, y);
    bolt.lineTo(x + w * 0.12, y + h * 0.56);
    bolt.lineTo(x + w * 0.46, y + h * 0.56);
    bolt.lineTo(x + w * 0.34, y + h);
    bolt.lineTo(x + w * 0.9, y + h * 0.4);
    bolt.lineTo(x + w * 0.55, y + h * 0.4);
    bolt.closeSubpath();
    p.fillPath(bolt, colour);
}

// Colour set of a filled button: the top and bottom of the gradient, the 1 px border and the
// caption. States change a copy of it, never the style's base.
struct Fill {
    QRgb top;
    QRgb bottom;
    QRgb border;
    QRgb text;
};

// Filled call-to-action buttons (Primary, Go, Stop) share one construction.
void PaintFilledButton(QPainter& p, const QRectF& outer, ButtonState state, const Fill& base,
                       const QString& caption, bool big, bool stopIcon) {
    // The 3 px inset leaves room inside the frame for the hover halo, which is at most 3 px wide.
    // Big buttons get a radius of half their height, which makes them pills; small ones get a
    // fixed 6 px radius.
    const QRectF body = outer.adjusted(3, 3, -3, -3);
    const double radius = big ? body.height() / 2 : 6;
    Fill f = base;
    // Hover lightens the top by 22% and the bottom by 12% toward white, so the gradient keeps its
    // direction but brightens.
    if (state == ButtonState::Hover) {
        f.top = Mix(base.top, 0xFFFFFF, 0.22).rgb();
        f.bottom = Mix(base.bottom, 0xFFFFFF, 0.12).rgb();
        // A soft halo in the frame's margin.
        for (int i = 3; i >= 1; --i) {
            // Rings are drawn outside-in: i=3 at alpha 34, i=2 at 68 and i=1 at 102. The overlaps
            // build up density toward the body, and the halo fades outward.
            p.setPen(Qt::NoPen);
            p.setBrush(Alpha(base.top, 34 * (4 - i)));
            p.drawRoundedRect(body.adjusted(-i, -i, i, i), radius + i, radius + i);
        }
    } else if (state == ButtonState::Pressed) {
        // Pressed swaps the ends: the top takes the darkened base bottom and the bottom takes the
        // base top. This inverts the gradient so the button looks sunken.
        f.top = Mix(base.bottom, 0x000000, 0.22).rgb();
        f.bottom = Mix(base.top, 0x000000, 0.08).rgb();
    } else if (state == ButtonState::Disabled) {
        // Disabled replaces all four colours regardless of the base, so every filled style looks
        // alike when disabled.
        f = {skin::kDisabledFill, Mix(skin::kDisabledFill, 0x000000, 0.2).rgb(),
             qRgb(0x33, 0x45, 0x5C), skin::kDisabledText};
    }
    // The 0.5 px inset puts the 1 px border on pixel centres so it renders crisply.
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(f.top));
    g.setColorAt(1, QColor(f.bottom));
    p.setPen(QPen(QColor(f.border), 1));
    p.setBrush(g);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (state == ButtonState::Normal || state == ButtonState::Hover) {
        // Glass highlight over the upper half.
        QPainterPath shine;
        // The shine is inset 1.5 px at the top and sides and cut off at mid-height. It fades from
        // white (alpha 70 on big buttons, 60 on small) to clear at the body's centre line.
        shine.addRoundedRect(body.adjusted(1.5, 1.5, -1.5, -body.height() / 2), radius - 1,
                             radius - 1);
        QLinearGradient sg(body.topLeft(), QPointF(body.left(), body.center().y()));
        sg.setColorAt(0, QColor(255, 255, 255, big ? 70 : 60));
        sg.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(shine, sg);
    } else if (state == ButtonState::Pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 70), 2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(body.left() + radius, body.top() + 2),
                   QPointF(body.right() - radius, body.top() + 2));
    }
    // Pressed content moves 1 px right and down, which together with the inverted gradient reads
    // as a push.
    const QPointF shift = state == ButtonState::Pressed ? QPointF(1, 1) : QPointF(0, 0);
    const QColor text(f.text);
    if (big) {
        // The icon, a 10 px gap and the caption are centred as one group. For example, a body 50
        // px high gives a 21 px icon; with a 60 px caption the group is 91 px wide and starts 45.5
        // px left of the body centre. The caption is measured with the same 22 px bold font that
        // draws it.
        const double iconSize = body.height() * 0.42;
        const QFont font = UiFont(22, QFont::Bold);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(caption);
        const double gap = 10;
        const double total = iconSize + gap + textWidth;
        const double x0 = body.center().x() - total / 2 + shift.x();
        const QRectF icon(x0, body.center().y() - iconSize / 2 + shift.y(), iconSize, iconSize);
        // Stop draws a rounded square inset 3 px in the icon box, and the other big buttons draw
        // the bolt.
        if (stopIcon) {
            p.setPen(Qt::NoPen);
            p.setBrush(text);
            p.drawRoundedRect(icon.adjusted(3, 3, -3, -3), 3, 3);
        } else {
            PaintBolt(p, icon, text);
        }
        // The text box spans the full body height, so AlignVCenter lines the caption up with the
        // icon's centre.
        const QRectF textRect(icon.right() + gap, body.top() + shift.y(), textWidth + 4,
                              body.height());
        p.setFont(font);
        // Disabled captions get no shadow here, just as the small-button path passes shadow=false
        // for that state.
        if (state != ButtonState::Disabled) {
            p.setPen(QColor(0, 0, 0, 80));
            p.drawText(textRect.translated(0, 1), Qt::AlignVCenter | Qt::AlignLeft, caption);
        }
        p.setPen(text);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, caption);
    } else {
        PaintCaption(p, body.translated(shift), caption, text, 14, QFont::Bold,
                     state != ButtonState::Disabled);
    }
}

// Outlined button: a translucent fill and 1 px border inset 1.5 px, with colours switched by
// state. Only hover adds a sheen, and only pressed shifts the caption.
void PaintSecondary(QPainter& p, const QRectF& outer, ButtonState state, const QString& caption) {
    const QRectF body = outer.adjusted(1.5, 1.5, -1.5, -1.5);
    // These are the Normal colours; the switch overrides them for the other three states.
    QColor fill(255, 255, 255, 16), border = Alpha(skin::kWellBorder, 255);
    QColor text(skin::kTextPrimary);
    QPointF shift(0, 0);
    switch (state) {
        case ButtonState::Hover:
            fill = Alpha(skin::kTeal, 46);
            border = QColor(skin::kTeal);
            text = QColor(255, 255, 255);
            break;
        case ButtonState::Pressed:
            fill = QColor(0, 0, 0, 70);
            border = QColor(skin::kTealDark);
            text = QColor(skin::kCyanGlow);
            shift = {1, 1};
            break;
        case ButtonState::Disabled:
            fill = QColor(255, 255, 255, 6);
            border = QColor(0x2A, 0x3A, 0x4E);
            text = QColor(skin::kDisabledText);
            break;
        case ButtonState::Normal: break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 4, 4);
    if (state == ButtonState::Hover) {
        // The hover sheen fades from white alpha 40 at the top to clear at mid-height.
        QLinearGradient g(body.topLeft(), body.bottomLeft());
        g.setColorAt(0, QColor(255, 255, 255, 40));
        g.setColorAt(0.5, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 3, 3);
    }
    PaintCaption(p, body.translated(shift), caption, text, 12, QFont::Medium, false);
}

// Text-only link that changes colour by state and gains an underline on hover and press.
void PaintLink(QPainter& p, const QRectF& outer, ButtonState state, const QString& caption) {
    QColor text(skin::kTeal);
    QPointF shift(0, 0);
    if (state == ButtonState::Hover) text = QColor(skin::kCyanGlow);
    if (state == ButtonState::Pressed) {
        text = QColor(skin::kTealDark);
        shift = {1, 1};
    }
    if (state == ButtonState::Disabled) text = QColor(skin::kDisabledText);
    const QFont font = UiFont(12);
    p.setFont(font);
    p.setPen(text);
    const QRectF rect = outer.translated(shift);
    p.drawText(rect, Qt::AlignCenter, caption);
    if (state == ButtonState::Hover || state == ButtonState::Pressed) {
        const double w = QFontMetricsF(font).horizontalAdvance(caption);
        // The underline sits 9 px below the text centre, rounded to a whole pixel and then offset
        // by 0.5 so the 1 px pen covers one row. For example, a centre at 20.3 gives
        // round(29.3)+0.5 = 29.5. Its length equals the measured caption width.
        const double y = std::round(rect.center().y() + 9) + 0.5;
        p.setPen(QPen(text, 1));
        p.drawLine(QPointF(rect.center().x() - w / 2, y), QPointF(rect.center().x() + w / 2, y));
    }
}

// Title-bar glyph: a cross when close is true, otherwise a flat bar. Hover and press add a rounded
// background, red for close and translucent white for minimize.
void PaintTitleGlyph(QPainter& p, const QRectF& outer, ButtonState state, bool close) {
    const QRectF body = outer.adjusted(1, 1, -1, -1);
    QColor glyph(skin::kTextSecondary);
    if (state == ButtonState::Hover || state == ButtonState::Pressed) {
        QColor bg = close ? QColor(skin::kCloseRed) : QColor(255, 255, 255, 40);
        // Pressed darkens the close red with darker(130), about 77% brightness, or switches
        // minimize to translucent black.
        if (state == ButtonState::Pressed) bg = close ? bg.darker(130) : QColor(0, 0, 0, 80);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(body, 4, 4);
        glyph = QColor(255, 255, 255);
    }
    if (state == ButtonState::Disabled) glyph = QColor(skin::kDisabledText);
    // The glyph centre moves 1 px when pressed, like the caption shift of the other styles.
    const QPointF c = body.center() + (state == ButtonState::Pressed ? QPointF(1, 1) : QPointF());
    p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        // Each cross arm reaches 4.5 px from the centre in both axes, giving a 9 px X with round
        // caps.
        p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
    } else {
        p.drawLine(c + QPointF(-5, 0.5), c + QPointF(5, 0.5));
    }
}

}  // namespace

// Builds the UI font from a fallback list of families ending in generic sans serif, at an exact
// pixel size. The weight arrives as an int and is cast to QFont::Weight, so callers may pass enum
// values.
QFont UiFont(int pixelSize, int weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Paints layers, each over the last. First comes a vertical navy gradient, then two corner glows
// sized from the longer side and centred just outside the face: teal at the top left and blue at
// the bottom right. After those come the header sheen with its streaks, and finally the teal rule
// on the header's bottom edge.
void PaintFaceBase(QPainter& p, QSize size, int headerHeight) {
    const double w = size.width(), h = size.height();
    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(0x10, 0x27, 0x47));
    base.setColorAt(0.45, QColor(skin::kNavy));
    base.setColorAt(1, QColor(skin::kNavyDeep));
    p.fillRect(QRectF(0, 0, w, h), base);

    // For example, a 640×480 face gets a teal glow centred at (76.8, -24) with radius 352, so only
    // its lower-right part lands on the face.
    Glow(p, QPointF(w * 0.12, -h * 0.05), std::max(w, h) * 0.55, skin::kTeal, 52);
    Glow(p, QPointF(w * 1.02, h * 1.05), std::max(w, h) * 0.6, qRgb(0x2E, 0x4F, 0xD8), 42);

    // Header band: a lighter sheen with faint speed streaks.
    QLinearGradient sheen(0, 0, 0, headerHeight);
    sheen.setColorAt(0, QColor(255, 255, 255, 20));
    sheen.setColorAt(1, QColor(255, 255, 255, 4));
    p.fillRect(QRectF(0, 0, w, headerHeight), sheen);
    // The clip is set between save and restore so painting after the streaks is not confined to
    // the header.
    p.save();
    p.setClipRect(QRectF(0, 0, w, headerHeight));
    // Seven streaks start at 45% of the width and step 8% apart, reaching 93%. Alpha cycles
    // through 9, 12 and 15 and the pen alternates between 1 and 2 px, so neighbouring streaks
    // differ.
    for (int i = 0; i < 7; ++i) {
        const double x = w * 0.45 + i * w * 0.08;
        QLinearGradient streak(x, 0, x + headerHeight, headerHeight);
        streak.setColorAt(0, QColor(255, 255, 255, 0));
        streak.setColorAt(0.5, QColor(255, 255, 255, 9 + (i % 3) * 3));
        streak.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(QPen(QBrush(streak), 1 + (i % 2)));
        // Each streak rises from the header's bottom to its top across 0.9 header heights, so its
        // slope depends only on headerHeight.
        p.drawLine(QPointF(x, headerHeight), QPointF(x + headerHeight * 0.9, 0));
    }
    p.restore();
    // The rule comes after restore so its soft band can spill 3 px below the header.
    GlowRule(p, headerHeight, 0, w, skin::kTeal);
}

// Panel: a translucent vertical gradient in an 8 px-radius box with a 1 px border and a faint
// highlight inside the top edge. A non-empty title adds a 3×13 teal accent bar and a 13 px bold
// heading; an empty title draws no heading.
void PaintPanel(QPainter& p, const QRectF& rect, const QString& title) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, Alpha(skin::kNavyLight, 215));
    g.setColorAt(1, Alpha(skin::kPanel, 190));
    p.setPen(QPen(Alpha(skin::kPanelBorder, 255), 1));
    p.setBrush(g);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // A faint top highlight line.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.drawLine(QPointF(rect.left() + 8, rect.top() + 1.5), QPointF(rect.right() - 8, rect.top() + 1.5));
    if (!title.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(skin::kTeal));
        p.drawRoundedRect(QRectF(rect.left() + 10, rect.top() + 9, 3, 13), 1.5, 1.5);
        PaintText(p, QRectF(rect.left() + 19, rect.top() + 6, rect.width() - 30, 19), title,
                  skin::kTextPrimary, 13, Qt::AlignLeft | Qt::AlignVCenter, QFont::Bold);
    }
}

void PaintWell(QPainter& p, const QRectF& rect) {
    p.setPen(QPen(QColor(skin::kWellBorder), 1));
    p.setBrush(QColor(skin::kWell));
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawLine(QPointF(rect.left() + 4, rect.top() + 1.5), QPointF(rect.right() - 4, rect.top() + 1.5));
}

void PaintEmblem(QPainter& p, const QRectF& rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, QColor(skin::kCyanGlow));
    g.setColorAt(0.5, QColor(skin::kTeal));
    g.setColorAt(1, QColor(0x2E, 0x5B, 0xE0));
    // The corner radius is 26% of the width, and the shine over the upper half uses a radius 1 px
    // smaller to stay inside it.
    const double r = rect.width() * 0.26;
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(rect, r, r);
    QPainterPath shine;
    shine.addRoundedRect(rect.adjusted(1, 1, -1, -rect.height() / 2), r - 1, r - 1);
    p.fillPath(shine, QColor(255, 255, 255, 45));
    // Three forward chevrons, brightest in front.
    const double s = rect.width();
    // Chevrons start at 20%, 40% and 60% of the width and are each 20% wide. Their alpha is 110,
    // 180 and 250 from left to right, with a pen 9% of the width.
    for (int i = 0; i < 3; ++i) {
        const double x = rect.left() + s * (0.2 + 0.2 * i);
        QPainterPath chevron;
        chevron.moveTo(x, rect.top() + s * 0.26);
        chevron.lineTo(x + s * 0.2, rect.center().y());
        chevron.lineTo(x, rect.bottom() - s * 0.26);
        p.setPen(QPen(QColor(255, 255, 255, 110 + 70 * i), s * 0.09, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    }
}

// The text becomes a path so it can take a gradient. A black alpha-90 copy 1.5 px lower is filled
// first, then the path itself with a diagonal gradient across its bounding box.
void PaintWordmark(QPainter& p, const QPointF& baselineLeft, int pixelSize) {
    QPainterPath path;
    const QFont font = UiFont(pixelSize, QFont::Black);
    path.addText(baselineLeft, font, QStringLiteral("Larkway"));
    const QRectF box = path.boundingRect();
    p.fillPath(path.translated(0, 1.5), QColor(0, 0, 0, 90));
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.6, QColor(0xD6, 0xF8, 0xFF));
    g.setColorAt(1, QColor(skin::kCyanGlow));
    p.fillPath(path, g);
}

// Leaves the font and pen set on p after drawing.
void PaintText(QPainter& p, const QRectF& rect, const QString& text, QRgb colour, int pixelSize,
               int flags, int weight) {
    p.setFont(UiFont(pixelSize, weight));
    p.setPen(QColor(colour));
    p.drawText(rect, flags, text);
}

// Everything is clipped to rect between save and restore. The dot grid, one dot every 14 px
// starting 8 px in, goes first. Dashed arcs join consecutive nodes next, and each node's glow and
// dot come last so they sit on top of the arcs.
void PaintNetworkMotif(QPainter& p, const QRectF& rect) {
    p.save();
    p.setClipRect(rect);
    // Dot grid.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 14));
    for (double y = rect.top() + 8; y < rect.bottom(); y += 14)
        for (double x = rect.left() + 8; x < rect.right(); x += 14)
            p.drawEllipse(QPointF(x, y), 0.9, 0.9);
    // Nodes joined by arcs.
    const QPointF nodes[] = {
        {rect.left() + rect.width() * 0.08, rect.top() + rect.height() * 0.72},
        {rect.left() + rect.width() * 0.3, rect.top() + rect.height() * 0.35},
        {rect.left() + rect.width() * 0.55, rect.top() + rect.height() * 0.62},
        {rect.left() + rect.width() * 0.78, rect.top() + rect.height() * 0.28},
        {rect.left() + rect.width() * 0.94, rect.top() + rect.height() * 0.6},
    };
    p.setBrush(Qt::NoBrush);
    // Five nodes give four arcs, each linking node i to node i+1.
    for (int i = 0; i + 1 < 5; ++i) {
        QPainterPath arc;
        arc.moveTo(nodes[i]);
        // The control point is the midpoint raised by 18% of the height, so every arc bows upward.
        const QPointF mid = (nodes[i] + nodes[i + 1]) / 2 - QPointF(0, rect.height() * 0.18);
        arc.quadTo(mid, nodes[i + 1]);
        p.setPen(QPen(Alpha(skin::kTeal, 55), 1.2, Qt::DashLine));
        p.drawPath(arc);
    }
    for (const QPointF& n : nodes) {
        Glow(p, n, 12, skin::kTeal, 90);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(skin::kCyanGlow));
        p.drawEllipse(n, 2.2, 2.2);
    }
    p.restore();
}

QImage RoundedOutlineMask(QSize size, int radius) {
    QImage mask(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Distance from the nearest corner circle's centre, measured at the pixel centre.
            const double cx = x < radius ? radius : (x >= w - radius ? w - radius : x + 0.5);
            const double cy = y < radius ? radius : (y >= h - radius ? h - radius : y + 0.5);
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            row[x] = dx * dx + dy * dy <= double(radius) * radius ? qRgb(0, 0, 0)
                                                                  : skin::kKeyColour;
        }
    }
    return mask;
}

void ApplyOutline(QImage& face, const QImage& mask) {
    // Converting to RGB32 makes setPixel take plain RGB values; any alpha in the face is dropped.
    face = face.convertToFormat(QImage::Format_RGB32);
    const int w = face.width(), h = face.height();
    // Positions outside the image count as outside, so the image border itself receives the
    // outline.
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask.pixel(x, y) != skin::kKeyColour;
    };
    // Checks the 3×3 neighbourhood before the 5×5 one, which costs up to 34 mask reads per pixel.
    // A pixel with any outside 8-neighbour is ring 1; one with an outside pixel only two steps
    // away is ring 2.
    const auto ringOf = [&](int x, int y) {
        // 1 on the edge, 2 just inside it, 0 elsewhere.
        for (int ring = 1; ring <= 2; ++ring)
            for (int dy = -ring; dy <= ring; ++dy)
                for (int dx = -ring; dx <= ring; ++dx)
                    if (!inside(x + dx, y + dy)) return ring;
        return 0;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Mask-outside pixels are overwritten with the exact key colour, so nothing painted
            // survives there.
            if (!inside(x, y)) {
                face.setPixel(x, y, skin::kKeyColour);
                continue;
            }
            const int ring = ringOf(x, y);
            const QColor under(face.pixel(x, y));
            if (ring == 1) {
                // Adding 0.25 to t makes the outline weight run from 1.0 on the top row, which is
                // pure outline colour, to about 0.6 on the bottom row.
                const double t = 0.35 + 0.4 * (1.0 - double(y) / h);  // brighter at the top
                face.setPixel(x, y, Mix(under.rgb(), skin::kOutline, t + 0.25).rgb());
            } else if (ring == 2) {
                // The ring just inside the edge is lightened 6% toward white.
                face.setPixel(x, y, Mix(under.rgb(), 0xFFFFFF, 0.06).rgb());
            }
        }
    }
}

// Turns on shape and text antialiasing on p, and both stay on after return. Primary, Go and Stop
// share the filled painter with their own colour sets. Go and Stop use the big pill layout, and
// only Stop uses the square icon.
void PaintButton(QPainter& p, const QRectF& rect, ButtonStyle style, ButtonState state,
                 const QString& caption) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (style) {
        case ButtonStyle::Primary:
            PaintFilledButton(p, rect, state,
                              {qRgb(0x2A, 0xD3, 0xD9), skin::kTealDark, qRgb(0x08, 0x6A, 0x80),
                               0xFFFFFF},
                              caption, false, false);
            break;
        case ButtonStyle::Go:
            PaintFilledButton(p, rect, state,
                              {qRgb(0x34, 0xDD, 0xE0), qRgb(0x0A, 0x86, 0xA8),
                               qRgb(0x07, 0x62, 0x7C), 0xFFFFFF},
                              caption, true, false);
            break;
        case ButtonStyle::Stop:
            PaintFilledButton(p, rect, state,
                              {qRgb(0xF7, 0x8D, 0x4F), skin::kEmberDark, qRgb(0x8E, 0x2E, 0x1C),
                               0xFFFFFF},
                              caption, true, true);
            break;
        case ButtonStyle::Secondary: PaintSecondary(p, rect, state, caption); break;
        case ButtonStyle::Link: PaintLink(p, rect, state, caption); break;
        case ButtonStyle::Minimize: PaintTitleGlyph(p, rect, state, false); break;
        case ButtonStyle::Close: PaintTitleGlyph(p, rect, state, true); break;
    }
}

// The strip holds four frames the size of place, side by side in ButtonState order. For example,
// an 80×30 button gives a 320×30 strip with the hover frame at x 160–239. Each frame gets the face
// pixels under the button and then the button, clipped so halos cannot spill into the next frame.
QImage ButtonStrip(const QImage& face, const QRect& place, ButtonStyle style,
                   const QString& caption) {
    const int w = place.width(), h = place.height();
    QImage strip(w * 4, h, QImage::Format_RGB32);
    // Navy fills the strip first, underneath the face copy.
    strip.fill(skin::kNavy);
    QPainter p(&strip);
    const ButtonState order[] = {ButtonState::Pressed, ButtonState::Normal, ButtonState::Hover,
                                 ButtonState::Disabled};
    const QImage behind = face.copy(place);
    for (int i = 0; i < 4; ++i) {
        const QRectF frame(i * w, 0, w, h);
        p.save();
        p.setClipRect(frame);
        p.drawImage(frame.topLeft(), behind);
        PaintButton(p, frame, style, order[i], caption);
        p.restore();
    }
    return strip;
}

}  // namespace art
