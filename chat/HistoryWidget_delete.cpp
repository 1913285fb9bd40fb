// The chat screen's actions on messages of the open chat: deleting them here, destroying them
// on every device of the other side, starting a forward, selecting, the group read status,
// filing into a cloud category, the contact card, the member and attention panels, and the
// hooks by which the main content reports changed items.
//
// Deleting and destroying always ask first (through the host); the answers come back to the
// four confirmation slots, which look at the selection or the context message as it is then.

#include "chat/HistoryWidget.h"

#include "app/ItemRegistry.h"
#include "chat/MessageActionsHost.h"
#include "core/logs.h"
#include "history/AttentionPanel.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryItem.h"
#include "history/HistoryRights.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <limits>

namespace {

MessageActionsHost *gActionsHost = nullptr;

// The message under the context menu, when it is still there and is a message item.
HistoryItem *contextMessage() {
    HistoryItem *item = App::histItemById(App::contextItem());
    return item && item->type() == HistoryItemMessage ? item : nullptr;
}

bool sameName(const Xmpp::Peer *a, const Xmpp::Peer *b) { return a && b && a->name() == b->name(); }

} // namespace

namespace Chat {

MessageActionsHost *messageActionsHost() { return gActionsHost; }

MessageActionsHost *setMessageActionsHost(MessageActionsHost *host) {
    return std::exchange(gActionsHost, host);
}

} // namespace Chat

// ---- asking ----

void HistoryWidget::onDeleteSelected() {
    if (!_list) return;
    QMap<QString, HistoryItem *> selected;
    fillSelectedItems(selected, true);
    if (selected.isEmpty()) return;
    if (MessageActionsHost *host = Chat::messageActionsHost()) host->deleteLayer(selected.size());
}

void HistoryWidget::onRemoteDestroySelected() {
    if (!_list) return;
    QMap<QString, HistoryItem *> selected;
    fillSelectedItems(selected, true);
    if (selected.isEmpty()) return;
    if (MessageActionsHost *host = Chat::messageActionsHost()) {
        host->remoteDestroyLayer(selected.size());
    }
}

namespace {

// -2 asks whether to cancel the upload of the context message, -1 whether to delete it.
int contextQuestion(HistoryItem *item) {
    HistoryMedia *media = item->getMedia();
    return media && media->uploading() ? -2 : -1;
}

// The server has the message (it gave it a sequence number).
bool reachedServer(const HistoryItem *item) {
    return item->message() && item->message()->seqNo() > 0;
}

} // namespace

void HistoryWidget::deleteMessage() {
    HistoryItem *item = contextMessage();
    MessageActionsHost *host = Chat::messageActionsHost();
    if (item && host) host->deleteLayer(contextQuestion(item));
}

void HistoryWidget::remoteDestroyMessage() {
    HistoryItem *item = contextMessage();
    MessageActionsHost *host = Chat::messageActionsHost();
    if (item && host) host->remoteDestroyLayer(contextQuestion(item));
}

// ---- the answers ----

void HistoryWidget::itemsGone(MessageActionsHost *host) {
    if (sameName(host->contentPeer(), _peer)) host->contentItemResized(nullptr, false);
    host->hideLayer();
}

void HistoryWidget::onDeleteSelectedSure() {
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!_list || !host) return;
    QMap<QString, HistoryItem *> selected;
    fillSelectedItems(selected, true);
    if (selected.isEmpty()) return;
    QVector<QString> uids;
    for (HistoryItem *item : selected) {
        if (item->type() == HistoryItemMessage && !item->uuid().isEmpty()) uids << item->uuid();
    }
    Xmpp::Peer *peer = _peer;
    // The list must hold no destroyed item: the selection goes first.
    onClearSelected();
    for (HistoryItem *item : selected) item->destroy();
    itemsGone(host);
    if (!uids.isEmpty()) host->contentDeleteMessages(peer, uids);
}

void HistoryWidget::onDeleteContextSure() {
    MessageActionsHost *host = Chat::messageActionsHost();
    HistoryItem *item = contextMessage();
    if (!item || !host) return;
    const QString uid = item->uuid();
    History *history = item->history();
    const bool stored = reachedServer(item);
    const bool wasLast = history && history->getLastMsg() == item;
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    item->destroy();
    if (!stored && wasLast && !history->getLastMsg()) host->checkPeerHistory(peer);
    itemsGone(host);
    if (peer) host->contentDeleteMessages(peer, {uid});
}

