#pragma once

// Whether the internet can be reached: the system resolver is asked for the address of a
// well-known public host. After every look-up internetStateChange tells the result; while
// look-ups fail a new one follows on its own after 1, 2, 3, 4, 10, 12, 14, 16, 18 and then
// every 60 seconds, until one succeeds.
//
// Everything runs on the user-interface thread; no lock.

#include <QHostInfo>
#include <QObject>
#include <QString>

#include <functional>

class NetworkMonitoring : public QObject {
    Q_OBJECT

public:
    // The process-wide probe, created on first use (exactly once) and never destroyed.
    static NetworkMonitoring *shareInstance();

    // The host every caller probes (an installation setting; "www.baidu.com" unless set).
    static QString probeHost();
    static void setProbeHost(const QString &host);

    // Starts a retry after ms milliseconds; the default is a single-shot timer.
    using RetryTimer = std::function<void(int ms, std::function<void()> fire)>;

    NetworkMonitoring() = default;

    void init() {}
    // Probes host, aborting a look-up that still runs.
    void checkInternet(const QString &host);
    // The result of the last completed look-up; false before the first.
    bool internetAvailable() const { return _available; }
    // The retry delay in seconds for the current failure count.
    int nextCheckInterval() const;
    int failureCount() const { return _failures; }

    // Tests drive the retries by hand through this.
    void setRetryTimer(RetryTimer timer) { _retryTimer = std::move(timer); }

signals:
    void internetStateChange(bool isAvailable);

public slots:
    void onInternetlookedUp(const QHostInfo &host);
    void onNetworkStateChanged(bool) {}

private:
    bool _available = false;
    int _lookupId = -1;
    int _failures = 0;
    QString _host;
    RetryTimer _retryTimer;
};
