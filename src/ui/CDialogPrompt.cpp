/*
 * Shows the close prompt on CSkinDialog: two caption-less radio buttons over the skin picture and
 * two skin buttons. Each showing re-checks the hide choice before the one-time initialisation.
 * Confirm ends exec() with kResultToTray or kResultExit, and cancel rejects.
 */
#include "ui/CDialogPrompt.h"

#include <QRadioButton>

#include "core/MessageBoxPort.h"
#include "skin/CSkinButton.h"
#include "ui/AppIcon.h"

CDialogPrompt::CDialogPrompt(QWidget* parent) : CSkinDialog(kTemplateId, QSize(201, 100), parent) {
    setWindowTitle(kProgramTitle);
    // No captions: the wording of the choices is part of the face picture.
    toTrayChoice_ = new QRadioButton(this);
    toTrayChoice_->setObjectName("to_tray");
    toTrayChoice_->setGeometry(DluRect(59, 49, 132, 10));
    exitChoice_ = new QRadioButton(this);
    exitChoice_->setObjectName("exit");
    exitChoice_->setGeometry(DluRect(59, 64, 70, 10));
    confirmButton_ = AddButton(kIdConfirm, DluRect(84, 79, 50, 14));
    cancelButton_ = AddButton(kIdCancel, DluRect(135, 81, 50, 14));

    connect(confirmButton_, &QPushButton::clicked, this, &CDialogPrompt::OnConfirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

CDialogPrompt::~CDialogPrompt() = default;

// Auto-default is off, so a focused button does not become the Enter target.
CSkinButton* CDialogPrompt::AddButton(int id, QRect templateRect) {
    auto* button = new CSkinButton(this);
    button->setObjectName(QString::number(id));
    button->setGeometry(templateRect);
    button->setAutoDefault(false);
    return button;
}

void CDialogPrompt::setVisible(bool visible) {
    if (visible) {
        // Every showing offers hiding first; the choice is not remembered.
        toTrayChoice_->setChecked(true);
        if (!initialised_) OnInitDialog();
    }
    CSkinDialog::setVisible(visible);
}

void CDialogPrompt::OnInitDialog() {
    if (initialised_) return;
    initialised_ = true;
    LoadSkin("guanbitishi");
    LayoutButton(*confirmButton_, "ID_BTN_SURE");
    LayoutButton(*cancelButton_, "ID_BTN_CANCEL");
    setWindowIcon(AppIcon());
}

void CDialogPrompt::OnConfirm() {
    // If neither choice is checked, confirm does nothing and the prompt stays open.
    if (toTrayChoice_->isChecked())
        done(kResultToTray);
    else if (exitChoice_->isChecked())
        done(kResultExit);
}
