/*
 * Runs the node list window. On its first showing OnInitDialog either fills the table at once or,
 * while the network state is still fetching, polls every 50 ms behind a progress bar until the
 * state changes or 35 s pass. After filling, rowTimer_ drives refresher_, which calls back through
 * the NodeListRowsPort overrides to read rows, start per-row measurements on workers and write
 * latency text. Re-measuring pings every node on a worker and refills the table. rowNodeNames_
 * holds one node name per table row, in row order.
 */
#include "ui/CDailogIPList.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

#include "core/MessageBoxPort.h"
#include "core/NetworkState.h"
#include "core/NodeTable.h"
#include "core/Workers.h"
#include "latency/LatencySurvey.h"
#include "latency/LatencyWords.h"
#include "skin/CSkinButton.h"
#include "ui/AppIcon.h"
#include "ui/GuiThread.h"

namespace {

const QString kColumnHeadings[] = {QStringLiteral("服务器名"), QStringLiteral("连接速度"),
                                   QStringLiteral("服务状态")};
constexpr int kNameColumn = 0;
constexpr int kLatencyColumn = 1;
constexpr int kStatusColumn = 2;
const QString kConnectable = QStringLiteral("可连接");

// Gives milliseconds from a fixed point of the steady clock. Only differences against waitStart_
// are used.
std::chrono::milliseconds MonotonicNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

CDailogIPList::CDailogIPList(QWidget* parent)
    : CSkinDialog(kTemplateId, QSize(310, 167), parent), clock_(MonotonicNow) {
    setWindowTitle(kProgramTitle);
    closeButton_ = AddButton(kIdClose, DluRect(291, 5, 15, 12));
    chooseButton_ = AddButton(kIdChoose, DluRect(234, 141, 67, 18));
    remeasureButton_ = AddButton(kIdRemeasure, DluRect(161, 141, 67, 18));
    remeasureButton_->hide();  // hidden in the template

    list_ = new QTableWidget(0, 0, this);
    list_->setObjectName("node_list");
    // The list is placed in pixels, unlike the buttons' template rectangles.
    list_->setGeometry(14, 48, 437, 172);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(24);
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->horizontalHeader()->setSectionsClickable(false);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);

    noticeField_ = new QLineEdit(this);
    noticeField_->setObjectName("notice_field");
    noticeField_->setReadOnly(true);
    noticeField_->setGeometry(71, 64, 301, 26);
    noticeField_->hide();  // hidden in the template

    refreshLabel_ = new QLabel(this);
    refreshLabel_->setObjectName("refresh_label");
    refreshLabel_->setGeometry(16, 234, 220, 22);
    refreshLabel_->setAttribute(Qt::WA_TranslucentBackground);

    rowTimer_.setInterval(kRowRefreshIntervalMs);
    waitTimer_.setInterval(kWaitTick);
    // Each tick calls refresher_.Step(). The refresher reaches this window through the
    // NodeListRowsPort overrides.
    connect(&rowTimer_, &QTimer::timeout, this, [this] { refresher_.Step(); });
    connect(&waitTimer_, &QTimer::timeout, this, &CDailogIPList::OnWaitTick);
    // Close stops the row timer before rejecting. done() then stops both timers again, which does
    // no harm.
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        rowTimer_.stop();
        reject();
    });
    connect(chooseButton_, &QPushButton::clicked, this, &CDailogIPList::OnChoose);
    connect(remeasureButton_, &QPushButton::clicked, this, &CDailogIPList::OnRemeasure);
}

CDailogIPList::~CDailogIPList() = default;

CSkinButton* CDailogIPList::AddButton(int id, QRect templateRect) {
    auto* button = new CSkinButton(this);
    button->setObjectName(QString::number(id));
    button->setGeometry(templateRect);
    button->setAutoDefault(false);
    return button;
}

void CDailogIPList::setVisible(bool visible) {
    // Initialisation runs before the base shows the window, and only on the first showing.
    if (visible && !initialised_) OnInitDialog();
    CSkinDialog::setVisible(visible);
}

