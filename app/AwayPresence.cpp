#include "app/AwayPresence.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"

namespace {

constexpr quint32 kAwayOnlineState = 10;

} // namespace

AwayPresence::Road::~Road() = default;

AwayPresence::AwayPresence(Road *road) : _road(road) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &AwayPresence::onAwayTimeout);
}

AwayPresence::~AwayPresence() = default;

quint32 AwayPresence::connectState() const {
    if (_road) return _road->connectState();
    const Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->orvoConnectState() : 0;
}

QString AwayPresence::sendAway() {
    if (_road) return _road->sendAway();
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->sendAway() : QString();
}

QString AwayPresence::sendBack() {
    if (_road) return _road->sendBack();
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager ? manager->sendBack() : QString();
}

void AwayPresence::onUpdateStatus() {
    if (connectState() != kAwayOnlineState) {
        _timer.stop();
        return;
    }
    _away = false;
    _timer.start(kAwayMs);
    LOG_I(QStringLiteral("orvo connected, start away timer by updateStatus"));
}

void AwayPresence::onAwayTimeout() {
    if (!sendAway().isEmpty()) {
        LOG_I(QStringLiteral("send away succeed"));
        _away = true;
    } else if (connectState() == kAwayOnlineState) {
        _away = false;
        _timer.start(kAwayMs);
        LOG_W(QStringLiteral("send away failed but orvo still connected, restart away timer"));
    } else {
        LOG_I(QStringLiteral("send away failed for orvo disconnected"));
        _away = true;
    }
}

void AwayPresence::activateApp() {
    const uint64 now = getms();
    if (now - _lastActivation <= kActivityDebounceMs) return;
    _lastActivation = now;
    if (connectState() != kAwayOnlineState) {
        _timer.stop();
        return;
    }
    if (_away) {
        _timer.stop();
        if (!sendBack().isEmpty()) {
            _away = false;
            LOG_I(QStringLiteral("send back succeed"));
        } else {
            LOG_W(QStringLiteral("send back failed"));
        }
    }
    if (!_away) _timer.start(kAwayMs);
}

void AwayPresence::activateAppTemporary() {
    if (!sendBack().isEmpty()) {
        LOG_I(QStringLiteral("send back temporary succeed"));
        if (!_timer.isActive()) _timer.start(kAfterLoginMs);
    } else {
        LOG_W(QStringLiteral("send back temporary failed"));
    }
}
