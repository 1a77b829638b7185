// A client of the link helper for the helper's tests: the tunnel port the windows use when
// they run as an ordinary user, driven by lines on standard input, one result line each.
//   dial SERVER USER PASSWORD OPTIONSET   -> "dial 1" | "dial 0"
//   routes KEY                            -> "routes found=F installed=N failed=M"
//   hangup                                -> "hangup 1" | "hangup 0"
//   up                                    -> "up 1" | "up 0"
//   shutdown                              -> "shutdown" once the helper has done it
//   quit
// Asynchronously: "ended" when the link ended, "message: TEXT" for each message box.
// The password comes on standard input, never on the command line.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "app/HelperTunnel.h"
#include "core/MessageBoxPort.h"

namespace {

std::mutex g_outputMutex;

void Say(const QString& line) {
    std::lock_guard lock(g_outputMutex);
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class PrintedMessages : public MessageBoxPort {
public:
    MsgAnswer Show(const QString& text, const QString&, MsgIcon, MsgButtons) override {
        Say(QStringLiteral("message: ") + text);
        return MsgAnswer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: link_client SOCKET\n");
        return 2;
    }
    static PrintedMessages messages;
    InstallMessageBoxPort(&messages);
    HelperTunnel tunnel(QString::fromLocal8Bit(argv[1]));
    tunnel.SetLinkEndedHandler([] { Say(QStringLiteral("ended")); });

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        const QString& command = words[0];
        if (command == "dial" && words.size() == 5) {
            const bool up = tunnel.Dial({words[1], words[2], words[3], words[4].toInt()});
            Say(QStringLiteral("dial %1").arg(up ? 1 : 0));
        } else if (command == "routes" && words.size() == 2) {
            const RouteReport report = tunnel.InstallRoutes(words[1]);
            const int failed = report.FailedCount();
            Say(QStringLiteral("routes found=%1 installed=%2 failed=%3")
                    .arg(report.tunnelAddressFound ? 1 : 0)
                    .arg(static_cast<int>(report.routes.size()) - failed)
                    .arg(failed));
        } else if (command == "hangup") {
            Say(QStringLiteral("hangup %1").arg(tunnel.HangUp() ? 1 : 0));
        } else if (command == "up") {
            Say(QStringLiteral("up %1").arg(tunnel.IsLinkUp() ? 1 : 0));
        } else if (command == "shutdown") {
            tunnel.Shutdown(std::chrono::milliseconds(5000));
            Say(QStringLiteral("shutdown"));
        } else if (command == "quit") {
            break;
        } else {
            Say(QStringLiteral("unknown command"));
        }
    }
    return 0;
}
