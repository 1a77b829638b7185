/*
 * Builds the About box directly from widgets placed at template coordinates: the version and
 * second-line labels, a default OK button that accepts, and a flat, underlined button that opens
 * the product site in the browser. The font and a fixed size are set on the dialog itself.
 */
#include "ui/CAboutDlg.h"

#include <QFont>
#include <algorithm>
#include <QLabel>
#include <QPushButton>

#include "core/MessageBoxPort.h"
#include "service/ServiceConfig.h"
#include "skin/DialogUnits.h"
#include "ui/AppIcon.h"
#include "ui/OpenPage.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    using skin::DluRect;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kProgramTitle);
    setWindowIcon(AppIcon());
    QFont font;
    font.setFamilies(FontFamilies());
    font.setPointSize(kFontPointSize);
    setFont(font);
    setFixedSize(skin::DluSize(235, 55));

    auto* version = new QLabel(kAboutVersionText, this);
    version->setObjectName("version");
    version->setGeometry(DluRect(40, 10, 134, 11));
    auto* secondLine = new QLabel(kAboutSecondLine, this);
    secondLine->setObjectName("second_line");
    secondLine->setGeometry(DluRect(39, 23, 119, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(kIdOk));
    ok->setGeometry(DluRect(180, 6, 50, 14));
    // OK is the default button, so Enter closes the box with Accepted. The link turns autoDefault
    // off so that focusing it never takes that role.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The framework's link control: the address underlined, opened in the default browser.
    auto* link = new QPushButton(SiteUrl(), this);
    link->setObjectName(QString::number(kIdSiteLink));
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral(
        "QPushButton { color: #0645ad; text-decoration: underline; border: none;"
        " text-align: left; padding: 0; background: transparent; }"));
    connect(link, &QPushButton::clicked, this, [] { OpenPageInBrowser(SiteUrl()); });
    // The whole address is shown, also when it is longer than the template's place for it.
    QRect linkRect = DluRect(37, 34, 90, 14);
    // For example, if the template width converts to 135 px and the address needs 180 px, the
    // button gets 180 px.
    linkRect.setWidth(std::max(linkRect.width(), link->sizeHint().width()));
    link->setGeometry(linkRect);
}

CAboutDlg::~CAboutDlg() = default;

// Qt tries each family in order and uses the first one that is installed.
QStringList CAboutDlg::FontFamilies() {
    return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("Noto Sans CJK SC")};
}

QString CAboutDlg::SiteUrl() { return QStringLiteral("http://") + service_config::WebHost() + u'/'; }
