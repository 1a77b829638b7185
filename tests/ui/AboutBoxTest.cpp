// The About box on the offscreen platform.

#include "ui/CAboutDlg.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "core/Settings.h"
#include "fakes/TestEnvironment.h"

// Prints QString values readably in failing expectations.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Stands in for the desktop's browser: records the addresses it is asked to open.
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    // While the recorder exists, opening any http address calls Open instead of a browser. The
    // destructor removes the handler so later tests are unaffected.
    BrowserRecorder() { QDesktopServices::setUrlHandler("http", this, "Open"); }
    ~BrowserRecorder() override { QDesktopServices::unsetUrlHandler("http"); }
    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

// The link's text and the address it opens both come from the WebHost setting written here.
TEST(AboutBoxTest, TitleTextsFontAndLink) {
    TempProgramDir dir;
    WriteSetting(u"Service", u"WebHost", u"www.larkway.example");
    BrowserRecorder browser;
    CAboutDlg about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    EXPECT_EQ(about.windowTitle(), "Larkway");
    EXPECT_FALSE(about.windowFlags() & Qt::FramelessWindowHint) << "an ordinary decorated dialog";
    EXPECT_EQ(about.findChild<QLabel*>("version")->text(), "Larkway  Version 5.5");
    EXPECT_FALSE(about.findChild<QLabel*>("second_line")->text().isEmpty());
    const QStringList families = about.font().families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.front(), "宋体");
    EXPECT_TRUE(families.contains("Noto Sans CJK SC"));
    EXPECT_EQ(about.font().pointSize(), 8);

    // The link and OK buttons are found by the object names 1042 and 1.
    QPushButton* link = about.findChild<QPushButton*>("1042");
    EXPECT_EQ(link->text(), "http://www.larkway.example/");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(browser.opened, QStringList{"http://www.larkway.example/"});
    // Clicking the link opens the address but leaves the dialog open.
    EXPECT_TRUE(about.isVisible());

    QPushButton* ok = about.findChild<QPushButton*>("1");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    // OK closes the dialog with an accepted result.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace

#include "AboutBoxTest.moc"
