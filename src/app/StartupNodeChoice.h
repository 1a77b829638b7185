#pragma once
// The node choice prepared when the main window opens: the game box and node box from
// user.dat, the last-used node offered at once, the computer's public location, and, once the
// start-up check has ranked the node table, the node box refilled with the fastest nodes the
// account's service may use, the first of them chosen.
//
// Runs on the window's thread; only the location page is fetched on a worker.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "app/ConnectionController.h"
#include "app/ConnectionView.h"
#include "app/Scheduler.h"

inline const QString kTextReadingNodeList = QStringLiteral("正在读取ip列表...");
inline const QString kTextNodeListRead = QStringLiteral("读取ip完成");
inline const QString kTextDetectingFastestNode = QStringLiteral("正在检测最快网络节点......");
inline const QString kTextChooseGameFirst = QStringLiteral("请选择游戏后加速！\n");

// The service whose accounts are asked to choose a game when user.dat is missing.
inline constexpr int kServiceAskingForGame = 19;
// The node box offers at most this many nodes after the start-up notice.
inline constexpr int kMaxOfferedNodes = 6;
// The location page's reply is read up to this many bytes; the location keeps this many
// characters.
inline constexpr int kLocationReplyBytes = 300;
inline constexpr int kLocationMaxChars = 199;
// How often the window thread looks at the start-up check's progress.
inline constexpr std::chrono::milliseconds kStartupPollInterval{100};

// Whether the node list holds the service number: ",LIST," contains ",NUMBER,".
bool ServiceListContains(QStringView serviceList, int serviceNumber);

// True once the start-up check has ended: the table ranked, the check failed, or no check runs.
bool StartupCheckEnded();
// The first bytes of the public location page; empty when it cannot be fetched. Blocks.
QByteArray FetchLocationPage();

// Where the start-up notice learns that its two waits are over; tests give their own.
struct StartupSources {
    std::function<bool()> checkEnded = StartupCheckEnded;
    std::function<QByteArray()> fetchLocationPage = FetchLocationPage;
};

class StartupNodeChoice {
public:
    StartupNodeChoice(ConnectionView& view, ConnectionController& controller,
                      std::shared_ptr<Scheduler> scheduler, StartupSources sources = {});
    ~StartupNodeChoice();
    StartupNodeChoice(const StartupNodeChoice&) = delete;
    StartupNodeChoice& operator=(const StartupNodeChoice&) = delete;

    // The main window's initialisation calls these in its order.
    // The node list status (field 1035) and the location fetch with the start-up notice.
    void StartWorkers();
    // Not connected, not ready, game list not loaded, elapsed time "00:00:00", news loaded.
    void Reset();
    // Fills the game box and the node box from user.dat.
    void ApplyUserFile();
    // Loads glist.dat into the game table.
    void LoadGames();

    // The start-up notice: sent once both the location fetch and the start-up check have
    // ended. Refills the node box; a link that is up is left alone.
    void OnStartupNotice();
    bool NoticeSent() const { return noticeSent_; }

private:
    void Poll();

    ConnectionView& view_;
    ConnectionController& controller_;
    std::shared_ptr<Scheduler> scheduler_;
    StartupSources sources_;
    std::shared_ptr<StartupNodeChoice*> self_;
    Scheduler::TimerId pollTimer_ = 0;
    bool nodeListReadShown_ = false;
    bool locationDone_ = false;
    bool noticeSent_ = false;
};
