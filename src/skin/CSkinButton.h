#pragma once
// A push button drawn from a four-frame picture strip: pressed, normal, hover and disabled
// faces side by side, each as large as the button. It still clicks like any QPushButton.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <array>

class CSkinButton : public QPushButton {
    Q_OBJECT
public:
    // Frames in the order they sit in the strip, left to right.
    enum Frame { kPressedFrame = 0, kNormalFrame = 1, kHoverFrame = 2, kDisabledFrame = 3 };
    static constexpr int kFrameCount = 4;
    // Frames larger than this are refused (the button then draws its plain face).
    static constexpr int kMaxFrameSide = 4096;

    explicit CSkinButton(QWidget* parent = nullptr);
    ~CSkinButton() override;

    // Replaces the four frames with those cut from the picture at directory + relativePath,
    // each width x height, and sets the frame flag (its low 16 bits; nonzero draws a 3-D edge).
    // False when the picture could not be read (the button keeps no frames).
    bool LoadStrip(const QString& directory, const QString& relativePath, int width, int height,
                   int frameFlag);
    void SetToolTipText(const QString& text);
    // Colour of the caption; takes effect at the next painting.
    void SetTextColor(const QColor& colour);

    bool HasStrip() const { return !frames_[kNormalFrame].isNull(); }
    int FrameFlag() const { return frameFlag_; }
    bool IsHovering() const { return hovering_; }
    bool IsTrackingPress() const { return trackingPress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void CorrectStalePressedLook();
    void ClearFrames();

    std::array<QPixmap, kFrameCount> frames_;
    int frameFlag_ = 0;
    QColor textColour_;
    bool hovering_ = false;
    bool trackingPress_ = false;
    QPoint lastMousePos_;
};
