#pragma once
// The news area of the main window: the service's news page shown inside the window. The
// browser behind it lives in a target of its own, so the rest of the program and its tests do
// not link a web engine; the program installs its maker at start-up.

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class NewsView {
public:
    virtual ~NewsView() = default;
    // Window thread. The first call creates the view as a child of `parent` over `area`; every
    // call (re)loads `url` there. A page that cannot be loaded shows nothing.
    virtual void Show(QWidget* parent, const QRect& area, const QString& url) = 0;
};

using NewsViewMaker = std::function<std::unique_ptr<NewsView>()>;

// The maker every main window uses from now on; without one the window has no news view.
void InstallNewsViewMaker(NewsViewMaker maker);
std::unique_ptr<NewsView> MakeNewsView();
