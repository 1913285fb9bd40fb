// Replies, the cancel cross, the reply-return stack and the per-chat drafts.

#include "chat/ChatScreenHost.h"
#include "chat/HistoryWidget.h"

#include "app/DraftCursor.h"
#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryTexts.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QScrollBar>
#include <QTextCursor>

void HistoryWidget::fillCursor(MessageCursor &cursor) const {
    App::fillDraftCursor(cursor, &_field);
}

void HistoryWidget::applyCursor(const MessageCursor &cursor) {
    App::applyDraftCursor(cursor, &_field, &_syntheticFieldChange);
}

// ---- replies ----

void HistoryWidget::onReplyToMessage() {
    const QString uid = App::contextItem();
    if (uid.isEmpty()) {
        return;
    }
    if (ChatScreenHost *host = Chat::chatScreenHost()) {
        host->cancelForwarding();
    }
    _replyToUid = uid;
    _replyToText.setText(st::msgFont, gInReplyText(uid), _textDlgOptions);
    if (!_field.isHidden()) {
        _replyCancel.show();
    }
    updateReplyToName();
    resizeEvent(nullptr);
    updateField();
    saveDraftNow();
    _field.setFieldFocus();
}

void HistoryWidget::updateReplyTo(bool force) {
    if (!_replyToUid.isEmpty()) {
        _replyToText.setText(st::msgFont, gInReplyText(_replyToUid), _textDlgOptions);
        if (!_field.isHidden()) {
            _replyCancel.show();
        }
        updateReplyToName();
        updateField();
    } else if (force) {
        cancelReply(false);
    }
}

void HistoryWidget::updateReplyToName() {
    if (_replyToUid.isEmpty()) {
        return;
    }
    Xmpp::Message *message = Xmpp::messageData()->message(_replyToUid);
    if (!message) {
        return;
    }
    Xmpp::Peer *from = Xmpp::peerData()->peer(message->src());
    if (!from) {
        return;
    }
    _replyToNameText.setText(st::msgServiceNameFont, from->displayName(), _textNameOptions);
}

void HistoryWidget::cancelReply(bool) {
    if (!_replyToUid.isEmpty()) {
        _replyToUid.clear();
        // The hover over the reply bar's text is gone with the reply.
        mouseMoveEvent(nullptr);
        if (!readyToForward()) {
            _replyCancel.hide();
        }
        resizeEvent(nullptr);
        update();
        saveDraftNow();
    } else {
        _replyCancel.hide();
        cSetShareFromOutside(false);
        resizeEvent(nullptr);
        update();
    }
}

void HistoryWidget::onReplyForwardPreviewCancel() {
    if (readyToForward()) {
        if (ChatScreenHost *host = Chat::chatScreenHost()) {
            host->cancelForwarding();
        }
        updateControlsVisibility();
        resizeEvent(nullptr);
    } else if (!_replyToUid.isEmpty() || cShareFromOutside()) {
        cancelReply(false);
    }
}

// ---- the reply-return stack ----

void HistoryWidget::clearReplyReturns() {
    _replyReturns.clear();
    _replyReturn = nullptr;
}

void HistoryWidget::pushReplyReturn(HistoryItem *item) {
    if (!item) {
        return;
    }
    _replyReturn = item;
    _replyReturns.append(item->uuid());
    updateControlsVisibility();
}

void HistoryWidget::setReplyReturns(const QString &peerName, const QList<QString> &uids) {
    if (!_peer || _peer->name() != peerName) {
        return;
    }
    _replyReturns = uids;
    _replyReturn = nullptr;
    while (!_replyReturns.isEmpty()) {
        _replyReturn = App::histItemById(peerName, _replyReturns.back());
        if (_replyReturn) {
            break;
        }
        _replyReturns.removeLast();
    }
    updateControlsVisibility();
}

void HistoryWidget::itemRemoved(HistoryItem *item) {
    if (item && !_replyToUid.isEmpty() && item->uuid() == _replyToUid) {
        // A reply to a message that is gone has nothing to quote.
        cancelReply(false);
    }
    if (item && item == _replyReturn) {
        // The removed item is no target any more: the next earlier one still there is.
        _replyReturns.removeAll(item->uuid());
        _replyReturn = nullptr;
        while (!_replyReturns.isEmpty() && _peer) {
            HistoryItem *next = App::histItemById(_peer->name(), _replyReturns.back());
            if (next && next != item) {
                _replyReturn = next;
                break;
            }
            _replyReturns.removeLast();
        }
    }
    pinnerItemRemoved(item);
    listItemRemoved(item);
}

