// Drops onto the chat list: messages dragged out of a chat are forwarded to the row's chat
// (the forward target chooser shows while they are over the list), files and images are sent
// to it; a file drag resting on a row for a second opens that chat.

#include "main/dialogs/dialogswidget.h"

#include "core/settings.h"
#include "history/HistoryDragFormats.h"
#include "main/dialogs/dialogshost.h"
#include "main/dialogs/dialogsinner.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "ui/widgets/scrollarea.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

constexpr int kChooseByDragMs = 1000;

bool isMessageDrag(const QMimeData *data) {
    return data && (data->hasFormat(QLatin1String(HistoryDrag::kForwardSelected)) ||
                    data->hasFormat(QLatin1String(HistoryDrag::kForwardPressedLink)) ||
                    data->hasFormat(QLatin1String(HistoryDrag::kForwardPressed)));
}

// A voice-only group takes nothing from anyone; a muted one only from its owner and managers.
bool acceptsDrop(Xmpp::Peer *peer) {
    if (!peer) return false;
    if (!peer->isGroup()) return true;
    Xmpp::Group *group = peer->asGroup();
    if (!group) return true;
    if (group->voiceState()) return false;
    if (group->forbiddenState()) {
        const QString self = Xmpp::selfName();
        return group->owner() == self || group->managers().contains(self);
    }
    return true;
}

} // namespace

bool DialogsWidget::foreignMessageDrag(const QDropEvent *e) const {
    // The same formats from another program name messages of nobody here.
    return isMessageDrag(e->mimeData()) && !(_host && _host->dragFromThisProgram(e));
}

void DialogsWidget::dragEnterEvent(QDragEnterEvent *e) {
    if ((_host && _host->selectingPeer(false)) || _inner->isHidden() ||
        _inner->state() != DialogsInner::ChatsState || foreignMessageDrag(e)) {
        return;
    }
    _dragInScroll = false;
    // Messages go onto chats only where the list stands beside the chat (the wide layout).
    _dragForward = cWideMode() && isMessageDrag(e->mimeData());
    if (_dragForward) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        updateDragInScroll(_scroll->geometry().contains(e->pos()));
    } else if (_host && _host->getDragState(e->mimeData()) != 0) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    _chooseByDragTimer.stop();
}

void DialogsWidget::updateDragInScroll(bool inScroll) {
    if (_dragInScroll == inScroll) return;
    _dragInScroll = inScroll;
    if (!_host) return;
    if (inScroll) {
        _host->forwardLayer(1);
    } else {
        _host->dialogsCancelled();
    }
}

Xmpp::Peer *DialogsWidget::dropTarget(const QPoint &pos) {
    Xmpp::Peer *peer = _inner->updateFromParentDrag(mapToGlobal(pos));
    return acceptsDrop(peer) ? peer : nullptr;
}

void DialogsWidget::dragMoveEvent(QDragMoveEvent *e) {
    if (foreignMessageDrag(e)) {
        e->ignore();
        return;
    }
    if (_scroll->geometry().contains(e->pos())) {
        if (_dragForward) {
            updateDragInScroll(true);
        } else {
            _chooseByDragTimer.start(kChooseByDragMs);
        }
        if (dropTarget(e->pos())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return;
        }
    } else {
        if (_dragForward) updateDragInScroll(false);
        _inner->leaveDrag();
    }
    e->setDropAction(Qt::IgnoreAction);
    e->ignore();
}

void DialogsWidget::dragLeaveEvent(QDragLeaveEvent *e) {
    if (_dragForward) {
        updateDragInScroll(false);
    } else {
        _chooseByDragTimer.stop();
    }
    _inner->leaveDrag();
    e->accept();
}

void DialogsWidget::dropEvent(QDropEvent *e) {
    _chooseByDragTimer.stop();
    if (_inner->isHidden() || _inner->state() != DialogsInner::ChatsState ||
        !_scroll->geometry().contains(e->pos()) || foreignMessageDrag(e)) {
        return;
    }
    // The group's restriction is asked again: a role may have changed since the last move.
    Xmpp::Peer *peer = dropTarget(e->pos());
    if (!peer) return;
    e->acceptProposedAction();
    if (_host) _host->onFilesOrForwardDrop(peer->name(), e->mimeData());
}

void DialogsWidget::onChooseByDrag() { _inner->choosePeer(); }
