/*
 * Runs the login window. It builds the skin buttons, account boxes and status line, and after the
 * first showing it runs the start-up steps from the event loop. Those steps start the network
 * check on a worker while only the close and minimize buttons answer, then load the remembered
 * account and release the input hold. The network check reports back through a LoginNetCheckLink,
 * which runs each report on the GUI thread against the window if it still exists. Login itself is
 * driven by sequence_.
 */
#include "ui/CLoginDlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>

#include "core/MessageBoxPort.h"
#include "app/NetworkCheck.h"
#include "service/ServiceEndpoints.h"
#include "skin/CSkinButton.h"
#include "ui/AppIcon.h"
#include "ui/GuiThread.h"
#include "ui/OpenPage.h"
#include "ui/PumpMessages.h"
#include "ui/TextWarmUp.h"
#include "ui/WorkerWait.h"

namespace {

// The network check reaches the window from its workers through this link; the window may be
// gone by then, and the link outlives it.
class LoginNetCheckLink : public NetCheckView {
public:
    // The window is held as a QPointer, so it turns null once the window is destroyed.
    explicit LoginNetCheckLink(CLoginDlg* window) : window_(window) {}
    void SetStatusText(const QString& text) override {
        // Each report copies its arguments into the closure, so the value survives until the
        // closure runs.
        Run([this, text] { Window()->SetStatusText(text); });
    }
    void CreateProgressBar() override { Run([this] { Window()->CreateProgressBar(); }); }
    void SetProgressPos(int position) override {
        Run([this, position] { Window()->SetProgressPos(position); });
    }
    void DestroyProgressBar() override { Run([this] { Window()->DestroyProgressBar(); }); }
    void NetCheckDone() override { Run([this] { Window()->OnNetCheckDone(); }); }

private:
    CLoginDlg* Window() const { return static_cast<CLoginDlg*>(window_.data()); }
    void Run(const std::function<void()>& call) {
        if (IsGuiThread()) {  // a blocking call to our own thread would never return
            if (window_) call();
            return;
        }
        // From a worker, the call goes to the GUI thread with window_ as its context.
        RunOnGuiThread(window_, call);
    }
    QPointer<QObject> window_;
};

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent) : CSkinDialog(kTemplateId, QSize(235, 148), parent) {
    setWindowTitle(kProgramTitle);
    // Buttons start at template coordinates, and OnInitDialog lays them out again by their skin
    // names.
    loginButton_ = AddButton(kIdLogin, DluRect(121, 18, 90, 24));
    closeButton_ = AddButton(kIdClose, DluRect(118, 0, 16, 14));
    minimizeButton_ = AddButton(kIdMinimize, DluRect(99, 0, 16, 14));
    minimizeButton_->hide();  // hidden in the template; the skin may show it
    registerButton_ = AddButton(kIdRegister, DluRect(17, 37, 42, 23));
    findPasswordButton_ = AddButton(kIdFindPassword, DluRect(0, 25, 42, 14));
    homeButton_ = AddButton(kIdHome, DluRect(69, 18, 50, 25));
    rechargeButton_ = AddButton(kIdRecharge, DluRect(175, 42, 50, 14));

    userNameBox_ = new QLineEdit(this);
    userNameBox_->setObjectName("user_name");
    userNameBox_->setGeometry(DluRect(51, 69, 120, 18));
    passwordBox_ = new QLineEdit(this);
    passwordBox_->setObjectName("password");
    passwordBox_->setEchoMode(QLineEdit::Password);
    passwordBox_->setGeometry(DluRect(51, 94, 120, 17));
    rememberBox_ = new QCheckBox(this);
    rememberBox_->setObjectName("remember");
    rememberBox_->setGeometry(DluRect(52, 120, 8, 8));
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName("status");
    statusLine_->setGeometry(DluRect(3, 138, 225, 8));
    statusLine_->setAttribute(Qt::WA_TranslucentBackground);
    WarmUpTextFonts(statusLine_->font());

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(minimizeButton_, &QPushButton::clicked, this, &QWidget::showMinimized);
    // The login button and Enter both start sequence_.Login().
    connect(loginButton_, &QPushButton::clicked, this, [this] { sequence_.Login(); });
    connect(registerButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(RegistrationPageUrl()); });
    connect(findPasswordButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(PasswordPageUrl()); });
    connect(homeButton_, &QPushButton::clicked, this, [] { OpenPageInBrowser(SupportHomeUrl()); });
    connect(rechargeButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(SupportRechargeUrl()); });
}

CLoginDlg::~CLoginDlg() = default;

CSkinButton* CLoginDlg::AddButton(int id, QRect templateRect) {
    auto* button = new CSkinButton(this);
    button->setObjectName(QString::number(id));
    button->setGeometry(templateRect);
    button->setAutoDefault(false);
    return button;
}

void CLoginDlg::setVisible(bool visible) {
    // This is computed before OnInitDialog sets initialised_, so it is true only on the first
    // showing.
    const bool first = visible && !initialised_;
    if (first) OnInitDialog();
    CSkinDialog::setVisible(visible);
    // The rest of the initialisation waits on the network: it runs once the window is up
    // and painting.
    if (first) QTimer::singleShot(0, this, &CLoginDlg::RunStartUpSteps);
}

