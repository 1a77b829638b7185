#pragma once
// From what the user typed to a checked account: input checks, the account check, the update
// path, remembering or forgetting the account, and the hand-off record.

#include "core/LoginRecord.h"
#include "app/LoginView.h"

inline const QString kTextEnterUserName = QString::fromUtf8("请输入用户名");
inline const QString kTextEnterPassword = QString::fromUtf8("请输入密码");
inline const QString kTextLoggingIn = QString::fromUtf8("正在登陆..");
inline const QString kTextUpdateAvailable = QString::fromUtf8("服务器有可以更新程序...");
inline const QString kTextTooLongToRemember =
    QString::fromUtf8("用户名或密码太长（超过127字节），无法记住密码。");

// The texts the boxes are read with, at most.
inline constexpr int kLoginTextChars = 255;
// A remembered name or password holds at most this many UTF-8 bytes.
inline constexpr int kRememberedBytes = 127;

class LoginSequence {
public:
    explicit LoginSequence(LoginView& view) : view_(view) {}

    // Fills the boxes from the remembered account.
    void LoadRememberedAccount();
    // The login button or Enter. A press while a check is running is ignored.
    void Login();

    const LoginRecord& Record() const { return record_; }

private:
    void RememberAccount(const QString& userName, const QString& password);

    LoginView& view_;
    LoginRecord record_;
    bool busy_ = false;
};
