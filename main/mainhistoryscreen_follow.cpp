// What the main content relays to the chat screen about the open chat's messages, its read
// state, destroyed messages, the title's status line and the panels that cover it.

#include "chat/HistoryWidget.h"
#include "main/mainhistoryscreen.h"
#include "session/peer/Peer.h"

void MainHistoryScreen::peerMessagesUpdated() { _screen->peerMessagesUpdated(); }

void MainHistoryScreen::reloadLastMessage(const QString &peer) { _screen->reloadLastMessage(peer); }

void MainHistoryScreen::newUnreadMsg(History *history, HistoryItem *item) {
    _screen->newUnreadMsg(history, item);
}

void MainHistoryScreen::historyCleared(History *history) { _screen->historyCleared(history); }

void MainHistoryScreen::historyWasRead(bool force) { _screen->historyWasRead(force); }

void MainHistoryScreen::windowShown() { _screen->windowShown(); }

void MainHistoryScreen::contactsReceived() { _screen->contactsReceived(); }

void MainHistoryScreen::historyToDown(History *history) { _screen->historyToDown(history); }

void MainHistoryScreen::msgRemoteDestroyReceived(const QString &peer, const QStringList &uids) {
    _screen->msgRemoteDestroyReceived(peer, uids);
}

void MainHistoryScreen::peerRemoteDestroyReceived(const QString &peer, const QString &user,
                                                  quint64 time) {
    _screen->peerRemoteDestroyReceived(peer, user, time);
}

void MainHistoryScreen::updateOnlineDisplay(int left, int width) {
    _screen->updateOnlineDisplay(left, width);
}

bool MainHistoryScreen::contentOverlapped(const QRect &globalRect) const {
    return _screen->contentOverlapped(globalRect);
}
