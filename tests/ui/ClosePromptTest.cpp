// The close prompt on the offscreen platform: the choice comes back as the result of exec().

#include "ui/CDialogPrompt.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "fakes/TestEnvironment.h"

namespace {

// Runs CDialogPrompt modally, with each test's user actions scripted inside exec()'s own event
// loop.
class ClosePromptTest : public ::testing::Test {
protected:
    static QRadioButton* Choice(CDialogPrompt& p, const char* name) {
        return p.findChild<QRadioButton*>(name);
    }
    static QPushButton* Button(CDialogPrompt& p, const char* key) {
        return p.findChild<QPushButton*>(key);
    }
    static void Click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
    }
    // Runs the prompt modally while `act` plays the user; a prompt still open after 5 s is
    // ended with -1.
    static int Exec(CDialogPrompt& prompt, std::function<void()> act) {
        // exec() blocks, so the actions are queued on a zero timer that fires once the dialog's
        // event loop runs. act is captured by copy into that lambda.
        QTimer::singleShot(0, &prompt, [&prompt, act] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&prompt));
            act();
        });
        // A prompt nobody closed ends with -1, which no case expects, so a stuck prompt fails the
        // test instead of hanging it.
        QTimer::singleShot(5000, &prompt, [&prompt] { prompt.done(-1); });
        return prompt.exec();
    }

    TempProgramDir dir_;
};

TEST_F(ClosePromptTest, ConfirmReturnsTheCheckedChoiceAndCancelRejects) {
    struct Case {
        const char* name;
        const char* choice;  // radio to click first, or nullptr for the preselected one
        const char* button;
        int result;
    };
    // Cancel rejects whichever choice is checked.
    const Case cases[] = {
        {"to tray, preselected", nullptr, "ID_BTN_SURE", CDialogPrompt::kResultToTray},
        {"exit", "exit", "ID_BTN_SURE", CDialogPrompt::kResultExit},
        {"exit, then back to tray", "to_tray", "ID_BTN_SURE", CDialogPrompt::kResultToTray},
        {"cancel", "exit", "ID_BTN_CANCEL", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        // Each case gets a new prompt, so every case starts from the preselected to_tray choice.
        CDialogPrompt prompt;
        const int result = Exec(prompt, [&] {
            EXPECT_TRUE(Choice(prompt, "to_tray")->isChecked()) << c.name;
            EXPECT_FALSE(Choice(prompt, "exit")->isChecked()) << c.name;
            if (c.choice != nullptr) {
                Click(Choice(prompt, "exit"));
                // Exit is clicked first, so the to_tray case checks a real change back rather than
                // the preselection.
                if (std::string(c.choice) == "to_tray") Click(Choice(prompt, "to_tray"));
                EXPECT_TRUE(Choice(prompt, c.choice)->isChecked()) << c.name;
            }
            QTest::mouseClick(Button(prompt, c.button), Qt::LeftButton);
        });
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Each key goes both to the radio button and to the dialog, and none may close it, so the result
// can only come from the cancel button.
TEST_F(ClosePromptTest, EnterAndEscapeCloseNothing) {
    CDialogPrompt prompt;
    const int result = Exec(prompt, [&] {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(Choice(prompt, "to_tray"), key);
            QTest::keyClick(&prompt, key);
            EXPECT_TRUE(prompt.isVisible()) << key;
        }
        QTest::mouseClick(Button(prompt, "ID_BTN_CANCEL"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected) << "closed by the cancel button, not by a key";
}

// The same prompt is shown twice. After exit was chosen and then cancelled, the second showing
// must have to_tray checked again.
TEST_F(ClosePromptTest, EveryShowingOffersHidingFirst) {
    CDialogPrompt prompt;
    ASSERT_EQ(Exec(prompt, [&] {
                  Click(Choice(prompt, "exit"));
                  QTest::mouseClick(Button(prompt, "ID_BTN_CANCEL"), Qt::LeftButton);
              }),
              QDialog::Rejected);
    bool offeredHiding = false;
    EXPECT_EQ(Exec(prompt, [&] {
                  offeredHiding = Choice(prompt, "to_tray")->isChecked();
                  QTest::mouseClick(Button(prompt, "ID_BTN_SURE"), Qt::LeftButton);
              }),
              CDialogPrompt::kResultToTray);
    EXPECT_TRUE(offeredHiding);
}

}  // namespace
