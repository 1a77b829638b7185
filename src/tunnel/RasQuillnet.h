#pragma once
// The VPN link: writes the dial-up entry "Larkway", dials it with the account through pppd and
// pptp, holds the pppd that keeps the link (by a pidfd: once pppd is detached it is not our
// child, and its number may go to another process after it ends) and ends it on request. One
// object serves the whole process; destroying it hangs up a link still held. Dial failures are
// shown in a message box.

#include <QString>
#include <atomic>
#include <mutex>

#include "os/ProcessHandle.h"
#include "tunnel/PeersFile.h"

// Dial statuses the link tells apart.
inline constexpr int kRasStatusUp = 0;
inline constexpr int kRasStatusAuthenticationFailed = 691;
inline constexpr int kRasStatusAlreadyDialing = 756;
inline constexpr int kRasStatusOther = -1;

inline const QString kEntryCreateFailure = QStringLiteral("Failed to create SurrogateConnection!");
inline const QString kDialAlreadyDialingMessage = QStringLiteral(
    "由于在连这个操作之前，可能已连接了另一个连接，但没有正常有效断开关闭。"
    "现在请您重新启动计算机才能解决此问题");
inline const QString kDialAuthenticationMessage = QStringLiteral("账号异常，请联系客服！");
inline const QString kDialOtherFailureMessage = QStringLiteral("连接错误请选择其他线路连接");

class CRasQuillnet {
public:
    CRasQuillnet() = default;
    virtual ~CRasQuillnet();
    CRasQuillnet(const CRasQuillnet&) = delete;
    CRasQuillnet& operator=(const CRasQuillnet&) = delete;

    // CreateEntry, then Dial. True only when the link is up.
    bool Connect(const QString& serverAddress, const QString& userName, const QString& password,
                 int optionSet);
    // Writes the peers file. Shows kEntryCreateFailure and returns false when the address is
    // refused or the file cannot be written.
    bool CreateEntry(const QString& serverAddress, int optionSet);
    // Hangs up a held link, dials the entry and removes it whatever the outcome. Blocks until
    // the link is up, the dial has failed or it is abandoned.
    bool Dial(const QString& userName, const QString& password);
    // Gives up the dial in progress: it stops the starting pppd (and a link that came up in the
    // meantime) and returns false at once, with no message. An abandon that comes before the
    // dial has begun ends that dial as it starts. Any thread; returns at once.
    void AbandonDial();
    // Withdraws an abandon no dial has taken yet, so that it cannot end a later dial.
    void ClearAbandon();
    // Signals the pppd that holds the link and forgets it; returns at once. False when no link
    // is held. A pppd that has already ended is not signalled, nor is any other process.
    bool HangUp();
    // True while the pppd of the held link runs: false once the link has dropped, pppd has
    // crashed or was ended from outside, even before HangUp.
    bool IsConnected() const;
    // A watch on the held link's pppd, owned by the caller: its EndDescriptor() becomes
    // readable when the link ends (for a QSocketNotifier or poll), and stays valid after
    // HangUp or a new dial. Empty when no link is held.
    os::ProcessHandle WatchLink() const;
    // Ends a pppd of the entry that nothing holds any more (the process that dialed it ended
    // without hanging up), so that the next dial is not refused as one in progress. Waits at
    // most `limitMs` for it to go. False when there was none.
    static bool EndLeftoverLink(int limitMs);
    // The status the last dial ended with: kRasStatusUp, a kRasStatus* failure, or
    // kRasStatusOther for an entry that could not be written or a dial given up.
    int LastDialStatus() const { return lastStatus_; }

private:
    os::ProcessHandle TakeHandle();

    std::atomic_bool abandoned_ = false;
    std::atomic_int lastStatus_ = kRasStatusOther;  // the dial in progress, or the next, is given up

    mutable std::mutex mutex_;
    os::ProcessHandle pppd_;  // the handle: the pppd keeping the link, empty when none
};
