// The game picker on the offscreen platform, over a game table the test publishes.

#include "ui/CGameList.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "tunnel/GameList.h"

// Lets gtest print QString values in failure messages as quoted UTF-8; it sits in the global
// namespace, where lookup for a QString argument finds it.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Search codes in capitals, as glist.dat ships them. "CFHD 高清" matches "CF" by its code and
// by its name.
const std::vector<Game> kGames = {
    {"YXWD", "英雄无敌", "201"}, {"YXLM", "英雄联盟", "202"}, {"CF", "穿越火线", "203"},
    {"CFHD", "CFHD 高清", "204"}, {"WZRY", "王者荣耀", "205"},
};

class GamePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The user's locale: Chinese, whose collation orders Han by pinyin.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // Publishing the table here means every window the tests open finds its games already
        // loaded, without reading glist.dat.
        GameTable::Instance().Publish(kGames);
    }
    void TearDown() override {
        // Reset leaves the table unloaded for the next test, and the default locale goes back to C
        // so the Chinese collation does not leak into later tests.
        GameTable::Instance().Reset();
        QLocale::setDefault(QLocale::c());
    }

    // Gives the picker shown, active and exposed; a failed exposure is only an EXPECT, so the test
    // goes on and reports what follows.
    std::unique_ptr<CGameList> Open() {
        auto window = std::make_unique<CGameList>();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static QLineEdit* Search(CGameList& w) { return w.findChild<QLineEdit*>("search"); }
    static QListWidget* Games(CGameList& w) { return w.findChild<QListWidget*>("game_list"); }
    // Rows are read in display order, so comparing with a case's list also checks the window's
    // sort.
    static std::vector<QString> Listed(CGameList& w) {
        std::vector<QString> names;
        for (int row = 0; row < Games(w)->count(); ++row) names.push_back(Games(w)->item(row)->text());
        return names;
    }
    // Text outside Latin-1 arrives in one key event (keyClicks refuses it).
    static void Type(CGameList& w, const QString& text) {
        // Clearing first makes each case's text replace the previous one instead of being appended
        // to it.
        Search(w)->clear();
        QTest::sendKeyEvent(QTest::Click, Search(w), Qt::Key_unknown, text, Qt::NoModifier);
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
};

TEST_F(GamePickerTest, SearchListsGamesByCodeOrNamePrefixOnceAndInLocaleOrder) {
    struct Case {
        const char* typed;
        std::vector<QString> listed;
    };
    // Matching ignores case and works only on prefixes: "yx" and "yX" both list the two YX codes,
    // "xyl" is inside no code's start and lists nothing, and an empty search lists nothing rather
    // than every game.
    const Case cases[] = {
        {"YXL", {"英雄联盟"}},
        {"yx", {"英雄联盟", "英雄无敌"}},  // lower case typed; pinyin lian before wu
        {"yX", {"英雄联盟", "英雄无敌"}},
        {"英雄", {"英雄联盟", "英雄无敌"}},   // by name
        // Code and name both match CFHD: listed once. Chinese collation puts Han first.
        {"cf", {"穿越火线", "CFHD 高清"}},
        {"王者荣耀", {"王者荣耀"}},
        {"zz", {}},
        {"xyl", {}},  // not a prefix
        {"", {}},
    };
    auto window = Open();
    for (const Case& c : cases) {
        Type(*window, QString::fromUtf8(c.typed));
        EXPECT_EQ(Listed(*window), c.listed) << c.typed;
        EXPECT_EQ(Search(*window)->text(), QString::fromUtf8(c.typed)) << "the box keeps what was typed";
        // Whenever something matches, row 0 is current and selected, yet the window stays open
        // with no result and no pick, so a highlight by the search is not a choice.
        if (!c.listed.empty()) {
            EXPECT_EQ(Games(*window)->currentRow(), 0) << c.typed;
            EXPECT_TRUE(Games(*window)->item(0)->isSelected()) << c.typed;
        }
        EXPECT_TRUE(window->isVisible()) << "showing the first match is not a pick: " << c.typed;
        EXPECT_EQ(window->result(), 0) << c.typed;
        EXPECT_TRUE(window->PickedGame().isEmpty()) << c.typed;
    }
}

// Preedit text from an input method is not searched; only the committed string reaches the box and
// then the list.
TEST_F(GamePickerTest, ChineseCommittedByAnInputMethodReachesTheSearch) {
    auto window = Open();
    Search(*window)->setFocus();
    // A preedit event with no attributes, the state an input method is in while the user still
    // composes.
    QInputMethodEvent preedit(QStringLiteral("yingxiong"), {});
    QApplication::sendEvent(Search(*window), &preedit);
    EXPECT_TRUE(Listed(*window).empty()) << "text still being composed is not searched";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("英雄"));
    QApplication::sendEvent(Search(*window), &commit);
    EXPECT_EQ(Search(*window)->text(), QStringLiteral("英雄"));
    EXPECT_EQ(Listed(*window), (std::vector<QString>{"英雄联盟", "英雄无敌"}));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(GamePickerTest, AUserSelectionPicksAtOnce) {
    enum class Gesture { ClickSecond, ClickSelectedFirst, ArrowDown };
    struct Case {
        const char* name;
        Gesture gesture;
        const char* picked;
    };
    const Case cases[] = {
        {"click on another item", Gesture::ClickSecond, "英雄无敌"},
        {"click on the selected first item", Gesture::ClickSelectedFirst, "英雄联盟"},
        {"arrow key", Gesture::ArrowDown, "英雄无敌"},
    };
    // A pick closes the window, so each gesture gets a new one, after typing "yx" lists exactly
    // two rows.
    for (const Case& c : cases) {
        auto window = Open();
        Type(*window, "yx");
        QListWidget* list = Games(*window);
        ASSERT_EQ(list->count(), 2);
        switch (c.gesture) {
            case Gesture::ClickSecond:
            case Gesture::ClickSelectedFirst: {
                // Clicking the first row, already selected by the search, still picks it, so
                // picking does not rest on the selection changing.
                const int row = c.gesture == Gesture::ClickSecond ? 1 : 0;
                const QRect item = list->visualItemRect(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
                break;
            }
            case Gesture::ArrowDown:
                list->setFocus();
                // Down moves the current row from 0 to 1, and that move alone picks the second
                // game.
                QTest::keyClick(list, Qt::Key_Down);
                break;
        }
        EXPECT_EQ(window->result(), QDialog::Accepted) << c.name;
        EXPECT_FALSE(window->isVisible()) << c.name;
        EXPECT_EQ(window->PickedGame(), QString::fromUtf8(c.picked)) << c.name;
    }
}

TEST_F(GamePickerTest, CloseCancelsAndEnterOrEscapeCloseNothing) {
    auto window = Open();
    Type(*window, "yx");
    // Return, Enter and Escape in the search box leave the window open; only the close button
    // below ends it, and as a rejection.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(Search(*window), key);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    QTest::mouseClick(window->findChild<QPushButton*>("OnBnClickedButtonGclose"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(window->PickedGame().isEmpty());
}

TEST_F(GamePickerTest, MissingGameListIsReportedAndTriedAgainAtTheNextOpening) {
    // Emptying the table before opening makes the window's own load attempt fail and report it in
    // a box.
    GameTable::Instance().Reset();
    {
        auto window = Open();
        EXPECT_EQ(boxes_.Texts(), std::vector<QString>{QStringLiteral("程序文件加载错误请重新下载程序！\n")});
        Type(*window, "yx");
        EXPECT_TRUE(Listed(*window).empty());
    }
    // The failed load is not remembered as loaded, so the second opening tries again and shows a
    // second box.
    EXPECT_FALSE(GameTable::Instance().Loaded());
    auto again = Open();
    EXPECT_EQ(boxes_.Texts().size(), 2u);
}

}  // namespace
