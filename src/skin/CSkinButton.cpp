/*
 * Paints a QPushButton from four cached frame pixmaps and keeps its own hover and press-tracking
 * state beside QPushButton's down state. The mouse handlers record the last cursor position and
 * whether a left press is being followed. paintEvent first reconciles the down state with that
 * position, then chooses a frame. Any missing frame falls back to the palette's button colour.
 */
#include "skin/CSkinButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QtWidgets/qdrawutil.h>
#include <cstdint>

#include "skin/SkinImage.h"

CSkinButton::CSkinButton(QWidget* parent) : QPushButton(parent) {
    // The painting covers the whole button: nothing underneath needs erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button held, which the hover test in mouseMoveEvent depends
    // on.
    setMouseTracking(true);
    // Not auto-default, so taking focus does not make this the dialog's default button.
    setAutoDefault(false);
    textColour_ = palette().color(QPalette::ButtonText);
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::ClearFrames() {
    for (QPixmap& frame : frames_) frame = QPixmap();
}

bool CSkinButton::LoadStrip(const QString& directory, const QString& relativePath, int width,
                            int height, int frameFlag) {
    ClearFrames();
    // The flag is stored even when the picture then fails to load. The old frames are already
    // cleared at that point.
    frameFlag_ = static_cast<std::int16_t>(frameFlag & 0xFFFF);
    const QImage strip = LoadSkinImage(directory, relativePath);
    if (strip.isNull()) return false;
    // A zero, negative or oversized size still returns true but leaves every frame empty, so the
    // button draws its plain fill.
    if (width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide) {
        // copy() fills what lies beyond a short strip; the frame is then only partly covered.
        const QImage opaque = strip.convertToFormat(QImage::Format_RGB32);
        // Frame i starts at x = i * width. With a width of 40, the hover frame is cut from x 80 to
        // 119.
        for (int i = 0; i < kFrameCount; ++i)
            frames_[i] = QPixmap::fromImage(opaque.copy(i * width, 0, width, height));
    }
    update();
    return true;
}

void CSkinButton::SetToolTipText(const QString& text) { setToolTip(text); }

void CSkinButton::SetTextColor(const QColor& colour) { textColour_ = colour; }

void CSkinButton::CorrectStalePressedLook() {
    if (!trackingPress_) return;
    // Compares the last recorded mouse position with the button's rectangle, not the live cursor.
    const bool overButton = rect().contains(lastMousePos_);
    if (overButton != isDown()) setDown(overButton);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    CorrectStalePressedLook();
    QPainter painter(this);
    const QRect item = rect();
    QRect caption = item.adjusted(2, 0, -2, 0);
    const QPalette& pal = palette();
    const auto drawFrame = [&](Frame frame) {
        if (frames_[frame].isNull())
            painter.fillRect(item, pal.color(QPalette::Active, QPalette::Button));
        else
            painter.drawPixmap(0, 0, frames_[frame]);
    };
    const auto drawCaption = [&](const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, text());
    };

    if (!isEnabled()) {
        drawFrame(kDisabledFrame);
        if (frameFlag_ != 0) qDrawWinPanel(&painter, item, pal, false);
        // Etched caption: a highlight copy with the grey copy one pixel up and left over it.
        drawCaption(pal.color(QPalette::Active, QPalette::Light));
        caption.translate(-1, -1);
        drawCaption(pal.color(QPalette::Disabled, QPalette::WindowText));
        return;
    }
    if (isDown()) {
        drawFrame(kPressedFrame);
        caption.translate(1, 1);
        if (frameFlag_ != 0) qDrawWinPanel(&painter, item, pal, true);
    } else {
        // Without a normal frame the face stays plain even if a hover frame exists. Hover needs
        // both frames.
        if (frames_[kNormalFrame].isNull())
            painter.fillRect(item, pal.color(QPalette::Active, QPalette::Button));
        else if (hovering_ && !frames_[kHoverFrame].isNull())
            painter.drawPixmap(0, 0, frames_[kHoverFrame]);
        else
            painter.drawPixmap(0, 0, frames_[kNormalFrame]);
        if (frameFlag_ != 0) qDrawWinPanel(&painter, item, pal, false);
    }
    drawCaption(textColour_);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    // While a left press is followed, leaving and re-entering the rectangle toggles the down look.
    if (trackingPress_ && (event->buttons() & Qt::LeftButton)) {
        const bool overButton = rect().contains(lastMousePos_);
        if (overButton != isDown()) {
            setDown(overButton);
            update();
        }
    } else if (!hovering_ && rect().contains(lastMousePos_)) {
        hovering_ = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The press ends hovering; the next move over the button asks for it again.
        hovering_ = false;
        QPushButton::mousePressEvent(event);
        trackingPress_ = true;
        update();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) trackingPress_ = false;
    QPushButton::mouseReleaseEvent(event);
    update();
}

void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click counts as a second press, so it gives a second click on release.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    // The synthetic press goes through this class's own handler, so hover and tracking reset
    // exactly as for a first press.
    mousePressEvent(&press);
    event->setAccepted(press.isAccepted());
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
    // Losing focus mid-press drops any mouse grab held by this button and stops tracking, so later
    // paints no longer correct the down look from old positions.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    trackingPress_ = false;
    QPushButton::focusOutEvent(event);
}
