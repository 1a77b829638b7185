/*
 * Builds the main window's controls in code from template rectangles, wires their clicks to the
 * connection controller, browser pages, pickers and tray, and implements ConnectionView so the
 * controller and the start-up node choice can drive the face. The constructor creates the
 * controls, the controller and the start-up choice; both of those take this window as their view
 * and share one Qt scheduler. The remaining set-up waits for OnInitDialog, which setVisible runs
 * on the first show: it starts the start-up workers, lays the skin over the template layout, fills
 * the labels from the record, then applies the user file and loads the games.
 */
#include "ui/CQuillnetDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>

#include "app/ConnectProgress.h"
#include "app/QtScheduler.h"
#include "app/TunnelPort.h"
#include "core/MessageBoxPort.h"
#include "core/NodeTable.h"
#include "core/ProcessEnd.h"
#include "service/ServiceEndpoints.h"
#include "skin/CColorStatic.h"
#include "skin/CSkinButton.h"
#include "tunnel/UserFile.h"
#include "ui/AppIcon.h"
#include "ui/CAboutDlg.h"
#include "ui/CDailogIPList.h"
#include "ui/CDialogPrompt.h"
#include "ui/CGameList.h"
#include "ui/DesktopShortcut.h"
#include "ui/MainTray.h"
#include "ui/NewsView.h"
#include "ui/OpenPage.h"
#include "ui/PumpMessages.h"