bool HistoryWidget::sendRemoteDestroy(MessageActionsHost *host, const QString &peerName,
                                      const QStringList &uniqueIds) {
    if (host->contentRemoteDestroy(peerName, uniqueIds)) return true;
    // Not queued: nothing is destroyed there, so nothing is destroyed here either.
    host->replaceLayer(new InformBox(lang(lng_bad_network), QString(), st::defaultBoxButton));
    return false;
}

bool HistoryWidget::remoteDestroyStillAllowed(MessageActionsHost *host, Xmpp::Peer *peer,
                                              const QMap<QString, HistoryItem *> &items) {
    // Between the question and the answer the selection or the own role in the group may
    // have changed: others' messages are never destroyed.
    if (HistoryRights::mayRemoteDestroy(peer, items)) return true;
    LOG_W(QStringLiteral("Remote destroy refused at confirmation: %1 message(s) of %2 may not "
                         "be destroyed")
              .arg(items.size())
              .arg(peer ? peer->name() : QString()));
    host->hideLayer();
    updateTopBarSelection();
    return false;
}

void HistoryWidget::onRemoteDestroySelectedSure() {
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!_list || !host || !_peer) return;
    QMap<QString, HistoryItem *> selected;
    fillSelectedItems(selected, true);
    if (selected.isEmpty()) return;
    if (!remoteDestroyStillAllowed(host, _peer, selected)) return;
    QVector<QString> uids;
    QStringList uniqueIds;
    for (HistoryItem *item : selected) {
        if (item->uuid().isEmpty() || item->type() != HistoryItemMessage) continue;
        uids << item->uuid();
        if (item->message() && !item->message()->uniqueId().isEmpty()) {
            uniqueIds << item->message()->uniqueId();
        }
    }
    const QString peerName = _peer->name();
    if (!uids.isEmpty() && !sendRemoteDestroy(host, peerName, uniqueIds)) return;
    onClearSelected();
    for (HistoryItem *item : selected) item->destroy();
    itemsGone(host);
    if (!uids.isEmpty()) Xmpp::messageData()->removePeerMessages(peerName, uids);
}

void HistoryWidget::onRemoteDestroyContextSure() {
    MessageActionsHost *host = Chat::messageActionsHost();
    HistoryItem *item = contextMessage();
    if (!item || !host) return;
    History *history = item->history();
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    if (!peer || !remoteDestroyStillAllowed(host, peer, {{item->uuid(), item}})) return;
    const QString uniqueId = item->message() ? item->message()->uniqueId() : QString();
    const QString uid = item->uuid();
    const bool wasLast = history->getLastMsg() == item;
    const QString peerName = peer->name();
    if (!uniqueId.isEmpty() && !sendRemoteDestroy(host, peerName, {uniqueId})) return;
    const bool stored = reachedServer(item);
    item->destroy();
    if (!stored && wasLast && !history->getLastMsg()) host->checkPeerHistory(peer);
    itemsGone(host);
    Xmpp::messageData()->removePeerMessages(peerName, {uid});
}

void HistoryWidget::onDeleteHistoryByGroupMembers(QString groupName, QStringList members) {
    if (App::historyLoaded(groupName)) {
        for (const QString &member : members) {
            for (HistoryItem *item : App::histItemsByFrom(groupName, member)) item->destroy();
        }
    }
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!host) return;
    Xmpp::Peer *shown = host->contentPeer();
    if (shown && shown->name() == groupName) host->contentItemResized(nullptr, false);
    host->deleteGroupMembersMessages(groupName, members);
}

void HistoryWidget::deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) {
    if (peer) Xmpp::messageData()->removePeerMessages(peer->name(), uids);
}

void HistoryWidget::deleteMessages(const QString &peerName, const QStringList &senders,
                                   unsigned long long before) {
    Xmpp::messageData()->removePeerMessages(peerName, senders, before);
}

bool HistoryWidget::remoteDestroyMessages(const QString &peerName, const QStringList &uids) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    return manager && manager->remoteDestroyMessages(peerName, uids);
}

// ---- forwarding ----

void HistoryWidget::forwardMessage() {
    HistoryItem *item = contextMessage();
    MessageActionsHost *host = Chat::messageActionsHost();
    if (item && !item->serviceMsg() && host) host->forwardLayer(0);
}

void HistoryWidget::onForwardSelected() {
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!_list || !host) return;
    if (selectedCanForward()) {
        host->forwardLayer(1);
        return;
    }
    host->replaceLayer(
        new InformBox(lang(lng_forwarding_cant_forward_burn_msg), QString(), st::defaultBoxButton));
}

