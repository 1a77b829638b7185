#include "service/Updater.h"

#include <QFile>
#include <chrono>
#include <thread>

#include "core/DebugLog.h"
#include "core/MessageBoxPort.h"
#include "core/ProgramPaths.h"
#include "os/FileMode.h"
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

// Reads the saved file back, so that what is checked is what will run.
bool SavedFileIsSigned(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kDownloadBytes);
    return IsSignedUpdate(bytes, PublicKeyFromHex(service_config::UpdaterPublicKey()));
}

}  // namespace

int DownloadUpdater() {
    const QString source = UpdaterUrl();
    const QString target = ProgramDirectory() + QStringLiteral("update.exe");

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
    // A new file of mode 0600 replaces any older one: nothing runnable until checked.
    if (!os::WritePrivateFile(target, fetched.body)) {
        ShowError(QStringLiteral("无法建立文件."));
        return 0;
    }

    if (!SavedFileIsSigned(target)) {
        LARKWAY_DEBUG() << "update.exe is not signed with the updater key; not started";
        return 0;
    }
    if (!os::MakeExecutableForOwner(target) || !os::StartDetached(target)) {
        LARKWAY_DEBUG() << "update.exe could not be started";
        return 0;
    }
    std::this_thread::sleep_for(kPauseAfterStart);
    return 1;
}
