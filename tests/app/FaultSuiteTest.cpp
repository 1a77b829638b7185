// Every way the local service (devservice) can misbehave, met by every path that talks to
// it: the account check, the first-run network check, the network check with a cached list,
// and the updater. Each case states what the user sees, what is left behind (node count,
// seti.dat, ipver, update.exe) and bounds the time only to catch a hang, with short
// time-out settings. The node list's addresses are on loopback and measured for real.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <chrono>
#include <iostream>
#include <mutex>
#include <vector>

#include "app/NetworkCheck.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "fakes/RecordingMessageBox.h"
#include "fakes/TestEnvironment.h"
#include "service/AccountCheck.h"
#include "service/DevServiceProcess.h"
#include "service/UpdateSignature.h"
#include "service/Updater.h"

namespace {

// The short time-outs of the suite (seconds). A trickle of 4 bytes a second never leaves a
// gap of a second, so only the time limit ends it.
constexpr int kConnectTimeout = 1;
constexpr int kReceiveTimeout = 1;
constexpr int kRequestTimeLimit = 3;

// Longer than the time limit lets a trickle deliver: every page is cut by it.
const QByteArray kStamp = "20240601-nodelist-b";
const QByteArray kServedNodes =
    "电信一区-127.0.0.1-1-dx-1,2,3-x-0:网通一区-127.0.0.2-1-wt-1,2-x-0:"
    "教育网-127.0.0.3-1-jy-3-x-0";
constexpr int kServedCount = 3;
constexpr char16_t kCachedNodes[] = u"甲-127.0.0.1-1-a-1-x-3:乙-127.0.0.2-1-b-1-x-7";
constexpr int kCachedCount = 2;
const QByteArray kAccounts = "player|secret|x9|12|0|19|30|VIP|0|0\n";

const QString kCannotConnect = QStringLiteral("无法连接验证服务器.\n");
const QString kNoProperReply = QStringLiteral("没有返回正确的信息!\n验证信息错误");
const QString kLogInAgain = QStringLiteral("请重新登录用户名和密码");
const QString kDownloadAddress = QStringLiteral("下载网址出错.");
const QString kDownloadFailed = QStringLiteral("下载数据失败.");

enum class Path { AccountCheck, FirstRunCheck, CachedListCheck, Updater };
enum class Seti { Absent, Cached, Served };  // the earlier cache unchanged, or the served list
enum class UpdateExe { Absent, SavedNotRun, Ran };

struct FaultCase {
    const char* fault;  // devservice's --fault; "none": a healthy service; "half-stamp": only
                        // the stamp page breaks off half-way
    Path path;
    QString box;  // the one message the user sees (the updater's after its two notices)
    int result;   // CheckAccount / DownloadUpdater; the network state after a check
    int nodeCount = 0;
    Seti seti = Seti::Absent;
    QString ipver;
    UpdateExe update = UpdateExe::Absent;
    qsizetype updateSize = 0;  // of the saved update.exe; 0: not looked at
    int seconds = 1;           // how long the case takes with the short time-outs
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.fault;
}

// Rows by path: what each fault leaves there; the other paths' state stays untouched.
FaultCase Account(const char* fault, QString box, int result, int seconds = 1) {
    return {.fault = fault,
            .path = Path::AccountCheck,
            .box = box,
            .result = result,
            .seconds = seconds};
}
FaultCase FirstRun(const char* fault, QString box, int state, int nodes, Seti seti,
                   int seconds = 1) {
    return {.fault = fault,
            .path = Path::FirstRunCheck,
            .box = box,
            .result = state,
            .nodeCount = nodes,
            .seti = seti,
            .seconds = seconds};
}
FaultCase Cached(const char* fault, QString box, int state, int nodes, Seti seti, QString ipver,
                 int seconds = 1) {
    return {.fault = fault,
            .path = Path::CachedListCheck,
            .box = box,
            .result = state,
            .nodeCount = nodes,
            .seti = seti,
            .ipver = ipver,
            .seconds = seconds};
}
FaultCase Update(const char* fault, QString box, UpdateExe update, qsizetype size = 0,
                 int seconds = 1) {
    return {.fault = fault,
            .path = Path::Updater,
            .box = box,
            .result = update == UpdateExe::Ran ? 1 : 0,
            .update = update,
            .updateSize = size,
            .seconds = seconds};
}

const QString kOldStamp = QString::fromLatin1(kStamp);
// Stands for the served stamp behind its byte-order mark, which the code page turns into
// other characters: a stamp that differs from the old one and ends with it.
const QString kStampWithMark = QStringLiteral("<mark + stamp>");
constexpr int kTrickle = kRequestTimeLimit;
constexpr int kFailed = kNetStateFailed;
constexpr int kMeasured = kNetStateMeasured;
constexpr int kIdle = kNetStateIdle;

// A failed list fetch keeps the cache and the stamp stored with it, so the next start
// fetches again; a list that yields no node is such a failure.
const FaultCase kCases[] = {
    Account("none", {}, 1),
    Account("refuse", kCannotConnect, 0),
    Account("stall", kCannotConnect, 0),
    Account("stall-body", kNoProperReply, 0),
    Account("empty", kNoProperReply, 0),
    Account("error500", kLogInAgain, 0),
    Account("bom", kLogInAgain, 0),  // the mark moves the result byte
    Account("oversize", {}, 1),      // cut to the buffer, the fields come first
    Account("big-headers", kNoProperReply, 0),
    Account("trickle", kNoProperReply, 0, kTrickle),
    Account("half-body", kNoProperReply, 0),
    Account("half-stamp", {}, 1),

    FirstRun("none", {}, kMeasured, kServedCount, Seti::Served),
    FirstRun("refuse", kTextCannotReachServer, kFailed, 0, Seti::Absent),
    FirstRun("stall", kTextCannotReachServer, kFailed, 0, Seti::Absent),
    FirstRun("stall-body", kTextServerCommError, kFailed, 0, Seti::Absent),
    FirstRun("empty", kTextServerCommError, kFailed, 0, Seti::Absent),
    FirstRun("error500", kTextServerCommError, kFailed, 0, Seti::Absent),
    FirstRun("bom", {}, kMeasured, kServedCount, Seti::Served),
    FirstRun("oversize", {}, kMeasured, kServedCount, Seti::Served),
    FirstRun("big-headers", kTextServerCommError, kFailed, 0, Seti::Absent),
    FirstRun("trickle", kTextServerCommError, kFailed, 0, Seti::Absent, kTrickle),
    FirstRun("half-body", kTextServerCommError, kFailed, 0, Seti::Absent),
    FirstRun("half-stamp", {}, kMeasured, kServedCount, Seti::Served),

    Cached("none", {}, kMeasured, kCachedCount, Seti::Cached, kOldStamp),
    Cached("refuse", kTextCannotReachServer, kIdle, 0, Seti::Cached, kOldStamp),
    Cached("stall", kTextCannotReachServer, kIdle, 0, Seti::Cached, kOldStamp),
    // A stamp that could not be read is empty, so differs: the list is fetched, and fails.
    Cached("stall-body", kTextServerCommError, kFailed, 0, Seti::Cached, kOldStamp, 2),
    Cached("empty", kTextServerCommError, kFailed, 0, Seti::Cached, kOldStamp),
    Cached("error500", kTextServerCommError, kFailed, 0, Seti::Cached, kOldStamp),
    // The mark makes the stamp differ; the list skips its mark and is fetched whole.
    Cached("bom", {}, kMeasured, kServedCount, Seti::Served, kStampWithMark),
    Cached("oversize", {}, kMeasured, kServedCount, Seti::Served,
           QString::fromLatin1(kStamp + QByteArray(399 - kStamp.size(), 'x'))),
    // Headers over the stamp's buffer fail the read but keep the body: the stamp is equal.
    Cached("big-headers", {}, kMeasured, kCachedCount, Seti::Cached, kOldStamp),
    Cached("trickle", kTextServerCommError, kFailed, 0, Seti::Cached, kOldStamp, 2 * kTrickle),
    Cached("half-body", kTextServerCommError, kFailed, 0, Seti::Cached, kOldStamp),
    // Half a stamp is no stamp: the read failed, so it is empty, and an empty stamp is what
    // is stored with the fetched list; the next start fetches again.
    Cached("half-stamp", {}, kMeasured, kServedCount, Seti::Served, {}),

    Update("none", {}, UpdateExe::Ran),
    Update("refuse", kDownloadAddress, UpdateExe::Absent),
    Update("stall", kDownloadAddress, UpdateExe::Absent),
    Update("stall-body", kDownloadFailed, UpdateExe::Absent),
    Update("empty", kDownloadFailed, UpdateExe::Absent),
    // A page in place of the updater is saved, fails its signature and is not started.
    Update("error500", {}, UpdateExe::SavedNotRun),
    Update("bom", {}, UpdateExe::SavedNotRun),
    Update("oversize", {}, UpdateExe::SavedNotRun, 204799),
    Update("big-headers", kDownloadFailed, UpdateExe::Absent),
    Update("trickle", kDownloadFailed, UpdateExe::Absent, 0, kTrickle),
    Update("half-body", kDownloadFailed, UpdateExe::Absent),
    Update("half-stamp", {}, UpdateExe::Ran),
};

const char* PathName(Path path) {
    switch (path) {
        case Path::AccountCheck:
            return "AccountCheck";
        case Path::FirstRunCheck:
            return "FirstRunCheck";
        case Path::CachedListCheck:
            return "CachedListCheck";
        case Path::Updater:
            return "Updater";
    }
    return "?";
}

// The login window as the check sees it; only its status texts matter here.
class StatusRecorder : public NetCheckView {
public:
    void SetStatusText(const QString& text) override {
        std::lock_guard lock(mutex_);
        texts_.push_back(text);
    }
    void CreateProgressBar() override {}
    void SetProgressPos(int) override {}
    void DestroyProgressBar() override {}
    void NetCheckDone() override {}

private:
    std::mutex mutex_;
    std::vector<QString> texts_;
};

bool WaitForFile(const QString& path, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > timeout.count()) return false;
        QThread::msleep(20);
    }
    return true;
}

class FaultSuiteTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        SetNetworkState(kNetStateIdle);
        const FaultCase& c = GetParam();
        QStringList arguments{"--stall-seconds", "10"};
        const QByteArray fault = c.fault;
        if (fault == "half-stamp")
            arguments << "--fault"
                      << "half-body"
                      << "--fault-page"
                      << "IsUpdateIp.html";
        else if (fault != "none")
            arguments << "--fault" << c.fault;
        service_ = std::make_unique<DevServiceProcess>(arguments);
        ASSERT_TRUE(service_->IsRunning());
        service_->WriteDataFile("stamp.txt", kStamp);
        service_->WriteDataFile("nodes.txt", kServedNodes);
        service_->WriteDataFile("accounts.txt", kAccounts);
        service_->UseForService();
        QFile key(service_->DataDir() + "/demo-updater.pub");
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        WriteSetting(u"Service", u"UpdaterPublicKey", QString::fromLatin1(key.readAll().trimmed()));
        WriteSetting(u"Service", u"ConnectTimeout", QString::number(kConnectTimeout));
        WriteSetting(u"Service", u"ReceiveTimeout", QString::number(kReceiveTimeout));
        WriteSetting(u"Service", u"RequestTimeLimit", QString::number(kRequestTimeLimit));
        if (c.path == Path::CachedListCheck) {
            NodeTable& table = NodeTable::Instance();
            table.PublishNodeCount(table.LoadNodeList(kCachedNodes));
            ASSERT_TRUE(table.WriteNodeCache(false));
            table.Reset();
            cache_ = dir_.ReadFile("seti.dat");
            WriteSetting(u"Information", u"ipver", kOldStamp);
        }
    }

    void TearDown() override {
        EXPECT_TRUE(WaitForWorkers(std::chrono::seconds(60)));
        SetNetworkState(kNetStateIdle);
    }

    std::chrono::milliseconds HangGuard() const {
        return std::chrono::seconds(10 * std::max(1, GetParam().seconds));
    }

    // Runs the path and gives its result: the call's, or the network state once the check
    // has ended.
    int Run() {
        const FaultCase& c = GetParam();
        switch (c.path) {
            case Path::AccountCheck: {
                AccountReply reply;
                return CheckAccount("player", "secret", reply);
            }
            case Path::FirstRunCheck:
            case Path::CachedListCheck:
                StartNetworkCheck(std::make_shared<StatusRecorder>());
                EXPECT_TRUE(WaitForWorkers(HangGuard())) << "the check did not end";
                return NetworkState();
            case Path::Updater:
                return DownloadUpdater();
        }
        return -100;
    }

    TempProgramDir dir_;
    RecordingMessageBox boxes_;
    std::unique_ptr<DevServiceProcess> service_;
    QByteArray cache_;
};

