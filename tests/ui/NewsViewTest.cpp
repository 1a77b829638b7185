// The real news view (Qt WebEngine) on the offscreen platform against the local service's news
// page on loopback.

#include <gtest/gtest.h>

#include <QTest>
#include <QWebEngineView>
#include <QWidget>

#include "service/DevServiceProcess.h"
#include "ui/web/WebNewsView.h"

// Chromium inside Qt WebEngine deletes some of its own objects through a base of another
// size; that is the browser's, not ours, and would abort a sanitized run of this test.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace {

// WebEngine's own settings must be in place before the test's application object exists.
const bool kWebEnginePrepared = (PrepareWebEngine(), true);

constexpr int kHangLimitMs = 60000;

TEST(NewsViewTest, ShowsTheServicesPageInItsAreaAndNothingForAPageThatCannotLoad) {
    ASSERT_TRUE(kWebEnginePrepared);
    DevServiceProcess service;
    ASSERT_TRUE(service.IsRunning());
    QWidget window;
    window.resize(720, 560);
    window.show();
    const std::unique_ptr<NewsView> news = MakeWebNewsView();
    const QRect area(8, 171, 193, 266);

    news->Show(&window, area, service.Url("/rssnew.html"));
    auto* view = window.findChild<QWebEngineView*>("news_view");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kHangLimitMs));
    EXPECT_EQ(view->geometry(), area);
    EXPECT_FALSE(view->title().isEmpty());

    // A port nobody listens on.
    news->Show(&window, area, QStringLiteral("http://127.0.0.1:1/rssnew.html"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, kHangLimitMs));

    // The same view loads the page again on the next refresh.
    news->Show(&window, area, service.Url("/rssnew.html"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kHangLimitMs));
    EXPECT_EQ(window.findChildren<QWebEngineView*>().size(), 1);
}

}  // namespace
