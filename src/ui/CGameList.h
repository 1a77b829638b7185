#pragma once
// The game picker: the user types the start of a game's search code or name and picks the
// game from the matches. Ends with Accepted and PickedGame() when a game was picked, Rejected
// when closed.

#include <QString>

#include "skin/CSkinDialog.h"

class CSkinButton;
class QLineEdit;
class QListWidget;

class CGameList : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kIdClose = 1056;
    static constexpr int kIdSearch = 1061;
    static constexpr int kIdGames = 1062;

    explicit CGameList(QWidget* parent = nullptr);
    ~CGameList() override;

    // The dialog's initialisation; runs once, the first time the window is shown.
    void OnInitDialog();

    // The name of the picked game; empty unless the picker ended with Accepted.
    const QString& PickedGame() const { return pickedGame_; }

    void setVisible(bool visible) override;

private:
    void OnSearchChanged(const QString& typed);
    void OnUserSelection();

    CSkinButton* closeButton_;
    QLineEdit* searchBox_;
    QListWidget* gameList_;
    QString pickedGame_;
    bool initialised_ = false;
};
