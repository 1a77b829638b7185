// larkway-helper: the root side of the Larkway client's link. The service manager starts it on
// the first connection to its socket (larkway-helper.socket) and it ends once idle; without a
// service manager, --listen makes the socket itself.

#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/LocalTunnel.h"
#include "core/ProcessEnd.h"
#include "core/ProgramPaths.h"
#include "helper/LinkServer.h"
#include "helper/PeerAccess.h"
#include "helper/ShownMessages.h"
#include "tunnel/HostsRestore.h"
#include "tunnel/RasQuillnet.h"

namespace {

constexpr auto kShutdownLimit = std::chrono::milliseconds(3000);
constexpr int kDefaultIdleExitSeconds = 30;

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "larkway-helper: %s\n", qPrintable(why));
    EndProcess(2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("larkway-helper"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Dials the Larkway client's link, installs its game routes and restores the hosts "
        "file, for members of the helper's group."));
    options.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Make and serve the socket at <path> (without socket activation)."),
        QStringLiteral("path"));
    const QCommandLineOption programDir(
        QStringLiteral("program-dir"),
        QStringLiteral("Read setting.ini and rlist.dat from <dir> (default: beside the program)."),
        QStringLiteral("dir"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("The group whose members may connect."),
                                   QStringLiteral("name"), QStringLiteral("larkway"));
    const QCommandLineOption idleExit(
        QStringLiteral("idle-exit"),
        QStringLiteral("End after <seconds> with no client and no link (0: never; default 30 "
                       "under socket activation, 0 with --listen)."),
        QStringLiteral("seconds"));
    options.addOptions({listen, programDir, group, idleExit});
    options.process(qt);

    if (geteuid() != 0) Fail(QStringLiteral("must run as root"));
    const std::optional<gid_t> memberGroup = GroupIdByName(options.value(group).toLocal8Bit());
    if (!memberGroup) Fail(QStringLiteral("no group named %1").arg(options.value(group)));

    InitProgramPaths();
    if (options.isSet(programDir))
        SetProgramDirectory(QDir(options.value(programDir)).absolutePath() + u'/');
    if (!QFileInfo(ProgramDirectory()).isDir())
        Fail(QStringLiteral("no program directory %1").arg(ProgramDirectory()));

    // A helper that ended abruptly (killed, crashed) left its link behind: nobody owns it now.
    if (CRasQuillnet::EndLeftoverLink(static_cast<int>(kShutdownLimit.count()))) {
        std::fprintf(stderr, "larkway-helper: ended a link left by an earlier helper\n");
        RestoreHosts();
    }

    static ShownMessages shown;
    InstallMessageBoxPort(&shown);
    static LocalTunnel tunnel;
    AddExitStep("link", [] { tunnel.Shutdown(kShutdownLimit); },
                kShutdownLimit + std::chrono::milliseconds(1000));
    EndProcessOnSignals();

    bool activated = false;
    int idleSeconds = 0;
    if (!options.isSet(listen)) {
        if (sd_listen_fds(1) != 1)
            Fail(QStringLiteral("no socket: start through larkway-helper.socket or pass --listen"));
        activated = true;
        idleSeconds = kDefaultIdleExitSeconds;
    }
    if (options.isSet(idleExit)) {
        bool ok = false;
        idleSeconds = options.value(idleExit).toInt(&ok);
        if (!ok || idleSeconds < 0) Fail(QStringLiteral("--idle-exit takes whole seconds"));
    }

    LinkServer::Options serverOptions;
    serverOptions.memberGroup = *memberGroup;
    serverOptions.idleExit = std::chrono::seconds(idleSeconds);
    static LinkServer server(tunnel, shown, serverOptions);
    QObject::connect(&server, &LinkServer::Idle, [] { EndProcess(0); });
    if (activated) {
        if (!server.Adopt(SD_LISTEN_FDS_START)) Fail(QStringLiteral("cannot serve the socket"));
    } else {
        const QString path = options.value(listen);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!server.Listen(path)) Fail(QStringLiteral("cannot listen on %1").arg(path));
        // A socket file left behind would look like a helper still serving.
        AddExitStep("socket", [path] { QFile::remove(path); }, std::chrono::milliseconds(1000));
    }
    sd_notify(0, "READY=1");
    qt.exec();
    EndProcess(0);
}
