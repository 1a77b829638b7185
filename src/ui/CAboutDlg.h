#pragma once
// The About box: an ordinary decorated dialog (not skinned) with the product name and
// version, a second line, and the product web site as a link. OK closes it.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

inline const QString kAboutVersionText = QStringLiteral("Larkway  Version 5.5");
inline const QString kAboutSecondLine = QStringLiteral("网络游戏加速器");

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIdOk = 1;
    static constexpr int kIdSiteLink = 1042;
    static constexpr int kFontPointSize = 8;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The dialog's font families, first choice first: the template's font, then the CJK
    // fonts a Linux desktop has.
    static QStringList FontFamilies();
    // The product web site the link opens.
    static QString SiteUrl();
};
