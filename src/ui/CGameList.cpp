/*
 * Runs the game picker. Each edit of the search box refills the list with MatchingGames for the
 * typed text and preselects the first match. A user selection or click stores the item's text and
 * accepts. Initialisation runs once on the first showing, loads the game table if it is not loaded
 * yet, and focuses the search box.
 */
#include "ui/CGameList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "core/MessageBoxPort.h"
#include "skin/CSkinButton.h"
#include "tunnel/GameList.h"
#include "ui/AppIcon.h"
#include "ui/GameSearch.h"

CGameList::CGameList(QWidget* parent) : CSkinDialog(kTemplateId, QSize(277, 116), parent) {
    setWindowTitle(kProgramTitle);
    closeButton_ = new CSkinButton(this);
    closeButton_->setObjectName(QString::number(kIdClose));
    closeButton_->setGeometry(DluRect(256, 0, 20, 14));
    closeButton_->setAutoDefault(false);

    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName("search");
    searchBox_->setGeometry(DluRect(59, 11, 114, 12));

    gameList_ = new QListWidget(this);
    gameList_->setObjectName("game_list");
    gameList_->setGeometry(DluRect(18, 39, 223, 61));
    gameList_->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(searchBox_, &QLineEdit::textChanged, this, &CGameList::OnSearchChanged);
    // A selection the user makes picks; so does a click on the item already selected.
    connect(gameList_, &QListWidget::itemSelectionChanged, this, &CGameList::OnUserSelection);
    connect(gameList_, &QListWidget::itemClicked, this, &CGameList::OnUserSelection);
}

CGameList::~CGameList() = default;

void CGameList::setVisible(bool visible) {
    if (visible && !initialised_) OnInitDialog();
    CSkinDialog::setVisible(visible);
}

void CGameList::OnInitDialog() {
    if (initialised_) return;
    initialised_ = true;
    LoadSkin("game");
    LayoutButton(*closeButton_, "OnBnClickedButtonGclose");
    setWindowIcon(AppIcon());
    if (!GameTable::Instance().Loaded()) LoadGameList(kGameListFailurePicker);
    searchBox_->setFocus();
}

void CGameList::OnSearchChanged(const QString& typed) {
    // Filling and selecting the first match is not the user's choice: no pick.
    const QSignalBlocker blocker(gameList_);
    gameList_->clear();
    const QStringList games = MatchingGames(typed);
    if (games.isEmpty()) return;
    gameList_->addItems(games);
    // Row 0 is current after filling, yet with signals blocked no pick follows. An empty match
    // list leaves the list empty.
    gameList_->setCurrentRow(0);
}

void CGameList::OnUserSelection() {
    // A click that changes the selection emits both connected signals. The first one accepts, so
    // the second returns here.
    if (result() == QDialog::Accepted) return;  // the click that made the selection
    const QList<QListWidgetItem*> selected = gameList_->selectedItems();
    if (selected.isEmpty()) return;
    // Single selection mode leaves at most one item, so the first selected item is the pick.
    pickedGame_ = selected.front()->text();
    accept();
}
