/*
 * Implements NewsView with a QWebEngineView created on the first Show as a child of the given
 * parent; every call then moves it and loads the URL again. The view stays hidden until a load
 * finishes, and is shown only after a successful one. PrepareWebEngine sets the process-wide
 * WebEngine settings that must come before the application object.
 */
#include "ui/web/WebNewsView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include "os/Privileges.h"

namespace {

class WebNewsView : public NewsView {
public:
    // view_ is a QPointer: if the parent has already deleted its child, data() is null and the
    // delete does nothing.
    ~WebNewsView() override { delete view_.data(); }

    void Show(QWidget* parent, const QRect& area, const QString& url) override {
        // If the view was destroyed with its parent, the next call builds a new one under the
        // parent given then.
        if (!view_) {
            view_ = new QWebEngineView(parent);
            view_->setObjectName("news_view");
            view_->setContextMenuPolicy(Qt::NoContextMenu);
            view_->hide();  // until a page has loaded
            // A page that cannot be loaded shows nothing rather than the engine's error page.
            QObject::connect(view_, &QWebEngineView::loadFinished, view_,
                             [view = view_](bool ok) { view->setVisible(ok); });
        }
        // The view is moved to the given area on every call, not only when it is created.
        view_->setGeometry(area);
        view_->load(QUrl(url));
    }

private:
    QPointer<QWebEngineView> view_;
};

}  // namespace

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Set only when the variable is absent, so a value already in the environment is kept.
    if (os::RunningAsRoot() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::unique_ptr<NewsView> MakeWebNewsView() { return std::make_unique<WebNewsView>(); }
