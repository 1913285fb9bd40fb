// The content's operations on whole conversations and group membership, the deletion of
// messages with the server, the size hooks, the mute-update timer, and the top bar's actions
// on the selection of the page shown. Each changes the local state at once and hands the
// server request to the session manager without waiting for its answer.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/types.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "ui/boxes/ConfirmBox.h"

#include <QPainter>

#include <limits>

namespace {

// Every timestamp is below it: no limit.
constexpr quint64 kAllTimes = std::numeric_limits<quint64>::max();
// The mute-update timer waits at most a day.
constexpr int kMaxMutedInSeconds = 86400;

} // namespace

// ---- whole conversations ----

void MainWidget::deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool tellServer) {
    if (!peer) return;
    const QString name = peer->name();
    Xmpp::Peer *active = activePeer();
    if (active && active->name() == name) showDialogs();
    // The own chat keeps its row: it is the personal cloud folder.
    if (!peer->isSelf()) _dialogs->removeDialog(peer);
    if (History *history = App::historyLoaded(name)) {
        history->clear(false);
        history->setNewLoaded(true);
        history->setOldLoaded(deleteHistory);
    }
    if (!deleteHistory) return;
    _history->deleteMessages(peer, QVector<QString>());
    if (tellServer && !peer->isCustomerServer()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->deleteSession(name);
    }
}

void MainWidget::deleteHistoryAfterLeave(Xmpp::Peer *peer) { deleteConversation(peer, true, true); }

void MainWidget::clearHistory(Xmpp::Peer *peer) {
    if (!peer) return;
    const QString name = peer->name();
    if (History *history = App::historyLoaded(name)) {
        history->clear(false);
        history->setNewLoaded(true);
        history->setOldLoaded(true);
    }
    showPeerHistory(name, peer->firstUnreadMessage(), false);
    _history->deleteMessages(peer, QVector<QString>());
    // The customer-service session is cleared on the server as well.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->deleteSession(name);
}

void MainWidget::remoteDestroyConversation(Xmpp::Peer *peer) {
    if (!peer) return;
    const QString name = peer->name();
    if (!peer->isCustomerServer()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->remoteDestroyMessages(name, QStringList());
        }
    }
    // As if the own account had destroyed them from elsewhere: its messages of every time go.
    _history->peerRemoteDestroyReceived(name, Xmpp::selfName(), kAllTimes);
}

void MainWidget::deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) {
    if (!peer) return;
    QList<int> seqNos;
    for (const QString &uid : uids) {
        if (uid.isEmpty()) continue;
        const Xmpp::Message *message = Xmpp::messageData()->message(uid);
        if (message && message->seqNo() > 0) seqNos << message->seqNo();
    }
    if (!seqNos.isEmpty() && !peer->isCustomerServer()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->deleteSessionMsgs(peer->name(), seqNos);
        }
    }
    _history->deleteMessages(peer, uids);
}

void MainWidget::onDeleteSessionMsgsFailed(QString peer, QString info) {
    LOG_W(QStringLiteral("the server kept the deleted messages of %1").arg(peer));
    if (TWindow *window = App::wnd())
        window->showLayer(new InformBox(lng_delete_msgs_failed(lt_error, info)));
}

void MainWidget::onDeleteSessionFailed(QString peer, QString info) {
    LOG_W(QStringLiteral("the server kept the deleted chat with %1").arg(peer));
    if (TWindow *window = App::wnd())
        window->showLayer(new InformBox(lng_delete_session_failed(lt_error, info)));
}

void MainWidget::deleteMessages(QString peerName, QStringList senders) {
    _history->deleteMessages(peerName, senders, kAllTimes);
}

bool MainWidget::remoteDestroyMessages(QString peerName, QStringList uids) {
    return _history->remoteDestroyMessages(peerName, uids);
}

void MainWidget::removePeer(Xmpp::Peer *peer) { _dialogs->removePeer(peer); }

void MainWidget::deletedContact(Xmpp::Peer *) {}

void MainWidget::checkPeerHistory(Xmpp::Peer *) {}

void MainWidget::updateStickers() {}

// ---- group membership ----

void MainWidget::closeLayerAndShow(Xmpp::Peer *group, bool reopen) {
    if (_window) _window->hideLayer(false);
    if (reopen) showPeerHistory(group->name(), QString(), false);
}

void MainWidget::addParticipants(Xmpp::Peer *group, QStringList users) {
    if (!group || !group->isGroup()) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->inviteMembersToGroup(group->name(), users);
    }
}

