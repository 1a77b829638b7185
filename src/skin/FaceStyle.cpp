/*
 * Builds the look of plain controls on a skinned face from the skin palette. A style sheet written
 * with @name placeholders is filled in with the palette's colours. ApplyFaceStyle sets that sheet
 * on a dialog, together with a CJK-capable font and a palette for the roles the sheet leaves out.
 * StyleToolTips sets the application-wide tooltip palette. The two calls share no state and read
 * only the palette constants.
 */
#include "skin/FaceStyle.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include "skin/SkinPalette.h"

namespace skin {
namespace {

// The colour as #rrggbb, the form the sheet's colour values take.
QString Hex(QRgb rgb) { return QColor(rgb).name(); }

// Each @name in the sheet stands for a palette colour and is replaced before the sheet is
// returned, so the sheet is rebuilt at every call.
QString FaceStyleSheet() {
    QString css = QStringLiteral(
        "QLabel, QRadioButton, QCheckBox { color: @text; background: transparent; }"
        "QToolTip { color: @text; background: @panel; border: 1px solid @teal;"
        "  border-radius: 3px; padding: 3px 6px; }"
        "QLineEdit, QComboBox { background: @well; color: @text; border: 1px solid @wellBorder;"
        "  border-radius: 4px; padding: 2px 8px; selection-background-color: @tealDark; }"
        "QLineEdit:focus, QComboBox:focus, QComboBox:on { border-color: @teal; }"
        "QRadioButton::indicator, QCheckBox::indicator { width: 10px; height: 10px;"
        "  border: 1px solid @outline; background: @well; padding: 1px; }"
        "QRadioButton::indicator { border-radius: 6px; }"
        "QCheckBox::indicator { border-radius: 3px; }"
        "QRadioButton::indicator:hover, QCheckBox::indicator:hover { border-color: @teal; }"
        "QRadioButton::indicator:checked { border-color: @teal; background: qradialgradient("
        "  cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @glow, stop:0.5 @teal,"
        "  stop:0.62 @well, stop:1 @well); }"
        "QCheckBox::indicator:checked { border-color: @teal; background-color: @teal;"
        "  background-clip: content; }"
        "QComboBox QAbstractItemView { background: @panel; color: @text;"
        "  border: 1px solid @teal; selection-background-color: @tealDark; outline: 0; }"
        "QListView, QListWidget, QTreeView, QTreeWidget, QTableView { background: @well;"
        "  color: @text; border: 1px solid @panelBorder; gridline-color: @panelBorder;"
        "  selection-background-color: @tealDark; selection-color: #ffffff;"
        "  alternate-background-color: @panel; outline: 0; }"
        "QHeaderView::section { background: @navyLight; color: @secondary; border: none;"
        "  border-right: 1px solid @panelBorder; border-bottom: 1px solid @panelBorder;"
        "  padding: 4px 6px; }"
        "QProgressBar { background: #ffffff; border: 1px solid @panelBorder; border-radius: 3px;"
        "  color: @navy; text-align: center; }"
        "QProgressBar::chunk { background: rgb(0, 172, 222); }");
    // Longer names come before the names they begin with (@wellBorder before @well, @tealDark
    // before @teal, @panelBorder before @panel, @navyLight before @navy). Replacing @well first
    // would turn @wellBorder into a colour followed by "Border", so a new placeholder that starts
    // another one's name must keep this order.
    const std::pair<const char*, QRgb> colours[] = {
        {"@wellBorder", kWellBorder}, {"@well", kWell},         {"@text", kTextPrimary},
        {"@tealDark", kTealDark},     {"@teal", kTeal},         {"@panelBorder", kPanelBorder},
        {"@panel", kPanel},           {"@navyLight", kNavyLight}, {"@navy", kNavy},
        {"@secondary", kTextSecondary}, {"@outline", kOutline},
        {"@glow", kCyanGlow},
    };
    // Every occurrence of a name is replaced in one pass, so a colour used in several rules needs
    // only one entry.
    for (const auto& [name, rgb] : colours) css.replace(QLatin1String(name), Hex(rgb));
    return css;
}

}  // namespace

void ApplyFaceStyle(QWidget* dialog) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Sans Serif")});
    // A pixel size rather than a point size, so text keeps a fixed pixel height against the
    // pixel-sized artwork; of the families, the first one installed is used.
    font.setPixelSize(12);
    dialog->setFont(font);

    // Starts from the dialog's current palette, so roles not set here keep their values. The
    // disabled WindowText colour is set apart from the active one.
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, QColor(kNavy));
    pal.setColor(QPalette::WindowText, QColor(kTextPrimary));
    pal.setColor(QPalette::Text, QColor(kTextPrimary));
    pal.setColor(QPalette::Base, QColor(kWell));
    pal.setColor(QPalette::Button, QColor(kNavyLight));
    pal.setColor(QPalette::ButtonText, QColor(kTextPrimary));
    pal.setColor(QPalette::Light, QColor(kTextSecondary));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kDisabledText));
    pal.setColor(QPalette::ToolTipBase, QColor(kPanel));
    pal.setColor(QPalette::ToolTipText, QColor(kTextPrimary));
    dialog->setPalette(pal);
    // Set after the palette; where the sheet has a rule for a control, that rule decides over the
    // palette.
    dialog->setStyleSheet(FaceStyleSheet());
}

void StyleToolTips() {
    // Sets both the tooltip roles and Window/WindowText to the panel colours, starting from the
    // current tooltip palette so other roles stay as they were.
    QPalette pal = QToolTip::palette();
    pal.setColor(QPalette::ToolTipBase, QColor(kPanel));
    pal.setColor(QPalette::ToolTipText, QColor(kTextPrimary));
    pal.setColor(QPalette::Window, QColor(kPanel));
    pal.setColor(QPalette::WindowText, QColor(kTextPrimary));
    QToolTip::setPalette(pal);
}

}  // namespace skin
