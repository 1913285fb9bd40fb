// The session's message events on their way to the views: a new message shown, notified and
// rung under the security-mode rules; remote destroys, conversations deleted elsewhere,
// unread counts, attention, replies and mentions; the group read-status box with its pending
// query; and the message items' requests to resend or to open a profile.
//
// Outside security mode the messages of known chats stay stored and silent: only the
// customer-service account is shown, and a chat the registry does not know only notifies.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/structs.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "main/mainshell.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/login/sessionstate.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QDateTime>

namespace {

// The ring's track: the built-in ring record, never a message's voice clip.
const QString kRingTrack = QStringLiteral("ring");

bool sameName(const Xmpp::Peer *peer, const QString &name) { return peer && peer->name() == name; }

// The shared-files screen lists items of the chat: its own files, or, for the single-chat
// files, those of every chat.
bool overviewShows(const MainWidget *main, const QString &chat) {
    const Xmpp::Peer *shown = main->overviewPeer();
    return shown && (shown->name() == chat || main->overviewCategory() == -3);
}

// The voice track lets the ring play: it stands stopped, or it is fading out.
bool voiceTrackFree(AudioPlayer *player) {
    AudioPlayerState state = AudioPlayerState::Stopped;
    player->currentState(static_cast<AudioMsgUid *>(nullptr), &state, nullptr, nullptr, nullptr);
    return isStoppedState(state) || state == AudioPlayerState::Finishing;
}

} // namespace

void MainWidget::newMessageReceived(Xmpp::Message *message) {
    if (!message) return;
    const bool tips = message->type() == Xmpp::Message::Tips;
    Xmpp::Peers *peers = Xmpp::peerData();
    if (!tips && !peers->hasValidPeer(message)) {
        LOG_W(QStringLiteral("message: %1  has no valied peer").arg(message->uniqueId()));
        return;
    }
    const QString with = message->with();
    bool show = false, notify = false, ring = false;
    if (cSecurityMode()) {
        show = true;
    } else {
        Xmpp::Peer *chat = peers->peer(with);
        if (chat && !chat->isCustomerServer()) return;
        if (with == Xmpp::customerServer()) {
            show = true;
        } else {
            // A chat the registry does not know yet: its message is not shown, only announced.
            notify = true;
            ring = cNewMsgRing();
        }
    }

    MainShell *shell = mainShell();
    if (show) {
        // A chat not on screen gets only what its row shows (the last message, the unread
        // count): a first sign-in pulls every chat's recent messages, which it would otherwise
        // all lay out to free again. The shared-files screen shows the chat's items as well
        // (the single-chat files those of every chat).
        Histories *histories = App::histories();
        const bool onScreen = sameName(_history->peer(), with) || overviewShows(this, with);
        History *history = nullptr;
        if (histories && onScreen) {
            HistoryItem *item = histories->addNewMessage(message, NewMessageUnread);
            history = item ? item->history() : nullptr;
        } else if (histories) {
            history = histories->addUnseenMessage(message);
        }
        Xmpp::Peer *chat = history ? history->getPeer() : nullptr;
        if (chat) {
            if (sameName(_history->peer(), chat->name())) _history->peerMessagesUpdated();
            if (message->dir() == Xmpp::Message::Recv && chat->pushState() && !tips &&
                message->readState() != Xmpp::Message::Read) {
                const bool active = shell->windowActive();
                if (!active) notify = true;
                const bool elsewhere = !sameName(_history->peer(), chat->name()) || !active;
                if (elsewhere && cNewMsgRing()) {
                    if (AudioPlayer *player = audioPlayer()) ring = voiceTrackFree(player);
                }
            }
        }
    }

    if (notify) {
        const Xmpp::User *sender = peers->user(message->src());
        const QString line =
            sender ? newMessageNotifyLine(with, sender->dispalyNameOnly()) : QString();
        if (!line.isEmpty()) shell->notifyMsg(line, message->uniqueId());
    }
    if (ring) {
        if (AudioPlayer *player = audioPlayer())
            player->play(AudioMsgUid(RingAudioData(), kRingTrack), 0);
    }
}

void MainWidget::msgRemoteDestroyReceived(QString peer, QStringList uids) {
    _history->msgRemoteDestroyReceived(peer, uids);
}

