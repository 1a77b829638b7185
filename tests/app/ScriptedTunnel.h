#pragma once
// A tunnel port that answers from a script and records what it was asked, for the tests of
// the sequences (the real link is LocalTunnel's test's).

#include <deque>
#include <mutex>
#include <vector>

#include "app/TunnelPort.h"

class ScriptedTunnel : public TunnelPort {
public:
    bool Dial(const DialRequest& request) override {
        std::lock_guard lock(mutex_);
        dials.push_back(request);
        bool up = dialUp;
        if (!dialResults.empty()) {
            up = dialResults.front();
            dialResults.pop_front();
        }
        linkUp = up;
        return up;
    }
    void AbandonDial() override {
        std::lock_guard lock(mutex_);
        ++abandons;
    }
    bool HangUp() override {
        std::lock_guard lock(mutex_);
        ++hangUps;
        return std::exchange(linkUp, false);
    }
    bool IsLinkUp() const override {
        std::lock_guard lock(mutex_);
        return linkUp;
    }
    void SetLinkEndedHandler(LinkEndedHandler handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    RouteReport InstallRoutes(const QString& routeKey) override {
        std::lock_guard lock(mutex_);
        routeKeys.push_back(routeKey);
        return routes;
    }
    void RestoreHosts() override {
        std::lock_guard lock(mutex_);
        ++restores;
    }
    void Shutdown(std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        ++shutdowns;
        linkUp = false;
    }

    // The link ends by itself: the port tells its handler, as its watcher would.
    void EndLink() {
        LinkEndedHandler handler;
        {
            std::lock_guard lock(mutex_);
            linkUp = false;
            handler = handler_;
        }
        if (handler) handler();
    }

    // Script: every dial's result (when dialResults runs out, dialUp) and the route report.
    bool dialUp = true;
    std::deque<bool> dialResults;
    RouteReport routes{true, {{"198.51.100.0", "255.255.255.0", true}}};
    // Record.
    std::vector<DialRequest> dials;
    std::vector<QString> routeKeys;
    int abandons = 0;
    int hangUps = 0;
    int restores = 0;
    int shutdowns = 0;
    bool linkUp = false;

private:
    mutable std::mutex mutex_;
    LinkEndedHandler handler_;
};