namespace {

// Formats a colour as a style-sheet value, e.g. red 10, green 20, blue 30 gives rgb(10,20,30).
QString Rgb(RgbColour c) { return QString("rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue); }

// A combo box keeps its own height: the template's height is that of its drop-down list.
QRect WithNormalHeight(const QComboBox& box, QRect rect) {
    // Only the height changes; position and width stay from the template, e.g. a 66-high template
    // rect shrinks to the box's size-hint height.
    rect.setHeight(box.sizeHint().height());
    return rect;
}

}  // namespace

// Every control gets its template rectangle here, and, except the service label, its id in decimal
// as object name, e.g. 1004 for the status line. The tray is a child of the window and is
// destroyed with it.
CQuillnetDlg::CQuillnetDlg(LoginRecord record, TunnelPort& tunnel, StartupSources sources,
                           QWidget* parent)
    : CSkinDialog(kTemplateId, QSize(481, 348), parent),
      record_(std::move(record)),
      scheduler_(std::make_shared<QtScheduler>()),
      news_(MakeNewsView()),
      tray_(new MainTray(this)) {
    setWindowTitle(kProgramTitle);
    setWindowIcon(AppIcon());

    connectButton_ = AddButton(kIdConnect, DluRect(413, 169, 42, 14));
    disconnectButton_ = AddButton(kIdDisconnect, DluRect(367, 170, 41, 14));
    // Connect and disconnect are never shown together; ShowLinkButton swaps them, and disconnect
    // starts hidden and disabled.
    disconnectButton_->hide();
    disconnectButton_->setEnabled(false);
    closeButton_ = AddButton(kIdClose, DluRect(460, 0, 12, 11));
    minimizeButton_ = AddButton(kIdMinimize, DluRect(445, 0, 11, 11));
    contactButton_ = AddButton(kIdContact, DluRect(336, 45, 57, 14));
    contactButton_->hide();
    registerButton_ = AddButton(kIdRegister, DluRect(241, 27, 60, 14));
    helpButton_ = AddButton(kIdHelp, DluRect(317, 28, 50, 14));
    gameButton_ = AddButton(kIdGameButton, DluRect(409, 125, 60, 14));
    nodeButton_ = AddButton(kIdNodeButton, DluRect(405, 143, 59, 14));
    userCentreButton_ = AddButton(kIdUserCentre, DluRect(296, 6, 50, 14));
    more1Button_ = AddButton(kIdMore1, DluRect(273, 130, 50, 14));
    more1Button_->hide();
    more2Button_ = AddButton(kIdMore2, DluRect(337, 136, 50, 14));
    more2Button_->hide();

    statusLine_ = AddLabel(QString::number(kIdStatus), DluRect(3, 275, 185, 16));
    serviceLabel_ = AddLabel("service_name", DluRect(56, 78, 104, 8));
    // Made directly rather than through AddLabel: it is a CColorStatic, whose text colour
    // FillLabels sets, and it does not get the translucent background.
    termLabel_ = new CColorStatic(this);
    termLabel_->setObjectName(QString::number(kIdTerm));
    termLabel_->setGeometry(DluRect(55, 88, 90, 8));
    balanceLabel_ = AddLabel(QString::number(kIdBalance), DluRect(57, 68, 66, 8));
    locationLabel_ = AddLabel(QString::number(kIdLocation), DluRect(243, 155, 89, 8));
    locationLabel_->hide();
    howChosenLabel_ = AddLabel(QString::number(kIdHowChosen), DluRect(243, 169, 87, 8));
    howChosenLabel_->hide();
    connectingPicture_ = AddLabel(QString::number(kIdConnectingPicture), DluRect(162, 138, 32, 35));
    connectingPicture_->hide();

    nodeListStatus_ = new QLineEdit(this);
    nodeListStatus_->setObjectName(QString::number(kIdNodeListStatus));
    nodeListStatus_->setGeometry(DluRect(406, 284, 75, 12));
    nodeListStatus_->hide();
    elapsedField_ = new QLineEdit(this);
    elapsedField_->setObjectName(QString::number(kIdElapsed));
    elapsedField_->setGeometry(DluRect(7, 114, 43, 12));
    elapsedField_->setReadOnly(true);
    elapsedField_->hide();

    // The news area stays hidden; RefreshNews only uses its geometry as the place to show the news
    // view.
    newsArea_ = new QGroupBox(this);
    newsArea_->setObjectName(QString::number(kIdNewsArea));
    newsArea_->setGeometry(DluRect(5, 105, 129, 164));
    newsArea_->hide();

    // The 66-unit heights are cut down by AddComboBox to the box's own height.
    gameBox_ = AddComboBox(kIdGameBox, DluRect(254, 65, 127, 66));
    nodeBox_ = AddComboBox(kIdNodeBox, DluRect(255, 86, 127, 66));

    controller_ = std::make_unique<ConnectionController>(*this, tunnel, scheduler_, record_);
    // Made after the controller because it is built with a reference to it.
    startup_ =
        std::make_unique<StartupNodeChoice>(*this, *controller_, scheduler_, std::move(sources));

    // Close goes through OnCloseButton and its prompt rather than closing the window directly.
    connect(closeButton_, &QPushButton::clicked, this, &CQuillnetDlg::OnCloseButton);
    connect(minimizeButton_, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(connectButton_, &QPushButton::clicked, this, [this] { controller_->ConnectCommand(); });
    connect(disconnectButton_, &QPushButton::clicked, this,
            [this] { controller_->DisconnectButton(); });
    connect(registerButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(RegistrationPageUrl()); });
    connect(helpButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(CustomerServiceChatUrl()); });
    connect(contactButton_, &QPushButton::clicked, this,
            [] { OpenPageInBrowser(ContactPageUrl()); });
    connect(gameButton_, &QPushButton::clicked, this, &CQuillnetDlg::OnGameButton);
    connect(nodeButton_, &QPushButton::clicked, this, &CQuillnetDlg::OnNodeButton);

    connect(tray_, &MainTray::OpenRequested, this, &CQuillnetDlg::BringForward);
    connect(tray_, &MainTray::AboutRequested, this, &CQuillnetDlg::ShowAbout);
    // Exit from the tray ends the process at once with code 0, without the close prompt or the
    // user-file write that OnCloseButton does.
    connect(tray_, &MainTray::ExitRequested, this, [] { EndProcess(0); });
}

// The controller goes first: it stops its timers and lets go of the tunnel's link notice.
CQuillnetDlg::~CQuillnetDlg() {
    // The start-up choice was built on the controller, so it is released before it.
    startup_.reset();
    controller_.reset();
}

CSkinButton* CQuillnetDlg::AddButton(int id, QRect templateRect) {
    auto* button = new CSkinButton(this);
    button->setObjectName(QString::number(id));
    button->setGeometry(templateRect);
    // Keeps a focused button from turning into the dialog's default button that Enter would press.
    button->setAutoDefault(false);
    return button;
}

QLabel* CQuillnetDlg::AddLabel(const QString& name, QRect templateRect) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(templateRect);
    // The skin face shows through the label.
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QComboBox* CQuillnetDlg::AddComboBox(int id, QRect templateRect) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::number(id));
    box->setEditable(true);
    // Text can be typed, but NoInsert stops Enter from adding it as an item; items arrive only
    // through addItem.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(WithNormalHeight(*box, templateRect));
    return box;
}

void CQuillnetDlg::setVisible(bool visible) {
    // Initialisation runs before the base class shows the window, so the face is complete when it
    // first appears; later shows skip it.
    if (visible && !initialised_) OnInitDialog();
    CSkinDialog::setVisible(visible);
}

