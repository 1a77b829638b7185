#pragma once
// The base of the skinned windows: a frameless dialog of its template's size whose face is a
// picture, whose outline is cut from a mask picture (magenta is cut away), which is dragged by
// any point of its face, whose buttons are dressed and placed from the layout sections of
// setting.ini, and which Enter and Escape never close.
//
// A derived window: constructs the base with its template number and size in dialog units,
// creates its CSkinButtons and other controls, then calls LoadSkin(layoutName) and
// LayoutButton(button, key) for each of its button keys in order.

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "skin/DialogUnits.h"

class CSkinButton;
class QKeyEvent;

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSettingsFileName = "setting.ini";

    // templateSize is the dialog template's size in dialog units; the window keeps it.
    CSkinDialog(int templateId, QSize templateSize, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    int TemplateId() const { return templateId_; }

    // Face and outline from the section layoutName + "_win" of the settings file in the
    // program directory. Does nothing without a file name.
    void LoadSkin(const QString& settingsFile, const QString& layoutName);
    void LoadSkin(const QString& layoutName) { LoadSkin(kSettingsFileName, layoutName); }

    // Names the button after its key, then reads the key from layoutName + "_buttons": when the
    // value is complete, sets the tooltip, loads the strip and moves the button. False when the
    // value is missing or incomplete (the button stays as it was made).
    bool LayoutButton(CSkinButton& button, const QString& key, const QString& settingsFile,
                      const QString& layoutName);
    bool LayoutButton(CSkinButton& button, const QString& key);

    // The layout name given to the last LoadSkin (used by the two-argument LayoutButton).
    const QString& LayoutName() const { return layoutName_; }
    const QPixmap& Background() const { return background_; }
    const QImage& SkinMask() const { return mask_; }

    // Dialog units of the templates as pixels.
    static QRect DluRect(int left, int top, int width, int height) {
        return skin::DluRect(left, top, width, height);
    }
    static QSize DluSize(int width, int height) { return skin::DluSize(width, height); }

protected:
    // Every key press meant for this window or its controls passes here first; true consumes
    // it. The default consumes Enter and Escape so that neither closes the window.
    virtual bool PreTranslateKeyPress(QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyOutline();

    int templateId_;
    QString layoutName_;
    QPixmap background_;
    QImage mask_;
    bool followingMouse_ = false;
    QPoint dragOffset_;
};
