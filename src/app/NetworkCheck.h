#pragma once
// The start-up network check: makes sure the node table is filled and every server address
// measured while the login window is open.
//
// First run (no seti.dat) or a changed node list stamp: the node list is fetched, parsed,
// its unmeasured addresses pinged and sorted, and seti.dat rewritten, with a progress bar.
// Unchanged stamp: seti.dat is read and every address pinged again. Progress is published in
// the network state (app/NetworkState.h).

#include <memory>

#include "app/NetCheckView.h"

// Texts the check shows.
inline const QString kTextCannotReachServer =
    QString::fromUtf8("无法访问服务器。\n请再次运行该程序。");
inline const QString kTextCacheLoadError = QString::fromUtf8("程序文件加载错误请重新下载程序！\n");
inline const QString kTextServerCommError =
    QString::fromUtf8("错误发生在与服务器通信，请检查网络信息！\n");
inline const QString kTextUpdatingNetwork = QString::fromUtf8("正在进行更新网络信息...");
inline const QString kTextFirstNetworkCheck = QString::fromUtf8("正在进行第一次运行网络检测...");
inline const QString kTextNetworkCheckDone = QString::fromUtf8("网络检测完成，请登录");
// When no echo could be sent to any address (every row would read 501 ms).
inline const QString kTextCannotMeasure = QString::fromUtf8(
    "无法测量线路延迟：本机无法发送 ICMP 回显（ping）。\n"
    "请检查网络连接；网络正常时，请重新安装 Larkway 以恢复测速所需的权限。");

// The start-up decision, run on the login window's thread: decides between fetching and the
// cache and starts the workers, which report to `view`.
void StartNetworkCheck(std::shared_ptr<NetCheckView> view);
