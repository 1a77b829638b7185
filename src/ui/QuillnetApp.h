#pragma once
// The application object: finds the program directory, runs the login window modally and, after
// a successful login, hands the login record on by value.

#include "core/LoginRecord.h"

class CQuillnetApp {
public:
    virtual ~CQuillnetApp() = default;
    // Start-up and the windows, in order. Returns false in every case: the process then ends
    // with exit code 0.
    bool InitInstance();

protected:
    // Reads the executable's path into the program directory and module path, and sets the
    // user's data directory apart ($XDG_DATA_HOME/larkway/).
    virtual void FindProgramDirectory();
    // Runs the main window with its own copy of the login record until it is closed, then hangs
    // up and restores the hosts file.
    virtual void RunMainWindow(LoginRecord record);
};

// Brings the client's window forward: the main window (also from the tray), or else the
// window open now. For a second start of the client.
void BringClientForward();
