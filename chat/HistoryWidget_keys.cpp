// The keys the composer and the message list leave to the chat screen (the neighbouring chats,
// scrolling, back to the chat list, search in the chat) and the pointer over its own surface:
// the reply bar's text, which opens the replied message, and the end of a drag shown over it.

#include "chat/ChatScreenView.h"
#include "chat/HistoryWidget.h"

#include "history/HistoryInner.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"

#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>

void HistoryWidget::showNextChat(bool after) {
    ChatScreenView *view = Chat::chatScreenView();
    if (!view || !_peer) {
        return;
    }
    Xmpp::Peer *next = nullptr;
    QString nextUid;
    if (after) {
        view->peerAfter(_peer, msgUid(), next, nextUid);
    } else {
        view->peerBefore(_peer, msgUid(), next, nextUid);
    }
    if (next) {
        view->showPeerHistory(next->name(), nextUid, false);
    }
}

void HistoryWidget::keyPressEvent(QKeyEvent *e) {
    if (!_history) {
        return;
    }
    // Control is the platform's command modifier; Meta keeps rows of its own.
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool control = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool alt = mods & Qt::AltModifier;
    const bool plain = !(mods & (Qt::ShiftModifier | Qt::MetaModifier | Qt::ControlModifier));
    switch (e->key()) {
    case Qt::Key_Escape: e->ignore(); return;
    case Qt::Key_Back: onCancel(); return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (control) {
            showNextChat(e->key() == Qt::Key_PageDown);
        } else {
            _scroll.scrollByKey(e);
        }
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (alt) {
            showNextChat(e->key() == Qt::Key_Down);
        } else if (plain) {
            _scroll.scrollByKey(e);
        }
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (control) {
            showNextChat(!(mods & Qt::ShiftModifier) && e->key() == Qt::Key_Tab);
            return;
        }
        break;
    default: break;
    }
    if (e->key() == Qt::Key_Search || e == QKeySequence::Find) {
        if (ChatScreenView *view = Chat::chatScreenView()) {
            view->searchInPeer(_peer);
        }
        return;
    }
    e->ignore();
}

QRect HistoryWidget::replyTextRect() const {
    const int top = int(_field.y() - st::replyHeight);
    return QRect(int(st::replySkip), top, int(width() - st::replySkip - _replyCancel.width()),
                 int(st::replyHeight));
}

void HistoryWidget::mousePressEvent(QMouseEvent *) {
    if (!_inReplyHover || !_peer) {
        return;
    }
    if (ChatScreenView *view = Chat::chatScreenView()) {
        view->showPeerHistory(_peer->name(), _replyToUid, false);
    }
}

void HistoryWidget::mouseMoveEvent(QMouseEvent *e) {
    const QPoint pos = e ? e->pos() : mapFromGlobal(QCursor::pos());
    const bool inside = !_replyToUid.isEmpty() && replyTextRect().contains(pos);
    if (inside != _inReplyHover) {
        _inReplyHover = inside;
        setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void HistoryWidget::resetDrag() {
    if (_dragState || !_documentDrop.isHidden() || !_photoDrop.isHidden()) {
        _dragState = 0;
        // The drop areas follow the state: none is wanted now.
        updateDragAreas();
    }
}

void HistoryWidget::mouseReleaseEvent(QMouseEvent *) { resetDrag(); }

void HistoryWidget::leaveEvent(QEvent *e) {
    if (_tearingDown) return;
    resetDrag();
    if (hasMouseTracking()) {
        mouseMoveEvent(nullptr);
    }
    HistoryWidgetBase::leaveEvent(e);
}

void HistoryWidget::leaveToChildEvent(QEvent *) {
    if (hasMouseTracking()) {
        mouseMoveEvent(nullptr);
    }
}

void HistoryWidget::contextMenuEvent(QContextMenuEvent *e) {
    if (_list) {
        _list->showContextMenu(e, false);
    }
}
