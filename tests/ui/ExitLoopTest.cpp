// The real program, ended again and again at random moments while its start-up check runs:
// by the close button, by a login, or by a signal. Every run must end with exit code 0.
//
// The program runs on a virtual X display (Xvfb) and is driven with xdotool, against the
// devservice and ICMP test hosts on a TUN device, all inside this test's own network
// namespace. LARKWAY_EXIT_RUNS sets the number of runs (default 40), LARKWAY_EXIT_SEED the
// random seed (printed, so a failing sequence can be replayed).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <memory>
#include <random>
#include <sys/prctl.h>

#include "core/NodeTable.h"
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "fakes/NetSandbox.h"
#include "fakes/TestEnvironment.h"
#include "fixtures/TunEchoHostProcess.h"
#include "os/TextCodec.h"
#include "service/AccountStore.h"
#include "service/DevServiceProcess.h"

namespace {

// The login window's close and login buttons in the shipped skin (window pixels).
const QPoint kCloseButton(337, 16);
const QPoint kLoginButton(261, 203);

// Named hosts with varied delays and two silent ones, then a long list of quick ones that
// keep the survey writing the node table all the time: the cache path's survey takes about
// 2 s, the fetch path's a little more.
const QStringList kHosts{"10.77.0.11=9ms",  "10.77.0.12=23ms", "10.77.0.13=47ms",
                         "10.77.0.14=118ms", "10.77.0.15=silent", "10.77.0.16=silent"};
constexpr int kQuickHosts = 150;  // 10.77.0.20 onwards, answering after --default
const char kQuickDelay[] = "3ms";

QString NodeList() {
    QStringList nodes{"上海电信一区-10.77.0.11-1-sh-1,2,3,19-x-0", "上海电信二区-10.77.0.12-1-sh-1,19-x-0",
                      "北京联通一区-10.77.0.13-1-bj-1,2,19-x-0",   "广州移动专线-10.77.0.14-1-gz-19-x-0",
                      "香港国际线路-10.77.0.15-1-hk-3,19-x-0",     "台湾国际线路-10.77.0.16-1-tw-3,19-x-0"};
    for (int i = 0; i < kQuickHosts; ++i)
        nodes << QString::fromUtf8("测试%1区-10.77.0.%2-1-cs-19-x-0").arg(i + 1).arg(20 + i);
    return nodes.join(u':');
}

constexpr int kDefaultRuns = 40;
constexpr int kWindowWaitMs = 15000;
constexpr int kEndWaitMs = 15000;

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

void EndWithParent(QProcess& process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Runs a short tool and gives its standard output; empty when it failed or hung.
QByteArray RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 5000) {
    QProcess process;
    EndWithParent(process);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// A virtual X display for the test's lifetime.
class VirtualDisplay {
public:
    // Tries display numbers well away from the ones people use; -displayfd prints the
    // number once the server is ready.
    bool Start(QString* error) {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QString name = ":" + QString::number(300 + random() % 600);
            EndWithParent(xvfb_);
            xvfb_.start("Xvfb", {name, "-displayfd", "1", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"});
            if (!xvfb_.waitForStarted(5000)) break;
            while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
            }
            if (xvfb_.canReadLine()) {
                name_ = ":" + QString::fromLatin1(xvfb_.readLine().trimmed());
                return true;
            }
            xvfb_.kill();  // that display is taken: try another
            xvfb_.waitForFinished();
        }
        *error = "Xvfb did not start";
        return false;
    }
    ~VirtualDisplay() {
        if (xvfb_.state() == QProcess::NotRunning) return;
        xvfb_.terminate();  // lets it remove its lock file
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
        xvfb_.waitForFinished();
    }
    QString Name() const { return name_; }

private:
    QProcess xvfb_;
    QString name_;
};

enum class Check { FirstRun, StampChanged, CacheCurrent };
enum class Way { CloseButton, Login, Terminate, Interrupt, HangUp };

const char* Name(Check check) {
    switch (check) {
        case Check::FirstRun: return "first run";
        case Check::StampChanged: return "stamp changed";
        default: return "cache current";
    }
}
const char* Name(Way way) {
    switch (way) {
        case Way::CloseButton: return "close button";
        case Way::Login: return "login";
        case Way::Terminate: return "SIGTERM";
        case Way::Interrupt: return "SIGINT";
        default: return "SIGHUP";
    }
}

class ExitLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_NET_SANDBOX();
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh)";
        QString error;
        ASSERT_TRUE(display_.Start(&error)) << error.toStdString();
        qputenv("DISPLAY", display_.Name().toLatin1());  // for xdotool
        TunEchoHostProcess::Options hosts;
        hosts.hosts = kHosts;
        hosts.fallback = kQuickDelay;
        hosts.lifetimeSeconds = 3600;
        ASSERT_TRUE(hosts_.Start(hosts, &error)) << error.toStdString();
        ASSERT_TRUE(service_.IsRunning());