void CQuillnetDlg::OnInitDialog() {
    // Guards direct calls as well as the one from setVisible.
    if (initialised_) return;
    initialised_ = true;
    startup_->StartWorkers();
    setWindowIcon(AppIcon());
    LayOutFace();
    startup_->Reset();
    FillLabels();
    PumpMessages();
    setWindowTitle(kProgramTitle);
    SetStatusText(kTextLoggedIn);
    startup_->ApplyUserFile();
    howChosenLabel_->setText(kTextFastestChosen);
    MakeDesktopShortcutOnce();
    startup_->LoadGames();
}

// The skin is loaded first so each button can take its entry by the name given; the fixed pixel
// rectangles are applied after it.
void CQuillnetDlg::LayOutFace() {
    LoadSkin("main");
    LayoutButton(*closeButton_, "IDC_BUTTON_CLOSE");
    LayoutButton(*minimizeButton_, "IDC_BUTTON_MINIZE");
    LayoutButton(*disconnectButton_, "IDC_BUTTON_DISCONN");
    LayoutButton(*connectButton_, "IDC_BUTTON_CONNECT");
    LayoutButton(*contactButton_, "IDC_BUTTON_BACK");
    LayoutButton(*registerButton_, "IDC_BUTTON_CZ");
    LayoutButton(*helpButton_, "IDC_BUTTON_HELP");
    LayoutButton(*userCentreButton_, "IDC_BUTTON_USERCENTER");
    LayoutButton(*gameButton_, "IDC_BUTTON_GAMELIST");
    LayoutButton(*nodeButton_, "IDC_BUTTON_IPLIST");
    LayoutButton(*more1Button_, "IDC_BUTTON5");
    LayoutButton(*more2Button_, "IDC_BUTTON6");
    nodeBox_->setGeometry(WithNormalHeight(*nodeBox_, kNodeBoxRect));
    nodeButton_->setGeometry(kNodeButtonRect);
    // Connect and disconnect share one rectangle, since only one of them is visible at a time.
    connectButton_->setGeometry(kLinkButtonRect);
    disconnectButton_->setGeometry(kLinkButtonRect);
}

void CQuillnetDlg::FillLabels() {
    termLabel_->setText(record_.termText);
    // Red when expired; otherwise the colour of the other labels on the face.
    termLabel_->SetTextColor(record_.expired ? QColor(255, 0, 0)
                                             : balanceLabel_->palette().color(QPalette::WindowText));
    serviceLabel_->setText(record_.serviceName);
    balanceLabel_->setText(record_.balanceText);
    nodeListStatus_->setText(kTextReadingIpList);
}

void CQuillnetDlg::RunUntilClosed() {
    QEventLoop loop;
    // The loop quits only on finished, which QDialog emits from done(); hiding the window does not
    // emit it.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void CQuillnetDlg::BringForward() {
    // The tray icon is hidden when the window comes back, so only one of the two is on screen.
    tray_->Hide();
    showNormal();
    raise();
    activateWindow();
}

void CQuillnetDlg::OnCloseButton() {
    const NodeChoice& lastUsed = controller_->LastUsedNode();
    // The user file is written before the prompt, so the game text, the game items and the last
    // used node are saved whatever is chosen, even if the prompt is dismissed. Any result other
    // than tray or exit leaves the window as it was.
    WriteUserFile(GameText(), GameItems(), lastUsed.address, lastUsed.name);
    CDialogPrompt prompt(this);
    const int choice = prompt.exec();
    if (choice == CDialogPrompt::kResultToTray) GoToTray();
    if (choice == CDialogPrompt::kResultExit) EndProcess(0);
}

void CQuillnetDlg::GoToTray() {
    // Checked on each call, so a tray that appears or vanishes while running is taken into
    // account.
    if (!MainTray::Available()) {
        showMinimized();
        return;
    }
    tray_->Show();
    hide();
}

void CQuillnetDlg::OnGameButton() {
    // Refused while the controller does not allow a change of game; otherwise the picked game is
    // appended as the last item and selected.
    if (!controller_->MayChangeGame()) return;
    CGameList picker(this);
    if (picker.exec() == QDialog::Accepted) {
        gameBox_->addItem(picker.PickedGame());
        gameBox_->setCurrentIndex(gameBox_->count() - 1);
    }
    // The news is refreshed whether or not a game was picked.
    RefreshNews();
}

void CQuillnetDlg::OnNodeButton() {
    // Refused while the controller does not allow a change of node.
    if (!controller_->MayChangeNode()) return;
    CDailogIPList list(this);
    // The list is told the name of the node used last.
    list.SetLastConnectionName(controller_->LastUsedNode().name);
    if (list.exec() == QDialog::Accepted) {
        update();
        howChosenLabel_->setText(kTextChosenByHand);
        PumpMessages();
        nodeBox_->addItem(list.SelectedNodeName());
        nodeBox_->setCurrentIndex(nodeBox_->count() - 1);
    }
    // The node cache is written whenever the list reports a refresh, whether the list was accepted
    // or cancelled.
    if (list.RefreshedFlag()) NodeTable::Instance().WriteNodeCache(false);
    RefreshNews();
}

void CQuillnetDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CQuillnetDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A fresh menu is built on each right click and lives only while exec() runs.
    QMenu menu(this);
    menu.setObjectName("face_menu");
    connect(menu.addAction(kAboutMenuText), &QAction::triggered, this, &CQuillnetDlg::ShowAbout);
    menu.exec(event->globalPos());
}

void CQuillnetDlg::SetStatusText(const QString& text) {
    // The status line is transparent: the face behind it must be repainted too.
    update();
    statusLine_->setText(text);
    PumpMessages();
}

void CQuillnetDlg::ShowLinkButton(LinkButton button) {
    // For Connect or Disconnect exactly one button is shown and enabled; any other value hides and
    // disables both.
    connectButton_->setVisible(button == LinkButton::Connect);
    connectButton_->setEnabled(button == LinkButton::Connect);
    disconnectButton_->setVisible(button == LinkButton::Disconnect);
    disconnectButton_->setEnabled(button == LinkButton::Disconnect);
}

void CQuillnetDlg::ShowConnectingPicture(bool shown) { connectingPicture_->setVisible(shown); }

void CQuillnetDlg::SetElapsedText(const QString& text) { elapsedField_->setText(text); }

void CQuillnetDlg::SetChoiceBoxesEnabled(bool enabled) {
    gameBox_->setEnabled(enabled);
    nodeBox_->setEnabled(enabled);
}

void CQuillnetDlg::ShowProgressBar() {
    // Made on first use and kept; later calls only reset it to 0 and show it again. The QPointer
    // turns null if the bar is deleted, which brings a new one here.
    if (!progressBar_) {
        progressBar_ = new QProgressBar(this);
        progressBar_->setObjectName(QString::number(kConnectProgressId));
        progressBar_->setGeometry(kConnectProgressRect);
        // Positions are read on a 0 to 100 scale; QProgressBar ignores a value outside it, so
        // SetProgressPos(150) leaves the bar where it was.
        progressBar_->setRange(0, 100);
        progressBar_->setTextVisible(false);
        progressBar_->setStyleSheet(QString("QProgressBar { background: %1; border: none; }"
                                            "QProgressBar::chunk { background: %2; }")
                                        .arg(Rgb(kConnectProgressBackground),
                                             Rgb(kConnectProgressBar)));
    }
    progressBar_->setValue(0);
    progressBar_->show();
}

void CQuillnetDlg::SetProgressPos(int position) {
    // Does nothing before ShowProgressBar has made the bar.
    if (progressBar_) progressBar_->setValue(position);
}

void CQuillnetDlg::HideProgressBar() {
    if (progressBar_) progressBar_->hide();
}

void CQuillnetDlg::RefreshNews() {
    // Skipped when MakeNewsView gave no view.
    if (news_) news_->Show(this, newsArea_->geometry(), NewsPageUrl());
}

QString CQuillnetDlg::GameText() const { return gameBox_->currentText(); }

QStringList CQuillnetDlg::GameItems() const {
    QStringList items;
    // Items come back in box order, the same order the user file is written with.
    for (int i = 0; i < gameBox_->count(); ++i) items << gameBox_->itemText(i);
    return items;
}

void CQuillnetDlg::AddGameItem(const QString& name) { gameBox_->addItem(name); }

void CQuillnetDlg::SelectFirstGameItem() {
    // An empty box is left as is, here and in the node box calls below.
    if (gameBox_->count() > 0) gameBox_->setCurrentIndex(0);
}

QString CQuillnetDlg::NodeText() const { return nodeBox_->currentText(); }

void CQuillnetDlg::AddNodeItem(const QString& name) { nodeBox_->addItem(name); }

void CQuillnetDlg::RemoveFirstNodeItem() {
    if (nodeBox_->count() > 0) nodeBox_->removeItem(0);
}

void CQuillnetDlg::SelectFirstNodeItem() {
    if (nodeBox_->count() > 0) nodeBox_->setCurrentIndex(0);
}

void CQuillnetDlg::SetNodeBoxEnabled(bool enabled) { nodeBox_->setEnabled(enabled); }

void CQuillnetDlg::SetNodeListStatusText(const QString& text) { nodeListStatus_->setText(text); }

void CQuillnetDlg::SetLocationText(const QString& text) { locationLabel_->setText(text); }
