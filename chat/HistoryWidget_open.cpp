// Opening a chat: saving the one left, building the new list, restoring draft, reply and place.

#include "chat/ChatScreenHost.h"
#include "chat/HistoryWidget.h"

#include "app/AppResources.h"
#include "app/ItemRegistry.h"
#include "history/History.h"
#include "history/HistoryListContent.h"
#include "history/PinnerWidget.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/login/XmppManager.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

void HistoryWidget::showPeerHistory(const QString &peerName, QString atMsgUid) {
    const QString oldUid = msgUid();
    History *oldHistory = _history;
    ChatScreenHost *host = Chat::chatScreenHost();

    if (_history && _peer && _peer->name() == peerName) {
        _history->setLastWidth(0);
        if (!atMsgUid.isEmpty()) {
            startHighlight(atMsgUid);
        }
        listShowAt(atMsgUid);
        if (HistoryListContent *content = historyListContent()) {
            content->dlgUpdatedByUid(oldHistory, oldUid);
        }
        if (host) {
            host->topBarUpdate();
        }
        update();
        return;
    }

    clearReplyReturns();
    if (_history) {
        saveOpenChat();
    }
    if (!_replyToUid.isEmpty()) {
        _replyToUid.clear();
        _replyCancel.hide();
    }
    deleteList();
    if (_pinner) {
        _pinner->hide();
        _pinner->deleteLater();
        _pinner = nullptr;
    }
    hideAttention(false);
    QWidget *taken = _scroll.takeWidget();
    Q_UNUSED(taken);
    _scroll.move(0, 0);
    updateTopBarSelection();

    _peer = peerName.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerName);
    _selectedCount = 0;
    // The emoji panel of an open chat draws from the larger sheet.
    if (_peer) App::prepareEmojiLarge();
    if (host) {
        host->topBarShowSelected(0, false, true);
    }
    App::hoveredItem(QString());
    App::pressedItem(QString());
    App::hoveredLinkItem(QString());
    App::pressedLinkItem(QString());
    App::mousedItem(QString());
    App::setContextItem(QString());

    if (_peer) {
        _history = App::history(_peer->name());
    }
    if (_peer && !_history) {
        // No history layer: nothing can be shown.
        _peer = nullptr;
    }
    if (_peer) {
        if (atMsgUid == _peer->firstUnreadMessage()) {
            if (_history->getLastWidth()) {
                atMsgUid = _history->getLastShowAtMsgUid();
            }
        } else {
            _history->setLastWidth(0);
        }

        makeList(atMsgUid);

        if (!atMsgUid.isEmpty()) {
            startHighlight(atMsgUid);
        }
        if (host) {
            host->peerShown(_peer);
        }
        restoreDraft();
        if (!_replyToUid.isEmpty()) {
            updateReplyTo(false);
        }
        resizeEvent(nullptr);
        if (!_previewCancelled) {
            onPreviewParse();
        }
        updatePinner(false);
    }

    doneShow();
    if (host && host->hasWindow()) {
        QTimer::singleShot(0, this, [] {
            if (ChatScreenHost *now = Chat::chatScreenHost(); now && now->hasWindow()) {
                now->windowSetInnerFocus();
            }
        });
    }
    if (HistoryListContent *content = historyListContent()) {
        content->dlgUpdatedByUid(oldHistory, oldUid);
    }
    if (_list) {
        listSetMsgUid(atMsgUid);
    }
    if (host) {
        host->topBarUpdate();
    }
    update();
}

void HistoryWidget::saveOpenChat() {
    _history->setDraft(_field.getFieldLastText());
    fillCursor(_history->getDraftCursor());
    _history->setDraftToUid(_replyToUid);
    _history->setDraftPreviewCancelled(_previewCancelled);

    const QString draftText = _history->getDraft();
    const MessageCursor draftCursor = _history->getDraftCursor();
    bool draftPreviewCancelled = _history->getDraftPreviewCancelled();
    writeDraft(_history->getDraftToUid(), &draftText, &draftCursor, &draftPreviewCancelled);

    {
        const int top = _scroll.scrollTop();
        if (top + 1 > _scroll.scrollTopMax()) {
            _history->setLastWidth(0);
            _history->setLastShowAtMsgUid(QString());
        } else {
            _history->setLastWidth(listWidth());
            _history->setLastShowAtMsgUid(listMsgUid());
        }
        _history->setLastScrollTop(top);
    }
    if (HistoryUnreadBar *bar = _history->getUnreadBar()) {
        bar->destroy();
    }
    if (Xmpp::Peer *peer = _history->getPeer()) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            manager->cleanSessionUnread(peer->name());
        }
    }
    if (AudioPlayer *player = audioPlayer()) {
        AudioPlayerState state = AudioPlayerState::Stopped;
        player->currentState(static_cast<AudioMsgUid *>(nullptr), &state, nullptr, nullptr,
                             nullptr);
        if (state == AudioPlayerState::Starting || state == AudioPlayerState::Playing) {
            player->pauseresume(OverviewVoiceMessages, false);
        }
    }
    _history = nullptr;
}