void CDailogIPList::done(int result) {
    rowTimer_.stop();
    waitTimer_.stop();
    CSkinDialog::done(result);
}

void CDailogIPList::OnInitDialog() {
    if (initialised_) return;
    initialised_ = true;
    LoadSkin("ip");
    LayoutButton(*closeButton_, "IDC_BUTTON1");
    LayoutButton(*chooseButton_, "IDC_BUTTON_SelectGame");
    LayoutButton(*remeasureButton_, "IDC_BUTTON_FLUSH");
    setWindowIcon(AppIcon());

    // Columns as fractions of the client width the list has before any row scrolls it.
    list_->ensurePolished();
    const int clientWidth = list_->contentsRect().width();
    list_->setColumnCount(static_cast<int>(std::size(kColumnHeadings)));
    list_->setHorizontalHeaderLabels(
        QStringList(std::begin(kColumnHeadings), std::end(kColumnHeadings)));
    // The fractions 0.63, 0.15 and 0.18 sum to 0.96. For a client width of 400 px the columns get
    // 252, 60 and 72 px, truncated toward zero.
    for (int column = 0; column < list_->columnCount(); ++column)
        list_->setColumnWidth(column, static_cast<int>(clientWidth * kColumnWidths[column]));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setShowGrid(true);

    if (::NetworkState() == kNetStateFetching) {
        // The node list is still being fetched: wait for it with a bar.
        progressBar_ = new QProgressBar(this);
        progressBar_->setObjectName(QString::number(kIdProgress));
        progressBar_->setGeometry(kProgressRect);
        progressBar_->setRange(0, 100);
        progressBar_->setValue(0);
        progressBar_->setTextVisible(false);
        progressBar_->show();
        noticeField_->setText(kTextListInitialising);
        noticeField_->setEnabled(true);
        noticeField_->show();
        progressPosition_ = 0;
        // The 35 s cap is measured from here with clock_, so a test clock can drive it.
        waitStart_ = clock_();
        waitTimer_.start();
        update();
    } else {
        FillList();
        StartRowTimer();
    }
    // This flag is cleared on each initialisation and set only by OnRemeasure.
    refreshedFlag_ = false;
}

void CDailogIPList::OnWaitTick() {
    // Any state other than fetching ends the wait, whether or not the fetch succeeded.
    if (::NetworkState() != kNetStateFetching) {
        OnListReady();
        return;
    }
    if (clock_() - waitStart_ >= kWaitCap) {
        // The timer is stopped before the message box, so no later tick reaches this branch while
        // the box is open.
        waitTimer_.stop();
        ShowMessageBox(kTextListNotReady);
        OnListReady();
        return;
    }
    if (progressBar_) progressBar_->setValue(progressPosition_);
    // The bar counts 0 to 100 and then wraps to 0. That is 101 ticks, about 5 s at 50 ms each, so
    // it sweeps about seven times before the 35 s cap.
    progressPosition_ = progressPosition_ >= 100 ? 0 : progressPosition_ + 1;
}

void CDailogIPList::OnListReady() {
    waitTimer_.stop();
    noticeField_->hide();
    noticeField_->setEnabled(false);
    delete progressBar_.data();
    update();
    FillList();
    StartRowTimer();
}

void CDailogIPList::StartRowTimer() {
    refreshLabel_->setText(kTextUpdatingSpeeds);
    rowTimer_.start();
}

void CDailogIPList::AddRow(const QString& name, int latency, const QString& status,
                           const QString& node) {
    // The row is appended and its node name pushed in the same call, which keeps table row i
    // matching rowNodeNames_[i].
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, kNameColumn, new QTableWidgetItem(name.left(kNameColumnChars)));
    list_->setItem(row, kLatencyColumn, new QTableWidgetItem(LatencyTextWhenFilled(latency)));
    list_->setItem(row, kStatusColumn, new QTableWidgetItem(status));
    rowNodeNames_.push_back(node);
}

