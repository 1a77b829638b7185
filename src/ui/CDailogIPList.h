#pragma once
// The node list window: every node of the node table with its latency and status, refreshed
// row by row while the window is open, a re-measuring of all nodes, and the choice of a node
// by hand. Opened during the start-up check's fetch, it first waits for the node table with a
// progress bar (at most 35 s).
//
// Ends with Accepted when a node was chosen (SelectedNodeName), Rejected when closed. Either
// way RefreshedFlag tells whether the node order may have changed.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "latency/RowRefresh.h"
#include "skin/CSkinDialog.h"

class CSkinButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;

inline const QString kTextListInitialising = QStringLiteral("正在进行IP列表初始化请稍后......");
inline const QString kTextListNotReady =
    QStringLiteral("由于网络原因，未能初始化完毕，请关闭重新尝试，谢谢！");
inline const QString kTextUpdatingSpeeds = QStringLiteral("正在更新当前节点速度，可以随时选择...");
inline const QString kTextRemeasuring = QStringLiteral("正在进行刷新PING值计算请稍后......");
inline const QString kTextRemeasured = QStringLiteral("PING值计算完成");
inline const QString kTextChooseANode = QStringLiteral("请选择加速服务器!");
inline const QString kTitleWarning = QStringLiteral("警告");
inline const QString kLastConnectionPrefix = QStringLiteral("上次连接线路：");

class CDailogIPList : public CSkinDialog, private NodeListRowsPort {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kIdList = 1003;
    static constexpr int kIdClose = 1036;
    static constexpr int kIdChoose = 1043;
    static constexpr int kIdRemeasure = 1046;
    static constexpr int kIdNotice = 1064;
    static constexpr int kIdRefreshLabel = 1074;
    static constexpr int kIdProgress = 12;

    // The list's columns: headings and widths as fractions of the list's client width.
    static constexpr double kColumnWidths[] = {0.63, 0.15, 0.18};
    // Name column texts are cut to this many characters.
    static constexpr int kNameColumnChars = 99;

    // While the start-up check fetches: the bar moves one step per tick, and the window stops
    // waiting after kWaitCap.
    static constexpr std::chrono::milliseconds kWaitTick{50};
    static constexpr std::chrono::seconds kWaitCap{35};
    static constexpr QRect kProgressRect{QPoint(71, 99), QPoint(372 - 1, 130 - 1)};

    // Milliseconds of a monotonic clock; tests install their own.
    using Clock = std::function<std::chrono::milliseconds()>;

    explicit CDailogIPList(QWidget* parent = nullptr);
    ~CDailogIPList() override;

    // The server name of the node of the last successful connection ("" for none): listed
    // first when the node table still has it. Set before the window opens.
    void SetLastConnectionName(const QString& name) { lastConnectionName_ = name; }
    void SetWaitClock(Clock clock) { clock_ = std::move(clock); }

    // The dialog's initialisation; runs once, the first time the window is shown.
    void OnInitDialog();

    // After Accepted: the chosen node's server name. A name, not a table index: the start-up
    // check may regroup the node table while the window is open.
    const QString& SelectedNodeName() const { return selectedNodeName_; }
    // True once the user started a re-measuring of all nodes.
    bool RefreshedFlag() const { return refreshedFlag_; }

    void setVisible(bool visible) override;
    // The window's timers end with it: no row is measured for a window that is closed.
    void done(int result) override;

private:
    CSkinButton* AddButton(int id, QRect templateRect);
    void OnChoose();
    void OnRemeasure();
    void OnListRefreshed();
    void OnWaitTick();
    void OnListReady();
    void FillList();
    void AddRow(const QString& name, int latency, const QString& status, const QString& node);
    void StartRowTimer();

    // NodeListRowsPort
    int NetworkState() const override;
    bool RefreshWorkerRunning() const override { return refreshRunning_; }
    int RowCount() const override;
    QString RowServerName(int row) const override;
    void SetRowLatencyText(int row, const QString& text) override;
    void StartRowMeasurement(const RowMeasurement& measurement) override;
    void StopRowTimer() override { rowTimer_.stop(); }
    void ShowNoticeLabelText(const QString& text) override;

    CSkinButton* closeButton_;
    CSkinButton* chooseButton_;
    CSkinButton* remeasureButton_;
    QTableWidget* list_;
    QLineEdit* noticeField_;
    QLabel* refreshLabel_;
    QPointer<QProgressBar> progressBar_;

    QTimer rowTimer_;
    QTimer waitTimer_;
    Clock clock_;
    std::chrono::milliseconds waitStart_{0};
    int progressPosition_ = 0;

    RowRefresher refresher_{*this};
    std::vector<QString> rowNodeNames_;
    QString lastConnectionName_;
    QString selectedNodeName_;
    bool refreshedFlag_ = false;
    bool refreshRunning_ = false;
    bool initialised_ = false;
};
