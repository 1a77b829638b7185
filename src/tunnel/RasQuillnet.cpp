#include "tunnel/RasQuillnet.h"

#include <QFile>
#include <utility>

#include "core/MessageBoxPort.h"
#include "os/DialUp.h"
#include "os/ReplaceFile.h"
#include "tunnel/PeersFile.h"
#include "tunnel/TunnelSettings.h"

namespace {

// pppd's exit status when we failed to authenticate ourselves to the peer.
constexpr int kPppdExitAuthenticationFailed = 19;
// How long a new dial waits for the pppd of a link it has just hung up.
constexpr int kPreviousLinkEndMs = 5000;

QString InDirectory(QString directory, const QString& name) {
    if (!directory.endsWith(u'/')) directory += u'/';
    return directory + name;
}

QString PeersFilePath(const TunnelSettings& settings) {
    return InDirectory(settings.peersDirectory, kEntryName.toString());
}

QString PidFilePath(const TunnelSettings& settings) {
    return InDirectory(settings.pidDirectory,
                       QStringLiteral("ppp-") + kEntryName.toString() + ".pid");
}

void ShowDialFailure(int status) {
    switch (status) {
        case kRasStatusAlreadyDialing:
            ShowMessageBox(kDialAlreadyDialingMessage);
            break;
        case kRasStatusAuthenticationFailed:
            ShowMessageBox(kDialAuthenticationMessage);
            break;
        default:
            ShowMessageBox(kDialOtherFailureMessage);
            break;
    }
}

}  // namespace

CRasQuillnet::~CRasQuillnet() {
    HangUp();
}

bool CRasQuillnet::Connect(const QString& serverAddress, const QString& userName,
                           const QString& password, int optionSet) {
    if (!CreateEntry(serverAddress, optionSet)) {
        lastStatus_ = kRasStatusOther;
        abandoned_ = false;  // it was meant for this dial
        return false;
    }
    return Dial(userName, password);
}

bool CRasQuillnet::CreateEntry(const QString& serverAddress, int optionSet) {
    const TunnelSettings settings = ReadTunnelSettings();
    bool written = false;
    if (IsAcceptableServerAddress(serverAddress) && IsAcceptableProgramPath(settings.pptpPath)) {
        // pppd reads it as root; it holds no secret, so it stays readable for everyone (0644)
        // whatever the umask or the mode of a file left behind.
        const QString path = PeersFilePath(settings);
        written =
            os::ReplaceFile(path, PeersFileText(settings.pptpPath, serverAddress, optionSet)) &&
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    if (!written) ShowMessageBox(kEntryCreateFailure);
    return written;
}

bool CRasQuillnet::Dial(const QString& userName, const QString& password) {
    const TunnelSettings settings = ReadTunnelSettings();
    // A link still held is hung up first; the new pppd starts once the old one has gone.
    if (const os::ProcessHandle previous = TakeHandle(); previous.IsOpen()) {
        previous.Terminate();
        previous.WaitForEnd(kPreviousLinkEndMs);
    }

    int status = kRasStatusOther;
    os::ProcessHandle pppd;
    bool pppdRan = false;
    if (abandoned_) {
        // Given up before it began: no pppd is started.
    } else if (os::LivePidFromFile(PidFilePath(settings))) {
        status = kRasStatusAlreadyDialing;
    } else {
        os::PppdCall call;
        call.pppdPath = settings.pppdPath;
        call.peerName = kEntryName.toString();
        call.userName = userName;
        call.password = password.toUtf8();
        call.timeLimitMs = settings.dialTimeLimitSeconds * 1000;
        call.abandoned = &abandoned_;
        const os::PppdOutcome outcome = os::RunPppdCall(call);
        pppdRan = true;
        if (outcome.kind == os::PppdOutcome::Kind::Exited) {
            if (outcome.exitStatus == 0) {
                // Up: the pppd now running in the background named itself in its pid file,
                // which it keeps while it runs. Its number still there once the handle is open
                // means the handle holds that pppd, not a later process given the same number.
                const QString pidFile = PidFilePath(settings);
                if (const std::optional<int> running = os::LivePidFromFile(pidFile)) {
                    pppd = os::ProcessHandle::Open(*running);
                    if (pppd.IsOpen() && os::LivePidFromFile(pidFile) == running)
                        status = kRasStatusUp;
                    else
                        pppd.Close();
                }
            } else if (outcome.exitStatus == kPppdExitAuthenticationFailed) {
                status = kRasStatusAuthenticationFailed;
            }
        }
    }
    QFile::remove(PeersFilePath(settings));

    if (abandoned_.exchange(false)) {
        lastStatus_ = kRasStatusOther;
        // Nothing of an abandoned dial stays: neither a link that came up meanwhile nor a pppd
        // that detached just as it was stopped (the pid file names it; before the dial none
        // did, or it would have been 756).
        if (!pppd.IsOpen() && pppdRan) {
            const QString pidFile = PidFilePath(settings);
            if (const std::optional<int> running = os::LivePidFromFile(pidFile)) {
                pppd = os::ProcessHandle::Open(*running);
                if (os::LivePidFromFile(pidFile) != running) pppd.Close();
            }
        }
        if (pppd.Terminate()) pppd.WaitForEnd(kPreviousLinkEndMs);
        return false;
    }
    lastStatus_ = status;
    if (status == kRasStatusUp) {
        std::lock_guard lock(mutex_);
        pppd_ = std::move(pppd);
        return true;
    }
    ShowDialFailure(status);
    return false;
}

bool CRasQuillnet::EndLeftoverLink(int limitMs) {
    const QString pidFile = PidFilePath(ReadTunnelSettings());
    const std::optional<int> running = os::LivePidFromFile(pidFile);
    if (!running) return false;
    // The pid file still naming the process once it is held means the handle holds that pppd.
    const os::ProcessHandle pppd = os::ProcessHandle::Open(*running);
    if (!pppd.IsOpen() || os::LivePidFromFile(pidFile) != running) return false;
    pppd.Terminate();
    pppd.WaitForEnd(limitMs);
    return true;
}

void CRasQuillnet::AbandonDial() {
    abandoned_ = true;
}

void CRasQuillnet::ClearAbandon() {
    abandoned_ = false;
}

os::ProcessHandle CRasQuillnet::TakeHandle() {
    std::lock_guard lock(mutex_);
    return std::exchange(pppd_, os::ProcessHandle());
}

bool CRasQuillnet::HangUp() {
    const os::ProcessHandle pppd = TakeHandle();
    if (!pppd.IsOpen()) return false;
    pppd.Terminate();
    return true;
}

bool CRasQuillnet::IsConnected() const {
    std::lock_guard lock(mutex_);
    return pppd_.IsOpen() && !pppd_.HasEnded();
}

os::ProcessHandle CRasQuillnet::WatchLink() const {
    std::lock_guard lock(mutex_);
    return pppd_.Duplicate();
}