TEST_P(FaultSuiteTest, ShowsItsMessageAndLeavesItsState) {
    const FaultCase& c = GetParam();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(), c.result);
    const qint64 elapsed = timer.elapsed();
    std::cout << "[ figure ] " << PathName(c.path) << " × " << c.fault << ": " << elapsed
              << " ms\n";
    EXPECT_LT(elapsed, HangGuard().count()) << "hang guard";

    // What the user sees.
    std::vector<QString> texts = boxes_.Texts();
    if (c.path == Path::Updater) {
        ASSERT_GE(texts.size(), 2u) << "the two notices before the download";
        texts.erase(texts.begin(), texts.begin() + 2);
    }
    if (c.box.isEmpty()) {
        EXPECT_TRUE(texts.empty()) << texts.front().toStdString();
    } else {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.box);
    }

    // What is left behind.
    EXPECT_EQ(NodeTable::Instance().NodeCount(), c.nodeCount);
    switch (c.seti) {
        case Seti::Absent:
            EXPECT_FALSE(QFile::exists(dir_.FilePath("seti.dat")));
            break;
        case Seti::Cached:
            EXPECT_EQ(dir_.ReadFile("seti.dat"), cache_);
            break;
        case Seti::Served: {
            NodeTable::Instance().Reset();
            ASSERT_TRUE(NodeTable::Instance().ReadNodeCache());
            EXPECT_EQ(NodeTable::Instance().NodeCount(), kServedCount);
            break;
        }
    }
    const QString ipver = ReadSetting(u"Information", u"ipver", u"", 1024);
    if (c.ipver == kStampWithMark) {
        EXPECT_NE(ipver, kOldStamp);
        EXPECT_TRUE(ipver.endsWith(kOldStamp)) << ipver.toStdString();
    } else {
        EXPECT_EQ(ipver, c.ipver);
    }
    const QString updateExe = dir_.FilePath("update.exe");
    const QString mark = dir_.FilePath("update.exe.ran");
    switch (c.update) {
        case UpdateExe::Absent:
            EXPECT_FALSE(QFile::exists(updateExe));
            break;
        case UpdateExe::SavedNotRun: {
            ASSERT_TRUE(QFile::exists(updateExe));
            if (c.updateSize > 0) EXPECT_EQ(QFileInfo(updateExe).size(), c.updateSize);
            EXPECT_FALSE(QFileInfo(updateExe).isExecutable());
            QThread::msleep(300);
            EXPECT_FALSE(QFile::exists(mark)) << "a refused updater ran";
            break;
        }
        case UpdateExe::Ran:
            EXPECT_TRUE(WaitForFile(mark, std::chrono::seconds(10)));
            EXPECT_FALSE(QFileInfo(updateExe).isExecutable()) << "the saved copy never runs";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Service, FaultSuiteTest, ::testing::ValuesIn(kCases),
                         [](const auto& tested) {
                             std::string name = std::string(PathName(tested.param.path)) + "_" +
                                                tested.param.fault;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
