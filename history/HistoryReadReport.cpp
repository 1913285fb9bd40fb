/*
 * Keeps the peer name on a single-shot timer and, when it fires, looks the peer up again before
 * handing the name to the list traffic.
 */
#include "history/HistoryReadReport.h"

#include "history/History.h"
#include "history/HistoryListTraffic.h"
#include "session/registry/Peers.h"

HistoryReadReport::HistoryReadReport(QObject *parent) : QObject(parent) {
    _timer.setInterval(kDelayMs);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &HistoryReadReport::onCleanUnreadTimer);
}

HistoryReadReport::~HistoryReadReport() { _timer.stop(); }

void HistoryReadReport::cleanUnread(const History *history) {
    // A running delay keeps its first peer and its deadline.
    if (_timer.isActive()) return;
    if (!history || !history->getPeer()) return;
    _timer.setProperty(kPeerProperty, history->peerName());
    _timer.start();
}

void HistoryReadReport::onCleanUnreadTimer() {
    // sender() is null when the slot is called directly rather than by a signal; the member timer
    // then supplies the name.
    const QObject *timer = sender() ? sender() : &_timer;
    const QString peer = timer->property(kPeerProperty).toString();
    if (peer.isEmpty() || !Xmpp::peerData()->peer(peer)) return;
    historyListTraffic()->cleanUnread(peer);
}