void HistoryWidget::itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    if (oldItem && newItem && !_replyToUid.isEmpty() && oldItem->uuid() == _replyToUid) {
        _replyToUid = newItem->uuid();
    }
    if (_replyReturn == oldItem) {
        _replyReturn = newItem;
    }
    pinnerItemReplaced(oldItem, newItem);
    listItemReplaced(oldItem, newItem);
}

// ---- drafts ----

void HistoryWidget::saveDraftNow() {
    _saveDraftText = true;
    _saveDraftStart = getms();
    onDraftSave(false);
}

void HistoryWidget::onDraftSave(bool delayed) {
    if (!_peer) {
        return;
    }
    if (delayed) {
        const uint64 ms = getms();
        if (!_saveDraftStart) {
            _saveDraftStart = ms;
            _saveDraftTimer.start(kDraftSaveDelayMs);
            return;
        }
        if (ms - _saveDraftStart < uint64(kDraftSaveMaxDelayMs)) {
            _saveDraftTimer.start(kDraftSaveDelayMs);
            return;
        }
    }
    writeDraft(QString(), nullptr, nullptr, nullptr);
}

void HistoryWidget::onDraftSaveDelayed() {
    if (!_peer || _syntheticFieldChange) {
        return;
    }
    const QTextCursor c = _field.fieldTextCursor();
    if (!c.anchor() && !c.position() && !_field.fieldVSBarValue()) {
        if (!Local::hasDraftPositions(_peer->name())) {
            return;
        }
    }
    onDraftSave(true);
}

void HistoryWidget::writeDraft(QString replyTo, const QString *text, const MessageCursor *cursor,
                               bool *previewCancelled) {
    const bool save = _peer && _saveDraftStart;
    _saveDraftStart = 0;
    _saveDraftTimer.stop();
    if (_saveDraftText) {
        if (save) {
            if (_field.atList().isEmpty()) {
                // The delayed and immediate saves name no reply: the current one is
                // meant, or a reply made just before quitting would not come back.
                Local::writeDraft(
                    _peer->name(),
                    Local::MessageDraft(replyTo.isNull() ? _replyToUid : replyTo,
                                        text ? *text : _field.getFieldLastText(),
                                        previewCancelled ? *previewCancelled : _previewCancelled));
            } else {
                // A text with mentions is not kept; neither may an older draft of the chat,
                // or it would come back after a restart in place of what was typed last.
                Local::writeDraft(_peer->name(), Local::MessageDraft());
            }
        }
        _saveDraftText = false;
    }
    if (save) {
        MessageCursor now;
        if (cursor) {
            now = *cursor;
        } else {
            fillCursor(now);
        }
        Local::writeDraftPositions(_peer->name(), now);
    }
}

void HistoryWidget::setFieldText(const QString &text) {
    _syntheticFieldChange = true;
    _field.setFieldText(text);
    _syntheticFieldChange = false;
    _previewCancelled = false;
}

void HistoryWidget::applyDraft(bool parseLinks) {
    if (!_history) {
        return;
    }
    setFieldText(_history->getDraft());
    _field.setFieldFocus();
    applyCursor(_history->getDraftCursor());
    _previewCancelled = _history->getDraftPreviewCancelled();
    if (parseLinks) {
        onPreviewParse();
    }
}

void HistoryWidget::restoreDraft() {
    const bool forwarding = readyToForward();
    _history->takeStoredDraft();
    applyDraft(false);
    _replyToUid = forwarding ? QString() : _history->getDraftToUid();
}

void HistoryWidget::onFieldTextChange() {
    // An emptied field with the recorder in place of the send button forgets a cancelled
    // link preview; a channel's composer always keeps its send button.
    if (cHasAudioCapture() && !_field.fieldHasSendText() && !readyToForward()) {
        _previewCancelled = false;
    }
    if (_peer && _peer->isChannel() && _field.isSendBtnHidden()) {
        _field.setSendBtnVisible(true);
    }
    if (_syntheticFieldChange || !_peer) {
        return;
    }
    _saveDraftText = true;
    onDraftSave(true);
}

void HistoryWidget::onFieldCursorChanged() {
    checkMentionDropdown();
    onDraftSaveDelayed();
}

void HistoryWidget::onFieldVSrolled() { onDraftSaveDelayed(); }