void MainWidget::peerRemoteDestroyReceived(QString peer, QString who, quint64 time) {
    _history->peerRemoteDestroyReceived(peer, who, time);
}

void MainWidget::onDeleteSessionReceived(QString peer) {
    if (Xmpp::Peer *known = Xmpp::peerData()->peer(peer)) deleteConversation(known, true, false);
}

void MainWidget::onDeleteAllSessions() {
    Xmpp::Peers *peers = Xmpp::peerData();
    QStringList names{Xmpp::selfName()};
    names << peers->contacts() << peers->joinedGroups() << peers->subsribedChannels()
          << peers->subsribedBots();
    for (const QString &name : names) {
        Xmpp::Peer *peer = peers->peer(name);
        if (!peer) continue;
        peer->setUnreadNumber(0);
        peer->setFirstSeqNo(0);
        deleteConversation(peer, true, false);
    }
}

void MainWidget::onCleanSessionUnreadReceived(QString peer) {
    History *history = App::history(peer);
    if (!history) return;
    history->setUnreadCount(0, true);
    dlgUpdatedByUid(history, history->maxMsgUid());
}

void MainWidget::onChatHeldEmpty(QString peer, qulonglong time) {
    Xmpp::Peer *known = Xmpp::peerData()->peer(peer);
    if (!known) return;
    // A chat the service holds history of stays in the list, also when what the sign-in
    // pulled of it was refused or told nothing: opened, it asks for what lies below.
    History *history = App::historyFromDialog(peer, int(known->unreadNumber()));
    if (!history || history->getLastMsg() || !history->getDialogs().isEmpty()) return;
    const QDateTime date =
        time > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(time)) : QDateTime::currentDateTime();
    history->setPosInDialogsDate(date, false);
}

void MainWidget::onPeerUnreadUpdate(QString peer) {
    Xmpp::Peer *known = Xmpp::peerData()->peer(peer);
    if (!known) return;
    if (History *history = App::history(peer)) {
        history->setUnreadCount(int(known->unreadNumber()), true);
    }
}

void MainWidget::onTranslateAttention(QString group, QString uid) {
    if (!Xmpp::messageData()->message(uid)) return;
    HistoryItem *item = App::histItemById(group, uid);
    if (!item) return;
    item->initDimensions();
    msgUpdated(group, item);
    if (sameName(_history->peer(), group)) _history->updatePinner(true);
    if (Xmpp::Group *known = Xmpp::peerData()->group(group)) _dialogs->onPeerUpdated(known);
}

void MainWidget::onReceiveAttention(QString peer) {
    if (sameName(_history->peer(), peer)) _history->updatePinner(true);
}

void MainWidget::onReceiveReply(QString peer) { onReceiveAttention(peer); }

void MainWidget::onReceiveAt(QString peer) { onReceiveAttention(peer); }

void MainWidget::onFetchGroupMsgStatus(QString group, QString msgUid) {
    if (group.isEmpty() || msgUid.isEmpty()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    _groupStatusRequestId = manager ? manager->fetchGroupMessageStatus(group, msgUid) : QString();
    _groupStatusRequestMs = _groupStatusRequestId.isEmpty() ? 0 : getms(true);
}

void MainWidget::onGroupMessageReadStatusFetched(QString id, QString group, int burnType,
                                                 QStringList unread, QStringList read) {
    if (id.isEmpty() || id != _groupStatusRequestId) return;
    // Unsigned: a clock that went backwards makes the answer late.
    const uint64 elapsed = getms(true) - _groupStatusRequestMs;
    _groupStatusRequestId.clear();
    _groupStatusRequestMs = 0;
    if (elapsed > kGroupStatusAnswerMs) return;
    MainEventBoxes *boxes = mainEventBoxes();
    LayeredWidget *box =
        boxes ? boxes->createMembersReadBox(group, burnType, unread, read) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("The read status box is not available in this version."));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

void MainWidget::onResendMsg(QString peer, QString msgUid) {
    if (peer.isEmpty() || msgUid.isEmpty()) return;
    resendFailedMsgWithBox(peer, msgUid);
}

void MainWidget::onShowPeerProfile(QString peerName) {
    if (peerName.isEmpty()) return;
    if (Xmpp::Peer *peer = Xmpp::peerData()->peer(peerName))
        showPeerProfile(peer, false, -1, false);
}
