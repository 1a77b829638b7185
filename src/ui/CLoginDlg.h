#pragma once
// The login window: account name and password, remember-password box, status line, the
// links to the service's pages. While it is open the start-up network check runs and reports
// here. Ends with Accepted after a successful login, Rejected when closed.

#include <QPointer>
#include <memory>

#include "app/LoginSequence.h"
#include "app/LoginView.h"
#include "skin/CSkinDialog.h"

class CSkinButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class NetCheckView;
class InputHold;

class CLoginDlg : public CSkinDialog, public LoginView {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 129;
    static constexpr int kIdUserName = 1007;
    static constexpr int kIdLogin = 1008;
    static constexpr int kIdPassword = 1009;
    static constexpr int kIdRemember = 1011;
    static constexpr int kIdClose = 1012;
    static constexpr int kIdMinimize = 1013;
    static constexpr int kIdStatus = 1014;
    static constexpr int kIdRegister = 1020;
    static constexpr int kIdFindPassword = 1021;
    static constexpr int kIdHome = 1036;
    static constexpr int kIdRecharge = 1046;
    // A click here (client pixels, inclusive) toggles the remember box, then drags as usual.
    static constexpr QRect kRememberHotSpot{QPoint(208, 140), QPoint(234, 153)};

    explicit CLoginDlg(QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // The dialog's initialisation, run once, the first time the window is shown: the skin
    // before the window appears; then, from its event loop with its input held, the start-up
    // decision of the network check (its stamp request waits on a worker) and the remembered
    // account.
    void OnInitDialog();
    // True once the start-up decision and the remembered account are done.
    bool StartUpDone() const { return startUpDone_; }

    // The values a successful login gathered, for the main window.
    const LoginRecord& Record() const { return sequence_.Record(); }

    // LoginView
    QString UserNameText() const override;
    QString PasswordText() const override;
    bool RememberChecked() const override;
    void SetUserNameText(const QString& text) override;
    void SetPasswordText(const QString& text) override;
    void SetRememberChecked(bool checked) override;
    void FocusUserName() override;
    void FocusPassword() override;
    void SetStatusText(const QString& text) override;
    void CloseWithOk() override;
    bool WaitFor(std::function<void()> work) override;

    // What the network check asks of the window (on the GUI thread).
    void CreateProgressBar();
    void SetProgressPos(int position);
    void DestroyProgressBar();
    void OnNetCheckDone();

    void setVisible(bool visible) override;

public slots:
    // The OK command neither logs in nor closes the window.
    void accept() override {}

protected:
    bool PreTranslateKeyPress(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CSkinButton* AddButton(int id, QRect templateRect);
    void RunStartUpSteps();
    // What still answers while the window waits: closing and minimising.
    QWidgetList AnsweringWidgets() const;

    CSkinButton* loginButton_;
    CSkinButton* closeButton_;
    CSkinButton* minimizeButton_;
    CSkinButton* registerButton_;
    CSkinButton* findPasswordButton_;
    CSkinButton* rechargeButton_;
    CSkinButton* homeButton_;
    QLineEdit* userNameBox_;
    QLineEdit* passwordBox_;
    QCheckBox* rememberBox_;
    QLabel* statusLine_;
    QPointer<QProgressBar> progressBar_;
    bool initialised_ = false;
    bool startUpDone_ = false;
    std::unique_ptr<InputHold> startUpHold_;
    LoginSequence sequence_{*this};
    std::shared_ptr<NetCheckView> netCheckLink_;
};
