#pragma once
// The close prompt: shown when the user presses the main window's close button, it offers
// hiding the client in the notification area (checked at every showing) or exiting.
//
// It returns the user's choice as its result and does nothing else: the main window owns the
// tray icon, hides itself and ends the process. (A QDialog's modal loop ends when the dialog is
// hidden, so the prompt cannot wait hidden in the notification area itself.)

#include "skin/CSkinDialog.h"

class CSkinButton;
class QRadioButton;

class CDialogPrompt : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kIdToTray = 1071;
    static constexpr int kIdExit = 1072;
    static constexpr int kIdConfirm = 1073;
    static constexpr int kIdCancel = 1046;

    // Results of exec() besides Rejected (cancel).
    static constexpr int kResultToTray = 2;
    static constexpr int kResultExit = 3;

    explicit CDialogPrompt(QWidget* parent = nullptr);
    ~CDialogPrompt() override;

    // The dialog's initialisation; runs once, the first time the window is shown.
    void OnInitDialog();

    void setVisible(bool visible) override;

public slots:
    // The default push command (what Enter would send) is ignored.
    void accept() override {}

private:
    CSkinButton* AddButton(int id, QRect templateRect);
    void OnConfirm();

    QRadioButton* toTrayChoice_;
    QRadioButton* exitChoice_;
    CSkinButton* confirmButton_;
    CSkinButton* cancelButton_;
    bool initialised_ = false;
};
