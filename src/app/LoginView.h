#pragma once
// The login window as the login sequence sees it. Called on the window's thread.

#include <QString>
#include <functional>

class LoginView {
public:
    virtual ~LoginView() = default;
    virtual QString UserNameText() const = 0;  // the user-name box
    virtual QString PasswordText() const = 0;  // the password box
    virtual bool RememberChecked() const = 0;  // the remember-password box
    virtual void SetUserNameText(const QString& text) = 0;
    virtual void SetPasswordText(const QString& text) = 0;
    virtual void SetRememberChecked(bool checked) = 0;
    virtual void FocusUserName() = 0;
    virtual void FocusPassword() = 0;
    // Shows the text in the status line and lets pending window messages run.
    virtual void SetStatusText(const QString& text) = 0;
    // Ends the window with success.
    virtual void CloseWithOk() = 0;
    // Runs `work` off the window's thread while the window waits for it, painting, its input
    // held, its close button still working. False when the window ended during the wait: the
    // sequence then stops, and `work` runs on alone, so it must own what it touches.
    virtual bool WaitFor(std::function<void()> work) = 0;
};
