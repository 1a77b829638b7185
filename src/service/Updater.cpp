#include "service/Updater.h"

#include <chrono>
#include <thread>

#include "core/DebugLog.h"
#include "core/MessageBoxPort.h"
#include "core/ProgramPaths.h"
#include "os/PrivateFile.h"
#include "os/ProcessStart.h"
#include "service/HttpFetch.h"
#include "service/ServiceConfig.h"
#include "service/ServiceEndpoints.h"
#include "service/UpdateSignature.h"

namespace {

constexpr int kHeaderBytes = 1024;
constexpr int kDownloadBytes = 204800;
constexpr auto kPauseAfterStart = std::chrono::milliseconds(500);

void ShowError(const QString& text) {
    ShowMessageBox(text, kProgramTitle, MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

int DownloadUpdater() {
    const QString source = UpdaterUrl();
    const QString target = UserDataFile(u"update.exe");

    ShowMessageBox(target, kProgramTitle, MsgIcon::None, MsgButtons::Ok);
    ShowMessageBox(source, kProgramTitle, MsgIcon::Error, MsgButtons::Ok);

    HttpClient client;
    const FetchedReply fetched =
        FetchReply(client, source, HttpClient::kGet, kHeaderBytes, kDownloadBytes);
    if (fetched.result == FetchResult::NotSent) {
        ShowError(QStringLiteral("下载网址出错."));
        return 0;
    }
    if (fetched.result == FetchResult::NotRead) {
        ShowError(QStringLiteral("下载数据失败."));
        return 0;
    }
    // The saved copy (mode 0600, replacing any older one) is never made runnable: a process
    // that can write the program directory could swap it between a check and a start.
    if (!os::WritePrivateFile(target, fetched.body)) {
        ShowError(QStringLiteral("无法建立文件."));
        return 0;
    }

    // What runs is a sealed in-memory copy: the bytes checked are the bytes started.
    const os::SealedProgram updater(QStringLiteral("update.exe"), fetched.body);
    if (!updater.IsValid()) {
        LARKWAY_DEBUG() << "update.exe could not be held for starting";
        return 0;
    }
    if (!IsSignedUpdate(updater.Read(), PublicKeyFromHex(service_config::UpdaterPublicKey()))) {
        LARKWAY_DEBUG() << "update.exe is not signed with the updater key; not started";
        return 0;
    }
    if (!updater.StartDetached()) {
        LARKWAY_DEBUG() << "update.exe could not be started";
        return 0;
    }
    std::this_thread::sleep_for(kPauseAfterStart);
    return 1;
}
