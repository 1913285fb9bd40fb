/*
 * Resolves a host name through QHostInfo and turns the outcome into an online flag, a signal and,
 * on failure, a delayed retry. checkInternet starts a look-up and onInternetlookedUp receives it;
 * the retry calls checkInternet again, which closes the loop. The mutex guards only the shared
 * host setting, not the probe's own fields.
 */
#include "session/registry/NetworkMonitoring.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

namespace {

QMutex &hostMutex() {
    static QMutex mutex;
    return mutex;
}

QString &hostSetting() {
    static QString host = QStringLiteral("www.baidu.com");
    return host;
}

} // namespace

NetworkMonitoring *NetworkMonitoring::shareInstance() {
    static NetworkMonitoring *instance = [] {
        auto *probe = new NetworkMonitoring();
        probe->init();
        return probe;
    }();
    return instance;
}

QString NetworkMonitoring::probeHost() {
    QMutexLocker locker(&hostMutex());
    // The returned copy is made before locker unlocks.
    return hostSetting();
}

void NetworkMonitoring::setProbeHost(const QString &host) {
    QMutexLocker locker(&hostMutex());
    hostSetting() = host;
}

void NetworkMonitoring::checkInternet(const QString &host) {
    _host = host;
    if (_lookupId >= 0) QHostInfo::abortHostLookup(_lookupId);
    _lookupId = QHostInfo::lookupHost(host, this, SLOT(onInternetlookedUp(QHostInfo)));
}

void NetworkMonitoring::onInternetlookedUp(const QHostInfo &host) {
    if (host.lookupId() != _lookupId) return; // an aborted or older look-up
    // Cleared before the signal, so a later checkInternet does not abort a finished look-up.
    _lookupId = -1;
    _available = host.error() == QHostInfo::NoError;
    emit internetStateChange(_available);
    if (_available) {
        _failures = 0;
        return;
    }
    ++_failures;
    const QString again = _host.isEmpty() ? probeHost() : _host;
    // An installed retry timer may keep fire longer than this object lives.
    QPointer<NetworkMonitoring> guard(this);
    auto fire = [guard, again] {
        if (guard) guard->checkInternet(again);
    };
    const int ms = nextCheckInterval() * 1000;
    if (_retryTimer) _retryTimer(ms, fire);
    else QTimer::singleShot(ms, this, fire);
}

int NetworkMonitoring::nextCheckInterval() const {
    if (_failures >= 10) return 60;
    // Five failures give 10 seconds, nine give 18.
    if (_failures >= 5) return 2 * _failures;
    return qMax(1, _failures);
}
