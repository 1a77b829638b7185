#pragma once
// A static text drawn in a colour of the program's choosing, in a fixed font, transparently
// over whatever lies beneath it. The text is set with setText as for any label.

#include <QColor>
#include <QLabel>

class CColorStatic : public QLabel {
    Q_OBJECT
public:
    static constexpr int kFontCellHeight = 16;

    explicit CColorStatic(QWidget* parent = nullptr);
    ~CColorStatic() override;

    // Takes effect at the next painting; does not repaint by itself.
    void SetTextColor(const QColor& colour);
    QColor TextColor() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_ = Qt::black;
};