        // The program directory: what the build ships, pointed at the local service.
        const QDir stage(StageDir());
        RunTool("cp", {"-a", stage.path() + "/.", dir_.Path()}, 30000);
        ASSERT_TRUE(QFile::exists(dir_.FilePath("larkway")));
        // The program's data directory ($XDG_DATA_HOME/larkway), which this process writes too.
        ASSERT_TRUE(data_.isValid() && QDir().mkpath(UserFile({})));
        SetUserDataDirectory(UserFile({}));
        service_.WriteDataFile("nodes.txt", NodeList().toUtf8());
        service_.UseForService();
        WriteSetting(u"Service", u"SupportSite", service_.HostAndPort());
        ASSERT_TRUE(config_.isValid() && runtime_.isValid());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        AccountStore::Save("demo", "demo123");  // the login button then logs in as it stands

        // A complete cache to start the cache paths from.
        NodeTable::Instance().LoadNodeListBytes(os::UnicodeToAnsi(NodeList()));
        ASSERT_TRUE(NodeTable::Instance().WriteNodeCache(true));
        QFile::copy(UserFile("seti.dat"), UserFile("seti.dat.complete"));
    }
    void TearDown() override { SetUserDataDirectory({}); }

    QString UserFile(const QString& name) const { return data_.path() + "/larkway/" + name; }

    void Prepare(Check check, int run) {
        QFile::remove(UserFile("seti.dat"));
        if (check == Check::FirstRun) return;
        QFile::copy(UserFile("seti.dat.complete"), UserFile("seti.dat"));
        const QString stamp = QString("stamp-%1").arg(run);
        service_.WriteDataFile("stamp.txt", stamp.toLatin1());
        WriteSetting(u"Information", u"ipver", check == Check::CacheCurrent ? stamp : "older");
    }

    // The login window's X id, once it is mapped; empty when the program ended first.
    QString WaitForWindow(QProcess& program) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWindowWaitMs && program.state() == QProcess::Running) {
            const QByteArray ids = RunTool("xdotool", {"search", "--onlyvisible", "--name", "^Larkway$"});
            if (!ids.isEmpty()) return QString::fromLatin1(ids.split('\n').first());
            QThread::msleep(20);
        }
        return {};
    }

    static bool IsShown(const QString& window) {
        return RunTool("xdotool", {"search", "--onlyvisible", "--name", "^Larkway$"})
            .split('\n')
            .contains(window.toLatin1());
    }

    void Click(const QString& window, QPoint at) {
        RunTool("xdotool", {"mousemove", "--window", window, QString::number(at.x()),
                            QString::number(at.y()), "click", "1"});
    }

    // Ends the program the given way. The login is pressed again while the login window is
    // there (a press during the start-up decision is held back).
    void EndIt(QProcess& program, const QString& window, Way way) {
        const auto pid = program.processId();
        switch (way) {
            case Way::CloseButton: Click(window, kCloseButton); break;
            case Way::Login:
                for (int i = 0; i < 30 && program.state() != QProcess::NotRunning &&
                                IsShown(window);
                     ++i) {
                    Click(window, kLoginButton);
                    program.waitForFinished(500);
                }
                // Where a main window follows the login, it is ended the way it ends.
                if (program.state() != QProcess::NotRunning && !program.waitForFinished(1000))
                    ::kill(pid, SIGTERM);
                break;
            case Way::Terminate: ::kill(pid, SIGTERM); break;
            case Way::Interrupt: ::kill(pid, SIGINT); break;
            case Way::HangUp: ::kill(pid, SIGHUP); break;
        }
    }

    // Starts the program on the virtual display with the debug log on (the workers then use
    // the log while the program ends, too).
    void Launch(QProcess& program) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_.Name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("XDG_CONFIG_HOME", config_.path());
        environment.insert("XDG_DATA_HOME", data_.path());
        environment.insert("QT_LOGGING_RULES", "larkway.debug.debug=true");
        environment.insert("QT_FORCE_STDERR_LOGGING", "1");
        EndWithParent(program);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(dir_.Path());
        program.start(dir_.FilePath("larkway"), {});
        ASSERT_TRUE(program.waitForStarted(5000));
    }

    // Waits for the program's end; kills it when it does not end. Whether it ended by itself.
    static bool Finish(QProcess& program) {
        if (program.state() == QProcess::NotRunning || program.waitForFinished(kEndWaitMs))
            return true;
        program.kill();
        program.waitForFinished();
        return false;
    }

    TempProgramDir dir_;
    QTemporaryDir config_;
    QTemporaryDir data_;
    QTemporaryDir runtime_;
    VirtualDisplay display_;
    TunEchoHostProcess hosts_;
    DevServiceProcess service_;
};

