/*
 * Frameless fixed-size dialog whose face, outline and buttons come from a skin INI section.
 * LoadSkin reads the background and mask pictures and turns the mask into a window region.
 * LayoutButton places each CSkinButton from its key. An application-wide event filter swallows
 * Return, Enter and Escape aimed at the dialog or its children. Dragging the face moves the
 * window.
 */
#include "skin/CSkinDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "core/ProgramPaths.h"
#include "skin/ButtonLayout.h"
#include "skin/CSkinButton.h"
#include "skin/FaceStyle.h"
#include "skin/IniFile.h"
#include "skin/MaskRegion.h"
#include "skin/SkinImage.h"
#include "skin/SkinPalette.h"

namespace {
const QString kDefaultPicture = QStringLiteral("image\\background.bmp");
}

CSkinDialog::CSkinDialog(int templateId, QSize templateSize, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(DluSize(templateSize.width(), templateSize.height()));
    skin::ApplyFaceStyle(this);
    // Installed on the application, so a key press for any child passes through eventFilter before
    // the child sees it.
    qApp->installEventFilter(this);
}

CSkinDialog::~CSkinDialog() = default;

void CSkinDialog::LoadSkin(const QString& settingsFile, const QString& layoutName) {
    // An empty file name leaves the face, the outline and the stored layout name unchanged.
    if (settingsFile.isEmpty()) return;
    // Stored for the two-argument LayoutButton, which reads the same section later.
    layoutName_ = layoutName;
    const QString directory = ProgramDirectory();
    const IniFile ini(directory, settingsFile);
    QString path;
    ini.GetValue(&path, skin::kLayoutValueChars, layoutName, u"_win", u"background",
                 kDefaultPicture);
    const QImage face = LoadSkinImage(directory, path);
    // A missing picture clears the background, and paintEvent then paints nothing.
    background_ = face.isNull() ? QPixmap() : QPixmap::fromImage(face);

    // Without a "mask" key the outline comes from the face picture itself.
    const QString facePath = path;
    // path is reused here: it now receives the mask path, which defaults to the face path just
    // read.
    ini.GetValue(&path, skin::kLayoutValueChars, layoutName, u"_win", u"mask", facePath);
    mask_ = LoadSkinImage(directory, path);
    ApplyOutline();
    update();
}

void CSkinDialog::ApplyOutline() {
    // A missing mask leaves whatever mask the window already had.
    if (mask_.isNull()) return;
    const QRegion region = skin::RegionFromMask(mask_, skin::kKeyColour, 0);
    // setMask treats an empty region as "no mask"; an all-magenta outline hides the window
    // instead, with a region that lies outside it.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

bool CSkinDialog::LayoutButton(CSkinButton& button, const QString& key,
                               const QString& settingsFile, const QString& layoutName) {
    button.setObjectName(key);
    const QString directory = ProgramDirectory();
    const IniFile ini(directory, settingsFile);
    QString value;
    ini.GetValue(&value, skin::kLayoutValueChars, layoutName, u"_buttons", key, u"");
    const std::optional<skin::ButtonLayout> layout = skin::ParseButtonLayout(value);
    // Without at least seven fields, the button keeps everything but its new object name.
    if (!layout) return false;
    button.SetToolTipText(layout->toolTip);
    // A failed strip load does not stop the geometry below from applying. The button then draws
    // its plain face.
    button.LoadStrip(directory, layout->stripPath, layout->width, layout->height,
                     layout->frameFlag);
    // Negative sizes are clamped to zero before they reach setGeometry.
    button.setGeometry(layout->left, layout->top, qMax(0, layout->width),
                       qMax(0, layout->height));
    button.update();
    return true;
}

bool CSkinDialog::LayoutButton(CSkinButton& button, const QString& key) {
    return LayoutButton(button, key, kSettingsFileName, layoutName_);
}

bool CSkinDialog::PreTranslateKeyPress(QKeyEvent* event) {
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool CSkinDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at this dialog or one of its descendants are swallowed. Keys for
    // other windows pass through.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if ((widget == this || isAncestorOf(widget)) &&
            PreTranslateKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CSkinDialog::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event) {
    // Presses reach the dialog only where no control took them: that is the face.
    if (event->button() == Qt::LeftButton) {
        QWindow* window = windowHandle();
        // startSystemMove hands the drag to the window system. Only when it is unavailable does
        // the dialog follow the mouse itself, from the offset of the press.
        if (window == nullptr || !window->startSystemMove()) {
            followingMouse_ = true;
            dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
    if (followingMouse_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    QDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) followingMouse_ = false;
    QDialog::mouseReleaseEvent(event);
}
