#pragma once
// Dial-up through pppd: running `pppd call NAME` until it reports the link up or gives up,
// and finding the pppd that keeps a link (which is then held by an os::ProcessHandle).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

namespace os {

struct PppdCall {
    QString pppdPath;
    QString peerName;  // pppd reads its options from the peers file of this name
    QString userName;
    // Handed to pppd through a pipe (its passwordfd plugin): never on its command line or in
    // its environment.
    QByteArray password;
    int timeLimitMs = 0;
    // Looked at while pppd has not returned: once it reads true the dial is given up, pppd is
    // stopped and the call returns Abandoned within a few hundredths of a second (pppd's own
    // grace to end its attempt aside). Owned by the caller; none when null.
    const std::atomic_bool* abandoned = nullptr;
};

struct PppdOutcome {
    enum class Kind {
        Exited,      // pppd returned; exitStatus holds its status
        Killed,      // pppd ended by a signal
        TimedOut,    // pppd did not return in time and was stopped
        Abandoned,   // the dial was given up and pppd stopped before it returned
        NotStarted,  // pppd could not be started
    };
    Kind kind = Kind::NotStarted;
    int exitStatus = -1;
};

// Runs `pppd call NAME user USER updetach plugin passwordfd.so passwordfd 3` directly (no
// shell) and waits until it returns: with updetach, once the link is up (status 0, pppd
// itself then stays in the background) or once the dial has failed.
PppdOutcome RunPppdCall(const PppdCall& call);

// The process named on the first line of a pid file, when that process is still running.
std::optional<int> LivePidFromFile(const QString& pidFilePath);

bool IsProcessAlive(int pid);
// Waits until the process has ended; false when it is still running after the time limit.
bool WaitForProcessEnd(int pid, int timeLimitMs);

}  // namespace os
