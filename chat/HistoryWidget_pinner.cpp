// The pinned-message bar of the open group and the attention panel: when the bar is made,
// refreshed and closed, how the session's notices about pinned and attention messages reach
// it, and how the attention panel closes.

#include "chat/ChatScreenHost.h"
#include "chat/HistoryWidget.h"
#include "history/AttentionPanel.h"

#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "history/HistoryInner.h"
#include "history/HistoryItem.h"
#include "history/PinnerWidget.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/GroupTopManager.h"

#include <QTimer>

namespace {

// After the item of the shown pinned message went, the bar is refreshed this much later (the
// removal may be one of several, and the pinned list follows the registry).
constexpr int kPinnerRefreshAfterRemovalMs = 100;

bool isOpenPeer(const Xmpp::Peer *peer, const QString &name) {
    return peer && peer->name() == name;
}

} // namespace

void HistoryWidget::updatePinner(bool) {
    if (!cSecurityMode() || !_peer || !_peer->isGroup()) {
        return;
    }
    const QString uid = GroupTopManager::shareInstance()->getGroupTopMsgs(_peer->name());
    if (!validString(uid)) {
        onPinnerClose();
        return;
    }
    if (_pinner) {
        // A uid without a view closes the bar at once (pinnerClose reaches onPinnerClose).
        _pinner->setPinMessageID(uid);
    } else {
        // Connected only once built: what the bar says while it is being built reaches
        // nobody.
        _pinner = new PinnerWidget(this, uid);
        connect(_pinner, &PinnerWidget::pinnerClose, this, &HistoryWidget::onPinnerClose);
        connect(_pinner, &PinnerWidget::pinnerResize, this, &HistoryWidget::updateScrollerSize);
        connect(_pinner, &PinnerWidget::updatePinner, this, &HistoryWidget::onPinnerSetId,
                Qt::UniqueConnection);
    }
    if (_pinner && !_pinner->view()) {
        // A new bar without a view would ask to be closed from the layout of its first show,
        // and the toolkit ignores a hide inside a show: the bar would stay on screen, empty,
        // until its deletion. It is closed before it is ever shown.
        onPinnerClose();
    }
    if (_pinner) {
        _pinner->show();
    }
    _members.raise();
    _topShadow.raise();
    _sideShadow.raise();
}

void HistoryWidget::onPinnerSetId() {
    const QString uid = (_peer && _peer->isGroup())
                            ? GroupTopManager::shareInstance()->getGroupTopMsgs(_peer->name())
                            : QString();
    if (!validString(uid)) {
        onPinnerClose();
        return;
    }
    if (_pinner) {
        _pinner->setPinMessageID(uid);
    }
}

void HistoryWidget::onPinnerClose() {
    if (!_pinner) {
        return;
    }
    // Deferred: this often runs inside one of the bar's own slots. Its pending events go
    // with it.
    _pinner->hide();
    _pinner->deleteLater();
    _pinner = nullptr;
    if (_peer && _peer->isGroup()) {
        if (ChatScreenHost *host = Chat::chatScreenHost()) {
            host->groupUpdated(_peer);
        }
    }
    resizeEvent(nullptr);
}

void HistoryWidget::onGroupTopRequested(QString groupname) {
    if (isOpenPeer(_peer, groupname)) {
        updatePinner(false);
    }
}

void HistoryWidget::onGroupTopConfirmed(QString groupname) {
    if (isOpenPeer(_peer, groupname)) {
        onPinnerSetId();
    }
}

void HistoryWidget::onMsgAttentionChanged(QString groupname, QString uuid) {
    HistoryItem *item = App::histItemById(groupname, uuid);
    if (!item || item->detached()) {
        return;
    }
    if (_list) {
        item->resize(listWidth());
        _list->updateMsg(item);
    }
    updatePinner(false);
}

void HistoryWidget::setAttentionPanel(AttentionPanel *panel) {
    if (!panel || panel == _attention) {
        return;
    }
    hideAttention(true);
    _attention = panel;
    _attention->setParent(this);
    _attention->setGeometry(_scroll.geometry());
    _attention->show();
    updateControlsVisibility();
}

void HistoryWidget::hideAttention(bool immediately) {
    if (_attention) {
        if (immediately) {
            _attention->hide();
            _attention->deleteLater();
        } else {
            // The panel hides and deletes itself once its slide is done.
            _attention->animationClose();
        }
        _attention = nullptr;
    }
    updateControlsVisibility();
    if (ChatScreenHost *host = Chat::chatScreenHost()) {
        host->topBarUpdateAttentionBtn();
    }
}

void HistoryWidget::msgUpdated(const QString &peer, const HistoryItem *item) {
    if (!item || !isOpenPeer(_peer, peer)) {
        return;
    }
    if (_list) {
        _list->updateMsg(item);
    }
    if (_pinner) {
        _pinner->updateMsg(item);
    }
}

void HistoryWidget::pinnerItemRemoved(HistoryItem *item) {
    if (!_pinner || !item) {
        return;
    }
    // The bar's view must not keep the item it is about to lose.
    _pinner->itemRemoved(item);
    const Xmpp::Message *message = item->message();
    if (message && message->uniqueId() == _pinner->pinMessageID()) {
        QTimer::singleShot(kPinnerRefreshAfterRemovalMs, this, [this] { updatePinner(false); });
    }
}

void HistoryWidget::pinnerItemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    if (_pinner) {
        _pinner->itemReplaced(oldItem, newItem);
    }
}
