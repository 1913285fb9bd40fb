// The slots of the session's signals and of the content's own relays. Each is connected and
// reached here; what it does to the views comes with the routing of the session's events, the
// peer and account events and the operations of the main content, which fill them in. Until
// then they change nothing.

#include "main/mainwidget.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "main/mainpages.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/Peers.h"

#include "media/audio/audioplayertypes.h"

void MainWidget::onXmppOnline() {}

void MainWidget::onNewPeerAdded(QString) {}

void MainWidget::onGroupUpdated(Xmpp::Group *) {}

void MainWidget::onUserUpdated(Xmpp::User *) {}

void MainWidget::onPeerRemoved(Xmpp::Peer *) {}

void MainWidget::onGroupMembersRemoved(Xmpp::Peer *, QStringList) {}

void MainWidget::reloadData() {}

void MainWidget::onSelfOrvoChanged() {}

void MainWidget::onLoginConflict(XmppAuthFailCode) {}

void MainWidget::updateInforms() {}

// A received message goes into its chat's history, which puts the chat into the chat list
// with it as the last message. Outside security mode only the customer-service chat shows
// (the session layer stores the others). The notification and the ring come with the rest of
// the routing of the session's events.
void MainWidget::newMessageReceived(Xmpp::Message *message) {
    if (!message) return;
    Xmpp::Peers *peers = Xmpp::peerData();
    if (!peers) return;
    if (message->type() != Xmpp::Message::Tips && !peers->hasValidPeer(message)) {
        LOG_W(QStringLiteral("message: %1  has no valied peer").arg(message->uniqueId()));
        return;
    }
    if (!cSecurityMode() && message->with() != Xmpp::customerServer()) return;
    if (Histories *histories = App::histories())
        (void)histories->addNewMessage(message, NewMessageUnread);
}

void MainWidget::msgRemoteDestroyReceived(QString, QStringList) {}

void MainWidget::peerRemoteDestroyReceived(QString, QString, quint64) {}

void MainWidget::onDeleteSessionReceived(QString) {}

void MainWidget::onCleanSessionUnreadReceived(QString) {}

void MainWidget::onDeleteAllSessions() {}

void MainWidget::onLogsCollection(QString, QString, QString) {}

void MainWidget::onSslFatalError() {}

void MainWidget::onGroupMessageReadStatusFetched(QString, QString, int, QStringList, QStringList) {}

void MainWidget::onUserSubscribedReqeust() {}

void MainWidget::onGroupsJoinRequest() {}

void MainWidget::onLoadedDepartment() {}

void MainWidget::onIncomingVoipCall(QString, QString, QString, QString, QList<QVariant>, bool,
                                    bool) {}

void MainWidget::onSessionOrvoCloudCapacityUpdate(bool, QString, QString) {}

void MainWidget::onTranslateAttention(QString, QString) {}

void MainWidget::onReceiveAttention(QString) {}

void MainWidget::onReceiveReply(QString) {}

void MainWidget::onReceiveAt(QString) {}

void MainWidget::onSubscribeChannelResult(QString, int, QString) {}

void MainWidget::onUnsubscribeChannelResult(QString, int, QString) {}

void MainWidget::onPeersSubscribedChannelsAdded(QString) {}

void MainWidget::onPeersSubscribedChannelsRemoved(QString) {}

void MainWidget::onPeersSubscribedBotsAdded(QString) {}

void MainWidget::onPeersSubscribedBotsRemoved(QString) {}

void MainWidget::onPeerUnreadUpdate(QString) {}

void MainWidget::onResendMsg(QString, QString) {}

void MainWidget::onFetchGroupMsgStatus(QString, QString) {}

void MainWidget::onShowPeerProfile(QString) {}

void MainWidget::onSubscribedReqeustPop() {}

void MainWidget::webPagesUpdate() {}

// What the window, the title bar and the links ask of the content that belongs to the same
// later work: bot commands, the requests panel, marking media read and resending.
void MainWidget::sendBotCommand(const QString &, const QString &) {}

void MainWidget::insertBotCommand(const QString &) {}

void MainWidget::showUserOrGroupRequest() {}

void MainWidget::resendFailedMsgWithBox(const QString &, const QString &) {}

// The links' notices become the content's signals.
void MainWidget::fetchGroupMsgStatus(const QString &group, const QString &msgUid) {
    emit fetchGroupMsgStatusSignal(group, msgUid);
}

void MainWidget::showPeerProfileSignal(const QString &peerName) {
    emit showPeerProfileRequested(peerName);
}

void MainWidget::peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                                 const QString &oldChars) {
    emit peerNameChangedSignal(peer, oldName, oldChars);
}

void MainWidget::peerPhotoChanged(Xmpp::Peer *peer) { emit peerPhotoChangedSignal(peer); }

// What the history model tells the content. The chat list takes its rows; the chat screen's
// unread handling and the overview's lists come with those pages.
void MainWidget::dlgUpdated(History *history) {
    DialogRow *row = history ? history->getDialogs().value(QChar(0)) : nullptr;
    if (row) _dialogs->dlgUpdated(row);
    else _dialogs->update();
}

void MainWidget::createDialog(History *history) { _dialogs->createDialog(history); }

void MainWidget::updateCounter() {
    if (TWindow *window = App::wnd()) window->updateCounter();
}

void MainWidget::mediaOverviewUpdated(const QString &, int) {}

void MainWidget::historyToDown(History *) {}

void MainWidget::notifyClear(History *history) {
    if (TWindow *window = App::wnd()) window->notifyClear(history);
}
