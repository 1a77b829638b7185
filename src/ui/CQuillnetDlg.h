#pragma once
// The main window: the account's term, balance and service, the game box and node box, the
// connect and disconnect buttons, the status line and the news area. It opens the game picker,
// the node list window, the close prompt and the About box, and owns the tray icon. The logic
// behind connect and disconnect is the connection controller; the node choice made when the
// window opens is the start-up node choice.

#include <QPointer>
#include <QRect>
#include <memory>

#include "app/ConnectionController.h"
#include "app/ConnectionView.h"
#include "app/StartupNodeChoice.h"
#include "core/LoginRecord.h"
#include "skin/CSkinDialog.h"

class CColorStatic;
class CSkinButton;
class MainTray;
class NewsView;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class TunnelPort;

inline const QString kTextLoggedIn = QStringLiteral("成功登录");
inline const QString kTextFastestChosen = QStringLiteral("自动选择速度最快节点");
inline const QString kTextChosenByHand = QStringLiteral("手动选择节点");
inline const QString kTextReadingIpList = QStringLiteral("正在读取IP列表");
inline const QString kAboutMenuText = QStringLiteral("关于 Larkway");

class CQuillnetDlg : public CSkinDialog, public ConnectionView {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kIdDisconnect = 1016;
    static constexpr int kIdConnect = 1017;
    static constexpr int kIdStatus = 1004;
    static constexpr int kIdClose = 1012;
    static constexpr int kIdMinimize = 1013;
    static constexpr int kIdTerm = 1034;
    static constexpr int kIdNodeListStatus = 1035;
    static constexpr int kIdContact = 1036;
    static constexpr int kIdBalance = 1044;
    static constexpr int kIdNewsArea = 1030;
    static constexpr int kIdRegister = 1043;
    static constexpr int kIdHelp = 1046;
    static constexpr int kIdNodeBox = 1048;
    static constexpr int kIdGameBox = 1049;
    static constexpr int kIdGameButton = 1051;
    static constexpr int kIdNodeButton = 1052;
    static constexpr int kIdUserCentre = 1054;
    static constexpr int kIdLocation = 1059;
    static constexpr int kIdHowChosen = 1060;
    static constexpr int kIdElapsed = 1063;
    static constexpr int kIdMore1 = 1065;
    static constexpr int kIdMore2 = 1066;
    static constexpr int kIdConnectingPicture = 1075;

    // The four controls placed in pixels after the layout, which win over it.
    static constexpr QRect kNodeBoxRect{381, 137, 190, 80};
    static constexpr QRect kNodeButtonRect{575, 135, 90, 29};
    static constexpr QRect kLinkButtonRect{350, 240, 194, 69};

    // The window keeps its own copy of the record. The tunnel port outlives the window.
    CQuillnetDlg(LoginRecord record, TunnelPort& tunnel, StartupSources sources = {},
                 QWidget* parent = nullptr);
    ~CQuillnetDlg() override;

    // The dialog's initialisation; runs once, the first time the window is shown.
    void OnInitDialog();
    // Shows the window and waits in a local event loop until it is closed for good. Hiding to
    // the tray does not end the wait (a hidden QDialog would end its exec()).
    void RunUntilClosed();
    // From the tray or a second start of the client: shown, raised and given the focus.
    void BringForward();

    ConnectionController& Controller() { return *controller_; }
    StartupNodeChoice& StartupChoice() { return *startup_; }
    MainTray& Tray() { return *tray_; }

    // The commands of the face.
    void OnCloseButton();
    void OnGameButton();
    void OnNodeButton();
    void ShowAbout();
    // The close prompt's "to tray": hidden with an icon in the tray, or minimised where there is
    // no tray (hiding would leave no way back).
    void GoToTray();

    // ConnectionView
    void SetStatusText(const QString& text) override;
    void ShowLinkButton(LinkButton button) override;
    void ShowConnectingPicture(bool shown) override;
    void SetElapsedText(const QString& text) override;
    void SetChoiceBoxesEnabled(bool enabled) override;
    void ShowProgressBar() override;
    void SetProgressPos(int position) override;
    void HideProgressBar() override;
    void RefreshNews() override;
    QString GameText() const override;
    QStringList GameItems() const override;
    void AddGameItem(const QString& name) override;
    void SelectFirstGameItem() override;
    QString NodeText() const override;
    void AddNodeItem(const QString& name) override;
    void RemoveFirstNodeItem() override;
    void SelectFirstNodeItem() override;
    void SetNodeBoxEnabled(bool enabled) override;
    void SetNodeListStatusText(const QString& text) override;
    void SetLocationText(const QString& text) override;

    void setVisible(bool visible) override;

public slots:
    // The OK command does nothing.
    void accept() override {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CSkinButton* AddButton(int id, QRect templateRect);
    QLabel* AddLabel(const QString& name, QRect templateRect);
    QComboBox* AddComboBox(int id, QRect templateRect);
    void LayOutFace();
    void FillLabels();

    LoginRecord record_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<ConnectionController> controller_;
    std::unique_ptr<StartupNodeChoice> startup_;
    std::unique_ptr<NewsView> news_;

    CSkinButton* closeButton_;
    CSkinButton* minimizeButton_;
    CSkinButton* disconnectButton_;
    CSkinButton* connectButton_;
    CSkinButton* contactButton_;
    CSkinButton* registerButton_;
    CSkinButton* helpButton_;
    CSkinButton* userCentreButton_;
    CSkinButton* gameButton_;
    CSkinButton* nodeButton_;
    CSkinButton* more1Button_;
    CSkinButton* more2Button_;
    QLabel* statusLine_;
    QLabel* serviceLabel_;
    CColorStatic* termLabel_;
    QLabel* balanceLabel_;
    QLabel* locationLabel_;
    QLabel* howChosenLabel_;
    QLabel* connectingPicture_;
    QLineEdit* nodeListStatus_;
    QLineEdit* elapsedField_;
    QGroupBox* newsArea_;
    QComboBox* gameBox_;
    QComboBox* nodeBox_;
    QPointer<QProgressBar> progressBar_;
    MainTray* tray_;
    bool initialised_ = false;
};
