// window_shots WINDOW [options]: opens one of the modal windows with real data and prints
// "ready" once the scene is set, for screenshots.
//   WINDOW               ip | game | guanbitishi | about
//   --program-dir DIR    setting.ini, image/ and glist.dat (default: the build's stage)
//   --at X,Y             where to place the window (default 24,24)
//   --nodes LIST         ip: the node list; its unmeasured addresses are measured with
//                        PingHost and ranked before the window opens, as after a fetch, then
//                        the window's timer measures each row again (run it where those
//                        addresses answer)
//   --last NAME          ip: the node of the last connection
//   --select ROW         ip: the row to select once every row is measured
//   --type TEXT          game: the text to commit into the search box through the input method
// Sends packets only to the addresses of --nodes.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/ProgramPaths.h"
#include "core/Workers.h"
#include "latency/LatencySurvey.h"
#include "skin/FaceStyle.h"
#include "ui/CAboutDlg.h"
#include "ui/CDailogIPList.h"
#include "ui/CDialogPrompt.h"
#include "ui/CGameList.h"
#include "ui/GuiThread.h"

namespace {

void Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

QPoint At(const QString& value) {
    const QStringList xy = value.split(u',');
    return {xy.value(0).toInt(), xy.value(1).toInt()};
}

// Ranks the nodes on a worker (as the start-up check does after a fetch), then opens the
// node list.
void ShowNodeList(const QCommandLineParser& parser, QPoint at) {
    NodeTable& table = NodeTable::Instance();
    table.PublishNodeCount(table.LoadNodeList(parser.value("nodes")));
    SetNetworkState(kNetStateCacheLoaded);
    const QString last = parser.value("last");
    const int select = parser.value("select").toInt();
    const QPointer<QObject> app(qApp);
    StartWorker([app, last, select, at] {
        PingUnmeasured();
        NodeTable::Instance().SortAddressTable();
        NodeTable::Instance().RegroupNodes();
        SetNetworkState(kNetStateMeasured);
        RunOnGuiThread(app, [last, select, at] {
            auto* window = new CDailogIPList;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->SetLastConnectionName(last);
            window->move(at);
            window->show();
            auto* poll = new QTimer(window);
            QObject::connect(poll, &QTimer::timeout, window, [window, poll, select] {
                if (window->findChild<QLabel*>("refresh_label")->text() !=
                    QStringLiteral("所有节点速度检测完毕！"))
                    return;
                poll->stop();
                window->findChild<QTableWidget*>("node_list")->selectRow(select);
                QTimer::singleShot(300, [] { Ready(); });
            });
            poll->start(100);
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("window", "ip | game | guanbitishi | about");
    parser.addOptions({
        {"program-dir", "setting.ini, image/ and glist.dat", "dir", QStringLiteral(LARKWAY_STAGE_DIR)},
        {"at", "window position", "x,y", "24,24"},
        {"nodes", "node list", "list"},
        {"last", "last connection", "name"},
        {"select", "row to select", "row", "0"},
        {"type", "search text", "text"},
    });
    parser.addHelpOption();
    parser.process(app);

    QString dir = parser.value("program-dir");
    if (!dir.endsWith(u'/')) dir += u'/';
    SetProgramDirectory(dir);
    QDir::setCurrent(dir);  // glist.dat is read from the current directory
    skin::StyleToolTips();
    const QPoint at = At(parser.value("at"));
    const QString name = parser.positionalArguments().value(0);

    if (name == "ip") {
        ShowNodeList(parser, at);
    } else if (name == "game") {
        auto* picker = new CGameList;
        picker->move(at);
        picker->show();
        const QString typed = parser.value("type");
        QTimer::singleShot(300, picker, [picker, typed] {
            auto* search = picker->findChild<QLineEdit*>("search");
            search->setFocus();
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(search, &commit);
            QTimer::singleShot(300, [] { Ready(); });
        });
    } else if (name == "guanbitishi") {
        auto* prompt = new CDialogPrompt;
        prompt->move(at);
        prompt->show();
        QTimer::singleShot(500, [] { Ready(); });
    } else if (name == "about") {
        auto* about = new CAboutDlg;
        about->move(at);
        about->show();
        QTimer::singleShot(500, [] { Ready(); });
    } else {
        std::fprintf(stderr, "window_shots: unknown window %s\n", qPrintable(name));
        return 2;
    }
    return app.exec();
}