TEST_F(ExitLoopTest, EveryWayOutDuringTheStartUpCheckEndsWithCodeZero) {
    const int runs = EnvInt("LARKWAY_EXIT_RUNS", kDefaultRuns);
    const unsigned seed = EnvInt("LARKWAY_EXIT_SEED", int(std::random_device{}() & 0x7fffffff));
    std::mt19937 random(seed);
    std::printf("exit loop: %d runs, seed %u\n", runs, seed);
    std::uniform_int_distribution<int> delayMs(0, 1600);
    const Check checks[] = {Check::FirstRun, Check::StampChanged, Check::CacheCurrent};
    const Way ways[] = {Way::CloseButton, Way::CloseButton, Way::Login, Way::Login,
                        Way::Terminate,   Way::Interrupt,   Way::HangUp};

    QElapsedTimer total;
    total.start();
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        const Check check = checks[random() % std::size(checks)];
        const Way way = ways[random() % std::size(ways)];
        const int delay = delayMs(random);
        Prepare(check, run);

        QProcess program;
        Launch(program);
        const QString window = WaitForWindow(program);
        if (!window.isEmpty()) {
            QThread::msleep(delay);
            EndIt(program, window, way);
        }
        const bool ended = Finish(program);
        const bool clean = ended && !window.isEmpty() &&
                           program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        if (!clean) {
            ++failures;
            ADD_FAILURE() << "run " << run << " (" << Name(check) << ", " << Name(way) << " after "
                          << delay << " ms): "
                          << (window.isEmpty() ? "no window; "
                              : !ended          ? "did not end; "
                                                : "")
                          << (program.exitStatus() == QProcess::CrashExit ? "killed by signal "
                                                                          : "exit code ")
                          << program.exitCode() << "\n"
                          << program.readAllStandardError().right(600).toStdString();
        }
    }
    std::printf("exit loop: %d runs in %.1f s (%.2f s a run), %d not clean\n", runs,
                total.elapsed() / 1000.0, total.elapsed() / 1000.0 / qMax(1, runs), failures);
}

// With the debug log on, the program ends with one line giving the window thread's worst
// timer lateness. The line of each case is printed: the figures of a silent node among the
// nodes, and of a stalled service.
TEST_F(ExitLoopTest, TheDebugLogEndsWithTheWindowThreadsWorstStall) {
    struct Case {
        const char* name;
        const char* stalledPage;  // nullptr: the service answers
        Check check;
        Way way;
        int loginAfterMs;  // -1: no login
        int endAfterMs;    // after the window is mapped
    };
    // The survey takes about 2 s; a stalled request gives up after 2 s, then shows its box.
    const Case cases[] = {
        {"silent nodes, first run, close button", nullptr, Check::FirstRun, Way::CloseButton,
         -1, 3000},
        {"silent nodes, cache, SIGTERM", nullptr, Check::CacheCurrent, Way::Terminate, -1, 3000},
        {"stalled account check, SIGTERM", "Checktheuseridentity.asp", Check::CacheCurrent,
         Way::Terminate, 2500, 6000},
        {"stalled stamp request, SIGTERM", "IsUpdateIp.html", Check::StampChanged,
         Way::Terminate, -1, 4000},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DevServiceProcess> stalled;
        if (c.stalledPage) {
            stalled = std::make_unique<DevServiceProcess>(
                QStringList{"--fault", "stall", "--fault-page", c.stalledPage});
            ASSERT_TRUE(stalled->IsRunning());
            stalled->WriteDataFile("nodes.txt", NodeList().toUtf8());
            stalled->UseForService();
        }
        WriteSetting(u"Service", u"ConnectTimeout", u"2");
        WriteSetting(u"Service", u"ReceiveTimeout", u"2");
        Prepare(c.check, 0);
        if (stalled) stalled->WriteDataFile("stamp.txt", "stamp-0");

        QProcess program;
        Launch(program);
        const QString window = WaitForWindow(program);
        ASSERT_FALSE(window.isEmpty()) << c.name;
        QElapsedTimer shown;
        shown.start();
        if (c.loginAfterMs >= 0) {
            QThread::msleep(c.loginAfterMs);
            Click(window, kLoginButton);
        }
        QThread::msleep(std::max<qint64>(0, c.endAfterMs - shown.elapsed()));
        EndIt(program, window, c.way);
        EXPECT_TRUE(Finish(program)) << c.name;
        EXPECT_EQ(program.exitCode(), 0) << c.name;

        const QList<QByteArray> lines = program.readAllStandardError().split('\n');
        const auto figure = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) {
            return line.contains("window thread: worst timer lateness");
        });
        ASSERT_NE(figure, lines.end()) << c.name << ": no stall figure at the end";
        std::printf("%s: %s\n", c.name, figure->constData());
        service_.UseForService();
    }
}

}  // namespace
