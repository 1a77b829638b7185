/*
 * Wraps a system tray icon and its context menu, turning the menu's choices and clicks on the icon
 * into the OpenRequested, AboutRequested and ExitRequested signals that the owning window connects
 * to.
 */
#include "ui/MainTray.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/AppIcon.h"

MainTray::MainTray(QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(AppIcon(), this)), menu_(new QMenu) {
    icon_->setToolTip(kTrayTip);
    menu_->setObjectName("tray_menu");
    connect(menu_->addAction(kTrayOpen), &QAction::triggered, this, &MainTray::OpenRequested);
    connect(menu_->addAction(kTrayAbout), &QAction::triggered, this, &MainTray::AboutRequested);
    menu_->addSeparator();
    connect(menu_->addAction(kTrayExit), &QAction::triggered, this, &MainTray::ExitRequested);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A single or double click opens the window; a context click only shows the menu.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit OpenRequested();
            });
}

MainTray::~MainTray() { delete menu_; }

bool MainTray::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void MainTray::Show() { icon_->show(); }

void MainTray::Hide() { icon_->hide(); }

bool MainTray::Shown() const { return icon_->isVisible(); }
