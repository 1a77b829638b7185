/*
 * Translates the port's icon, button and answer values to and from QMessageBox, and shows the box
 * modally over the active window with the skin's face style. Show runs the box directly when
 * called on the GUI thread. From any other thread it hands the same call to RunOnGuiThread and
 * returns the answer that call writes into its frame.
 */
#include "ui/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "skin/FaceStyle.h"
#include "ui/GuiThread.h"

namespace {

// Any MsgIcon value not listed here shows no icon.
QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Question: return QMessageBox::Question;
        default: return QMessageBox::NoIcon;
    }
}

// Any MsgButtons value not listed here gives a single Ok button.
QMessageBox::StandardButtons ToQt(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        default: return QMessageBox::Ok;
    }
}

// exec returns the pressed StandardButton; any result other than Yes, No or Cancel reads as Ok.
MsgAnswer FromQt(int button) {
    switch (button) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        default: return MsgAnswer::Ok;
    }
}

MsgAnswer ShowHere(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) {
    // The active window may be null, in which case the box has no parent and centres on its own.
    QMessageBox box(ToQt(icon), title, text, ToQt(buttons), QApplication::activeWindow());
    // The skinned parent's style sheet reaches the box too (light text for its dark face): the
    // box takes the whole face, background included, so its text stays readable.
    skin::ApplyFaceStyle(&box);
    return FromQt(box.exec());
}

}  // namespace

MsgAnswer QtMessageBox::Show(const QString& text, const QString& title, MsgIcon icon,
                             MsgButtons buttons) {
    if (IsGuiThread()) return ShowHere(text, title, icon, buttons);
    // Stays Cancel if the GUI thread never runs the call.
    MsgAnswer answer = MsgAnswer::Cancel;
    // The lambda writes into this frame's answer by reference, which is read once RunOnGuiThread
    // has returned.
    RunOnGuiThread(QPointer<QObject>(QCoreApplication::instance()),
                   [&] { answer = ShowHere(text, title, icon, buttons); });
    return answer;
}
