#pragma once
// The client's icon in the notification area, owned by the main window: tip "Larkway", a menu
// with "打开主界面", the About box and "退出". XEmbed trays report a double click, D-Bus trays
// only a trigger: both restore the window.

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

inline const QString kTrayTip = QStringLiteral("Larkway");
inline const QString kTrayOpen = QStringLiteral("打开主界面");
inline const QString kTrayExit = QStringLiteral("退出");
inline const QString kTrayAbout = QStringLiteral("关于 Larkway");

class MainTray : public QObject {
    Q_OBJECT
public:
    explicit MainTray(QObject* parent = nullptr);
    ~MainTray() override;

    // Whether a notification area exists now (checked at each use: one may come and go).
    static bool Available();
    void Show();
    void Hide();
    bool Shown() const;
    QMenu* Menu() const { return menu_; }

signals:
    void OpenRequested();
    void AboutRequested();
    void ExitRequested();

private:
    QSystemTrayIcon* icon_;
    QMenu* menu_;
};
