#pragma once
// A prober for the latency surveys that records the hosts it is asked about and answers
// from a table (unknown hosts: no reply). Installs itself for its lifetime. Use it where a
// test is about what the surveys do with results; tests of the prober itself measure real
// test hosts in a network namespace.

#include <QByteArray>
#include <QHash>
#include <mutex>
#include <vector>

#include "latency/LatencySurvey.h"
#include "latency/PingHost.h"

class RecordingProber {
public:
    RecordingProber() {
        InstallProber([this](const QByteArray& host) { return Answer(host); });
    }
    ~RecordingProber() { InstallProber({}); }
    RecordingProber(const RecordingProber&) = delete;
    RecordingProber& operator=(const RecordingProber&) = delete;

    void SetResult(const QByteArray& host, int latency) {
        std::lock_guard lock(mutex_);
        results_[host] = latency;
    }
    std::vector<QByteArray> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    int Answer(const QByteArray& host) {
        std::lock_guard lock(mutex_);
        asked_.push_back(host);
        return results_.value(host, kPingNoReply);
    }

    mutable std::mutex mutex_;
    QHash<QByteArray, int> results_;
    std::vector<QByteArray> asked_;
};