void CDailogIPList::FillList() {
    // Nodes are taken as a value copy, so both loops below see the same list.
    const std::vector<Node> nodes = NodeTable::Instance().Nodes();
    // A matching last-connection node gets an extra first row, labelled with the prefix and always
    // shown as connectable. It is listed again in its normal place, and only the first node with
    // that name is used.
    if (!lastConnectionName_.isEmpty()) {
        for (const Node& node : nodes) {
            if (node.serverName != lastConnectionName_) continue;
            AddRow(kLastConnectionPrefix + node.serverName, node.latency, kConnectable,
                   node.serverName);
            break;
        }
    }
    for (const Node& node : nodes)
        AddRow(node.serverName, node.latency, NodeStatusText(node.latency), node.serverName);
}

void CDailogIPList::OnChoose() {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        ShowMessageBox(kTextChooseANode, kTitleWarning, MsgIcon::Warning);
        return;
    }
    int first = selected.front().row();
    // Rows come in selection order, so the smallest index is searched for. Selecting rows 4 and 1
    // picks row 1.
    for (const QModelIndex& index : selected) first = std::min(first, index.row());
    // The stored node name is used, not the row's text, so the last-connection prefix never
    // reaches the caller.
    selectedNodeName_ = rowNodeNames_.at(static_cast<std::size_t>(first));
    accept();
}

void CDailogIPList::OnRemeasure() {
    // One re-measuring at a time: a second would race the first's regroup.
    if (refreshRunning_) return;
    // The flag also answers RefreshWorkerRunning for refresher_.
    refreshRunning_ = true;
    noticeField_->setEnabled(true);
    noticeField_->setText(kTextRemeasuring);
    list_->setEnabled(false);
    refreshedFlag_ = true;
    // self becomes null if the window is destroyed while the worker runs.
    const QPointer<QObject> self(this);
    StartWorker([self] {
        // Pinging, sorting and regrouping run on the worker in that order. The table is read again
        // only after all three finish.
        PingAll();
        NodeTable::Instance().SortAddressTable();
        NodeTable::Instance().RegroupNodes();
        RunOnGuiThread(self, [self] { static_cast<CDailogIPList*>(self.data())->OnListRefreshed(); });
    });
}

void CDailogIPList::OnListRefreshed() {
    refreshRunning_ = false;
    noticeField_->setEnabled(false);
    noticeField_->setText(kTextRemeasured);
    list_->setEnabled(true);
    // Clearing the table and rowNodeNames_ together keeps them aligned before FillList adds rows
    // in the regrouped order.
    list_->setRowCount(0);
    rowNodeNames_.clear();
    FillList();
}

// The call is qualified with :: because this member hides the free function of the same name.
int CDailogIPList::NetworkState() const { return ::NetworkState(); }

int CDailogIPList::RowCount() const { return list_->rowCount(); }

// Returns the displayed text, which may be cut to 99 characters or carry the last-connection
// prefix. A row without an item gives an empty string.
QString CDailogIPList::RowServerName(int row) const {
    const QTableWidgetItem* item = list_->item(row, kNameColumn);
    return item ? item->text() : QString();
}

void CDailogIPList::SetRowLatencyText(int row, const QString& text) {
    if (QTableWidgetItem* item = list_->item(row, kLatencyColumn)) item->setText(text);
}

void CDailogIPList::StartRowMeasurement(const RowMeasurement& measurement) {
    const QPointer<QObject> self(this);
    // The measurement is copied into both closures, so the worker and the later Finish call do not
    // depend on the caller's object.
    StartWorker([self, measurement] {
        const int latency = MeasureRowAddress(measurement);
        RunOnGuiThread(self, [self, measurement, latency] {
            static_cast<CDailogIPList*>(self.data())->refresher_.Finish(measurement, latency);
        });
    });
}

void CDailogIPList::ShowNoticeLabelText(const QString& text) {
    // Hiding the translucent label, repainting the face and showing the label again keeps the old
    // text from staying behind the new one.
    refreshLabel_->hide();
    refreshLabel_->setText(text);
    update();
    refreshLabel_->show();
}