void CLoginDlg::OnInitDialog() {
    if (initialised_) return;
    initialised_ = true;
    setWindowTitle(kProgramTitle);
    LoadSkin("login");
    LayoutButton(*loginButton_, "IDC_BUTTON_LOGIN");
    LayoutButton(*closeButton_, "IDC_BUTTON_CLOSE");
    LayoutButton(*minimizeButton_, "IDC_BUTTON_MINIZE");
    LayoutButton(*registerButton_, "IDC_BUTTON_REGIST");
    LayoutButton(*findPasswordButton_, "IDC_BUTTON_FIND_PASSWORD");
    LayoutButton(*homeButton_, "IDC_HOME");
    LayoutButton(*rechargeButton_, "cz_online");
    setWindowIcon(AppIcon());
    // Until the remembered account is in the boxes, a press of login would find them empty.
    startUpHold_ = std::make_unique<InputHold>(*this, AnsweringWidgets());
}

void CLoginDlg::RunStartUpSteps() {
    // The lambda captures a copy of the shared pointer, so the worker holds its own reference to
    // the link.
    netCheckLink_ = std::make_shared<LoginNetCheckLink>(this);
    // The decision's stamp request can stall for the time-outs: it runs on a worker.
    if (!WaitOnWorker(*this, [link = netCheckLink_] { StartNetworkCheck(link); },
                      AnsweringWidgets()))
        return;  // closed meanwhile
    // This is reached only when the wait finished with the window still open. Otherwise the input
    // hold stays and startUpDone_ stays false.
    sequence_.LoadRememberedAccount();
    startUpHold_.reset();
    startUpDone_ = true;
}

// These are the widgets that keep answering during waits: close and minimize.
QWidgetList CLoginDlg::AnsweringWidgets() const { return {closeButton_, minimizeButton_}; }

// Uses the same wait as the start-up step, with the same answering widgets.
bool CLoginDlg::WaitFor(std::function<void()> work) {
    return WaitOnWorker(*this, std::move(work), AnsweringWidgets());
}

QString CLoginDlg::UserNameText() const { return userNameBox_->text(); }
QString CLoginDlg::PasswordText() const { return passwordBox_->text(); }
bool CLoginDlg::RememberChecked() const { return rememberBox_->isChecked(); }
void CLoginDlg::SetUserNameText(const QString& text) { userNameBox_->setText(text); }
void CLoginDlg::SetPasswordText(const QString& text) { passwordBox_->setText(text); }
void CLoginDlg::SetRememberChecked(bool checked) { rememberBox_->setChecked(checked); }
void CLoginDlg::FocusUserName() { userNameBox_->setFocus(); }
void CLoginDlg::FocusPassword() { passwordBox_->setFocus(); }

void CLoginDlg::SetStatusText(const QString& text) {
    // The status line is transparent: the face behind it must be repainted too.
    update();
    statusLine_->setText(text);
    PumpMessages();
}

void CLoginDlg::CloseWithOk() { done(QDialog::Accepted); }

void CLoginDlg::CreateProgressBar() {
    // A second call while a bar exists is ignored.
    if (progressBar_) return;
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QString::number(kNetCheckProgressId));
    progressBar_->setGeometry(kNetCheckProgressRect);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    // Turns a colour into a style-sheet value. Red 10, green 20 and blue 30 give rgb(10,20,30).
    const auto rgb = [](RgbColour c) {
        return QString("rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue);
    };
    progressBar_->setStyleSheet(
        QString("QProgressBar { background: %1; border: none; }"
                "QProgressBar::chunk { background: %2; }")
            .arg(rgb(kNetCheckProgressBackground), rgb(kNetCheckProgressBar)));
    progressBar_->show();
}

void CLoginDlg::SetProgressPos(int position) {
    // Positions that arrive without a bar are dropped.
    if (progressBar_) progressBar_->setValue(position);
}

// Deleting the QPointer's object nulls progressBar_. A later CreateProgressBar then builds a new
// bar, and deleting a missing bar does nothing.
void CLoginDlg::DestroyProgressBar() { delete progressBar_.data(); }

void CLoginDlg::OnNetCheckDone() { SetStatusText(kTextNetworkCheckDone); }

bool CLoginDlg::PreTranslateKeyPress(QKeyEvent* event) {
    // Return and Enter both log in and are consumed. Every other key goes to the base.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        sequence_.Login();
        return true;
    }
    return CSkinDialog::PreTranslateKeyPress(event);
}

void CLoginDlg::mousePressEvent(QMouseEvent* event) {
    // A left click inside kRememberHotSpot toggles the remember box as a user click would. The
    // press still reaches the base afterwards.
    if (event->button() == Qt::LeftButton && kRememberHotSpot.contains(event->position().toPoint()))
        rememberBox_->click();
    CSkinDialog::mousePressEvent(event);
}
