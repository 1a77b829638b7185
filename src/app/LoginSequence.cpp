/*
 * Takes the login window from the typed account to a checked one. Login cuts the box texts to
 * length and rejects empty fields. It runs CheckAccount off the window thread through
 * view_.WaitFor and copies an accepted reply into record_. When an update is flagged it ends the
 * process; otherwise it remembers or clears the account and closes the window. busy_ keeps a
 * second press from starting while one is running.
 */
#include "app/LoginSequence.h"

#include <memory>

#include "core/MessageBoxPort.h"
#include "core/ProcessEnd.h"
#include "service/AccountCheck.h"
#include "service/AccountStore.h"
#include "service/Updater.h"

void LoginSequence::LoadRememberedAccount() {
    const RememberedAccount remembered = AccountStore::Load();
    view_.SetUserNameText(QString::fromUtf8(remembered.userName));
    view_.SetPasswordText(QString::fromUtf8(remembered.password));
    // The remember box is ticked only when a password was stored, because an account that is not
    // remembered is saved as two empty strings.
    if (!remembered.password.isEmpty()) view_.SetRememberChecked(true);
}

void LoginSequence::Login() {
    // SetStatusText lets window messages run, and with them another press of the button.
    if (busy_) return;
    busy_ = true;
    // Clears busy_ on every return from Login, early ones included.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    // Each text is cut to 255 characters before it is checked or remembered.
    const QString userName = view_.UserNameText().left(kLoginTextChars);
    const QString password = view_.PasswordText().left(kLoginTextChars);
    const bool remember = view_.RememberChecked();
    if (userName.isEmpty()) {
        ShowMessageBox(kTextEnterUserName, kProgramTitle, MsgIcon::Warning);
        view_.FocusUserName();
        return;
    }
    if (password.isEmpty()) {
        ShowMessageBox(kTextEnterPassword, kProgramTitle, MsgIcon::Warning);
        view_.FocusPassword();
        return;
    }
    view_.SetStatusText(kTextLoggingIn);
    // Shared with the worker, which may outlive this press when the window is closed.
    struct Check {
        AccountReply reply;
        int accepted = 0;
    };
    const auto check = std::make_shared<Check>();
    // The worker captures copies and the shared check. If WaitFor returns false because the window
    // closed, the worker still owns what it writes.
    if (!view_.WaitFor([check, userName, password] {
            check->accepted = CheckAccount(userName, password, check->reply);
        }))
        return;
    const AccountReply& reply = check->reply;
    if (!check->accepted) {
        view_.SetStatusText(reply.messageText);
        return;
    }
    record_.userName = userName;
    record_.password = password;
    record_.termText = reply.termText;
    record_.expired = reply.expired;
    record_.balanceText = reply.balanceText;
    record_.serviceName = reply.serviceName;
    record_.serviceNumber = reply.serviceNumber;
    record_.extraNumber = reply.extraNumber;
    record_.alreadyOnline = reply.alreadyOnline;

    if (reply.updateFlag) {
        view_.SetStatusText(kTextUpdateAvailable);
        // Whatever the download gives, or when the window is closed meanwhile, the program ends.
        view_.WaitFor([] { DownloadUpdater(); });
        // Reached whatever WaitFor returned, so an update always ends the program here.
        EndProcess(0);
    }
    RememberAccount(remember ? userName : QString(), remember ? password : QString());
    view_.CloseWithOk();
}

void LoginSequence::RememberAccount(const QString& userName, const QString& password) {
    const QByteArray name = userName.toUtf8();
    const QByteArray secret = password.toUtf8();
    // The limit counts UTF-8 bytes, not characters: a name of 50 Chinese characters is 150 bytes
    // and is refused, although it is well under 255 characters.
    if (name.size() > kRememberedBytes || secret.size() > kRememberedBytes) {
        // Stored cut, the account would come back wrong: remember nothing instead.
        ShowMessageBox(kTextTooLongToRemember, kProgramTitle, MsgIcon::Warning);
        AccountStore::Save({}, {});
        return;
    }
    AccountStore::Save(name, secret);
}