void MainWidget::kickParticipant(Xmpp::Peer *group, QString member) {
    if (!group) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->kickMembersFromGroup(group->name(), {member}, noCallback());
    }
    closeLayerAndShow(group, true);
}

void MainWidget::manageManager(Xmpp::Peer *group, QStringList managers) {
    if (!group) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->manageManagersForGroup(group->name(), managers, noCallback());
    }
    // Managers are set on the group's page, which shows the change when the group's record
    // comes back: the page stays.
    closeLayerAndShow(group, false);
}

void MainWidget::transerGroupOwner(Xmpp::Peer *group, QString newOwner) {
    if (!group) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->transferGroupOwner(group->name(), newOwner, noCallback());
    }
    closeLayerAndShow(group, false);
}

void MainWidget::acceptJoinApplication(Xmpp::Peer *group, QString applicant) {
    if (!group) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->acceptJoinGroupApplications({{group->name(), applicant}}, noCallback());
    }
    closeLayerAndShow(group, true);
}

void MainWidget::rejectJoinApplication(Xmpp::Peer *group, QString applicant) {
    if (!group) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->rejectJoinGroupApplications({{group->name(), applicant}}, noCallback());
    }
    closeLayerAndShow(group, true);
}

// ---- sizes, reminders, mute ----

void MainWidget::itemResized(HistoryItem *item, bool scrollToIt) {
    Xmpp::Peer *chat = _history->peer();
    Xmpp::Peer *overview = _overview ? _overview->peer() : nullptr;
    const History *history = item ? item->history() : nullptr;
    const QString itemPeer = history ? history->peerName() : QString();
    const auto shows = [&itemPeer](const Xmpp::Peer *peer) {
        return peer && peer->name() == itemPeer;
    };
    if (!item || (!item->detached() && (shows(chat) || shows(overview)))) {
        _history->itemResized(item, scrollToIt);
    } else {
        // Laid out again when it is shown.
        if (History *own = item->history()) own->setWidth(0);
        if (shows(chat)) _history->relayout();
    }
    if (_overview) _overview->itemResized(item, scrollToIt);
    if (item && history) msgUpdated(itemPeer, item);
}

void MainWidget::onSubscribedReqeustPop() {
    mainShell()->showTrayTips(_requestReminderTimer.property("messagge").toString());
}

void MainWidget::updateMutedIn(int seconds) {
    if (seconds > kMaxMutedInSeconds) seconds = kMaxMutedInSeconds;
    const uint64 ms = uint64(seconds) * 1000;
    const uint64 now = getms(true);
    // A running timer that ends sooner stays.
    if (_updateMutedTimer.isActive() && _updateMutedDue >= now && _updateMutedDue - now <= ms) {
        return;
    }
    _updateMutedDue = now + ms;
    _updateMutedTimer.start(int(ms));
}

// ---- the top bar's actions on the selection ----

void MainWidget::forwardSelectedItems() {
    if (_overview) {
        _overview->onForwardSelected();
    } else {
        _history->onForwardSelected();
    }
}

void MainWidget::deleteSelectedItems() {
    if (_overview) {
        _overview->onDeleteSelected();
    } else {
        _history->onDeleteSelected();
    }
}

void MainWidget::remoteDestroySelectedItems() {
    if (_overview) {
        _overview->onRemoteDestroySelected();
    } else {
        _history->onRemoteDestroySelected();
    }
}

void MainWidget::moveToCategorySelectedItems() {
    if (_overview) {
        _overview->onMoveToCategorySelected();
    } else {
        _history->onMoveToCategorySelected();
    }
}

void MainWidget::clearSelectedItems() {
    if (_overview) {
        _overview->onClearSelected();
    } else {
        _history->onClearSelected();
    }
}

void MainWidget::cleanFileSelectedItems() {
    if (_overview) _overview->onCleanFileSelected();
}

void MainWidget::overviewUploadFileToOrvoCloud() {
    if (_overview) _overview->uploadFileToOrvoCloud();
}

void MainWidget::paintTopBar(QPainter &p, double over, int decreaseWidth) {
    if (_profile) {
        _profile->paintTopBar(p, over, decreaseWidth);
    } else if (_overview) {
        _overview->paintTopBar(p, over, decreaseWidth);
    } else {
        _history->paintTopBar(p, over, decreaseWidth);
    }
}