bool HistoryWidget::selectedCanForward() {
    if (!_list) return false;
    QMap<QString, HistoryItem *> selected;
    fillSelectedItems(selected, true);
    for (HistoryItem *item : selected) {
        if (item->burn()) return false;
    }
    return true;
}

void HistoryWidget::cancelForwarding() {
    updateControlsVisibility();
    resizeEvent(nullptr);
    update();
}

void HistoryWidget::updateForwarding(bool) {
    if (readyToForward()) {
        updateControlsVisibility();
    } else {
        resizeEvent(nullptr);
        update();
    }
}

// ---- selection ----

void HistoryWidget::selectMessage() {
    HistoryItem *item = contextMessage();
    if (_list && item && !item->serviceMsg()) _list->selectItem(item);
}

void HistoryWidget::fillSelectedItems(QMap<QString, HistoryItem *> &selection, bool forDelete) {
    if (_list) _list->fillSelectedItems(selection, forDelete);
}

void HistoryWidget::onClearSelected() {
    if (_list) _list->clearSelectedItems(false);
}

void HistoryWidget::onClearOneSelected() {
    if (_list) _list->clearSelectedOneItem(false);
}

void HistoryWidget::onMoveToCategorySelected() {
    if (_list) _list->setMsgsToCategory();
}

// ---- group read status ----

void HistoryWidget::groupMessageStatusFetch() {
    HistoryItem *item = contextMessage();
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!item || !host || !item->out()) return;
    const Xmpp::Message *message = item->message();
    if (!message) return;
    Xmpp::Peer *with = Xmpp::peerData()->peer(message->with());
    if (!with || !with->isGroup()) return;
    const auto state = message->readState();
    if (state != Xmpp::Message::groupSomeoneRead && state != Xmpp::Message::groupSomeoneBurnt) {
        return;
    }
    host->showWindowFromTray();
    host->fetchGroupMsgStatus(message->with(), message->uniqueId());
}

// ---- panels ----

void HistoryWidget::onGroupMembers() {
    if (_members.isHidden()) {
        if (_history && _history->getPeer() && _history->getPeer()->isGroup()) {
            _members.setGroup(_history->getPeer()->asGroup());
            _members.showStart();
        }
    } else {
        _members.hideStart();
    }
}

void HistoryWidget::showAttention() {
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!_peer || !_peer->isGroup() || !host) {
        hideAttention(false);
        return;
    }
    if (!_attention) {
        _attention = host->createAttentionPanel(this);
        if (_attention) {
            // The panel may slide out and delete itself (its group's chat was deleted): the
            // controls and the top bar's button follow, once the guard has let go of it.
            connect(
                _attention, &QObject::destroyed, this,
                [this] {
                    updateControlsVisibility();
                    if (MessageActionsHost *h = Chat::messageActionsHost()) {
                        h->updateAttentionButton();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    if (!_attention) {
        updateControlsVisibility();
        return;
    }
    updateControlsVisibility();
    _attention->setGeometry(_scroll.geometry());
    _attention->hide();
    host->showAttentionPanel(_attention, _peer->name());
    host->updateAttentionButton();
    _attention->stackUnder(&_mentions);
}

// ---- the contact card ----

void HistoryWidget::onShareContact(const QString &peerName, Xmpp::Peer *contact) {
    if (!contact || contact->name().isEmpty()) return;
    if (MessageActionsHost *host = Chat::messageActionsHost()) host->openPeerHistory(peerName);
    if (_history) shareContact(contact, false, QString());
}

void HistoryWidget::shareContact(Xmpp::Peer *contact, bool, QString) {
    MessageActionsHost *host = Chat::messageActionsHost();
    if (!_history || !host) return;
    host->sendCardMessage(_history, contact, isInAttention());
    setFieldText(QString());
    saveDraftNow();
    if (!_members.isHidden()) _members.hideStart();
    if (!_mentions.isHidden()) _mentions.hideStart();
    if (!_attachMenu.isHidden()) _attachMenu.hideStart();
    if (!_screenShotMenu.isHidden()) _screenShotMenu.hideStart();
    if (!_emojiPan.isHidden()) _emojiPan.hideStart();
    _field.setFieldFocus();
}

// ---- item hooks ----

void HistoryWidget::itemResized(HistoryItem *item, bool) {
    const int distance = _scroll.scrollHeight() - _scroll.scrollTop();
    if (!_list) return;
    _list->recountMsgHeight(item);
    _list->updateListViewSize(false, false, false, false, distance);
}
