// The session's peer, account and call events on their way to the views: chats asked for
// from outside (the command line, a second instance), peers that arrive, change or go,
// channel and bot subscriptions, the reload after a security-mode switch, the unbound
// security key, the login conflict, the insecure connection, the cloud capacity, the request
// reminder, incoming calls and the server's log collection.
//
// A chat asked for from outside never adds a friend or applies to a group by itself: the
// user is asked first.

#include "main/mainwidget.h"

#include "app/AppBackground.h"
#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/DataTasks.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/Tips.h"
#include "ui/boxes/ConfirmBox.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

constexpr int kXmppConflict = 409;

bool given(const QString &value) { return !value.isEmpty(); }

bool digitsOnly(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

} // namespace

void MainWidget::openRequestedChat(const QString &name) {
    if (Histories *histories = App::histories()) {
        if (History *history = histories->findOrInsert(name, 0)) {
            history->setPosInDialogsDate(QDateTime::fromSecsSinceEpoch(unixtime()), false);
        }
    }
    showPeerHistory(name, QString(), false);
}

void MainWidget::askChatFromOutside(const QString &userName, const QString &group) {
    // Each question waits for the boxes before it; an answer given after the content went
    // does nothing.
    MainShell *shell = mainShell();
    if (given(userName)) {
        // The phone number as it was asked for.
        const QString text = lng_box_new_user_subscription_without_reason(lt_user, userName.mid(1));
        shell->showLayerLast(new ConfirmBox(
            text,
            [content = QPointer<MainWidget>(this), userName](const QMap<QString, QString> &) {
                if (content) content->onAddRequestedUserSure(userName);
            },
            ConfirmBox::Action()));
    }
    if (given(group)) {
        shell->showLayerLast(new ConfirmBox(
            lng_group_invite_want_join(lt_title, group),
            [content = QPointer<MainWidget>(this), group](const QMap<QString, QString> &) {
                if (content) content->onJoinRequestedGroupSure(group);
            },
            ConfirmBox::Action()));
    }
}

void MainWidget::onAddRequestedUserSure(QString name) {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->autoSubscribeUser(name);
}

void MainWidget::onJoinRequestedGroupSure(QString group) {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        (void)manager->joinGroupApplication(group, QString(), Xmpp::XmppCallBack::noCallback());
    }
}

void MainWidget::onXmppOnline() {
    Xmpp::Peers *peers = Xmpp::peerData();
    QString askUser;
    const QString phone = cToPhoneNumber();
    if (given(phone)) {
        if (!digitsOnly(phone)) {
            LOG_W(
                QStringLiteral("the phone number asked for from outside is not a number, dropped"));
            cSetToPhoneNumber(QString());
        } else {
            const QString name = Xmpp::Utils::phoneToName(phone);
            if (peers->isContact(name)) {
                openRequestedChat(name);
                cSetToPhoneNumber(QString());
            } else {
                askUser = name;
            }
        }
    }
    QString askGroup;
    const QString group = cToGroupName();
    if (given(group)) {
        if (peers->joinedGroups().contains(group)) {
            openRequestedChat(group);
        } else {
            askGroup = group;
        }
    }
    askChatFromOutside(askUser, askGroup);
}

void MainWidget::onNewPeerAdded(QString name) {
    const QString phone = cToPhoneNumber();
    if (!given(name) || !given(phone) || Xmpp::Utils::phoneToName(phone) != name) return;
    cSetToPhoneNumber(QString());
    showPeerHistory(name, QString(), false);
}

void MainWidget::peerShownUpdated(Xmpp::Peer *peer) {
    _topBar->update();
    _history->peerUpdated(peer);
    if (History *history = App::history(peer->name())) {
        // Laid out again when shown, or at once when it is.
        if (history->namesChanged()) {
            history->setWidth(0);
            itemResized(nullptr, false);
        }
    }
    _dialogs->onPeerUpdated(peer);
}

void MainWidget::onGroupUpdated(Xmpp::Group *group) {
    if (!group) return;
    peerShownUpdated(group);
    // The names its members show in it may have changed.
    const Xmpp::Peer *open = _history->peer();
    if (open && open->name() == group->name()) sendersShownUpdated(nullptr, false);
    const QString name = group->name();
    const QString requested = cToGroupName();
    if (given(requested)) {
        if (requested == name) {
            cSetToGroupName(QString());
            openRequestedChat(name);
        }
    } else if (Xmpp::peerData()->groupIsToCreate(name)) {
        showPeerHistory(name, QString(), false);
    }
}

void MainWidget::onUserUpdated(Xmpp::User *user) {
    if (user) peerShownUpdated(user);
}

void MainWidget::onPeerRemoved(Xmpp::Peer *peer) {
    if (!peer) return;
    const QString name = peer->name();
    deleteConversation(peer, true, !peer->isCustomerServer());
    _dialogs->removePeer(peer);
    if (Histories *histories = App::histories()) histories->remove(name);
}

void MainWidget::onGroupMembersRemoved(Xmpp::Peer *group, QStringList members) {
    if (group) _history->onDeleteHistoryByGroupMembers(group->name(), members);
}

void MainWidget::announceSubscribedTip(const QString &name, Xmpp::Peer *peer, int tipType) {
    Xmpp::Message *tip = Xmpp::messageData()->createTipsMessage(
        QString(), name, Xmpp::Tips::Type(tipType), name, peer->displayName(), QString(), QString(),
        false, QString(), QString(), QString());
    if (Xmpp::XmppManager *manager = Xmpp::manager()) emit manager->newMessageReceived(tip);
}

void MainWidget::onPeersSubscribedChannelsAdded(QString channel) {
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Channel *known = peers->channel(channel);
    if (!known || !peers->isChannleToSubscribe(channel)) return;
    peers->removeChannleToSubscribe(channel);
    announceSubscribedTip(channel, known, Xmpp::Tips::ChannelSubscribed);
}

void MainWidget::onPeersSubscribedBotsAdded(QString bot) {
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Bot *known = peers->bot(bot);
    if (!known || !peers->isBotToSubscribe(bot)) return;
    peers->removeBotToSubscribe(bot);
    announceSubscribedTip(bot, known, Xmpp::Tips::BotSubscribed);
}

void MainWidget::onPeersSubscribedChannelsRemoved(QString channel) {
    if (Xmpp::Channel *known = Xmpp::peerData()->channel(channel)) {
        deleteConversation(known, true, false);
    }
}

void MainWidget::onPeersSubscribedBotsRemoved(QString bot) {
    if (Xmpp::Bot *known = Xmpp::peerData()->bot(bot)) deleteConversation(known, true, false);
}

void MainWidget::onSubscribeChannelResult(QString, int, QString) {}

void MainWidget::onUnsubscribeChannelResult(QString, int, QString) {}

void MainWidget::reloadData() {
    if (_dialogs->dialogsLoading()) {
        LOG_I(QStringLiteral("now in dialogs loading, delay to reload"));
        QTimer::singleShot(kReloadRetryMs, this, &MainWidget::reloadData);
        return;
    }
    if (AudioPlayer *player = audioPlayer()) {
        player->stop(OverviewVoiceMessages, false);
        player->stop(OverviewFiles, false);
    }
    if (_overview) showBackFromStack();
    if (_profile) showBackFromStack();
    App::destroyData();
    if (cChatBackgroundId() == App::kDefaultBackground) {
        App::initBackground(App::kDefaultBackground, QImage(), false);
    }
    _dialogs->reloadLists();
    if (_window && _window->getTitle()) _window->getTitle()->update();
    _history->update();
    _dialogs->update();
    _dialogs->activate();
}

void MainWidget::onSelfOrvoChanged() {
    if (!Xmpp::server().dynamicFunctionInfo.supportPlainMode) return;
    const Xmpp::User *self = Xmpp::peerData()->user(Xmpp::selfName());
    if (!self || !cSecurityMode() || self->orvo() != Xmpp::User::None) return;
    auto *box = new InformBox(lang(lng_orvo_unbinded_restart));
    connect(box, &LayeredWidget::closed, this, &MainWidget::onResetOrvoConfirmed);
    mainShell()->showLayer(box, true, false);
}

void MainWidget::onLoginConflict(XmppAuthFailCode code) {
    if (int(code) == kXmppConflict) mainShell()->logOut();
}

void MainWidget::updateInforms() {
    updateBackButton();
    mainShell()->updateCounter();
}

void MainWidget::onSslFatalError() {
    LOG_E(QStringLiteral("ssl shakehand error, shutdown."));
    auto *box = new InformBox(lang(lng_security_ssl_fatal_error));
    connect(box, &LayeredWidget::closed, this, &MainWidget::onExit);
    mainShell()->showLayer(box, true, false);
}

void MainWidget::onSessionOrvoCloudCapacityUpdate(bool ok, QString, QString) {
    if (ok) updateOnlineDisplay();
}

void MainWidget::remindRequest(const QString &text) {
    MainShell *shell = mainShell();
    shell->showTrayTips(text);
    // The reminder shows the text again on each timeout until the requests are seen.
    _requestReminderTimer.setProperty("messagge", text);
    if (!_requestReminderTimer.isActive()) _requestReminderTimer.start();
    shell->updateCounter();
}

void MainWidget::onUserSubscribedReqeust() { remindRequest(lang(lng_tray_new_frined_request)); }

void MainWidget::onGroupsJoinRequest() { remindRequest(lang(lng_tray_new_group_request)); }

QString MainWidget::callerNameFromJid(const QString &jid) {
    const QString name = Xmpp::Utils::jidToName(jid).section(QLatin1Char(':'), -1);
    return name.startsWith(QLatin1Char('u')) ? name : Xmpp::Utils::phoneToName(name);
}

void MainWidget::onIncomingVoipCall(QString peer, QString callId, QString subject, QString caller,
                                    QList<QVariant> callees, bool video, bool conference) {
    if (video) {
        LOG_W(QStringLiteral("recv incoming audio call but not support yet"));
        return;
    }
    if (!cSecurityMode()) {
        LOG_W(QStringLiteral("recv incoming audio call but not in security mode"));
        return;
    }
    if (!Xmpp::server().functionInfo.openMcu) {
        LOG_W(QStringLiteral("recv incoming voip call, but I'm not support this video"));
        return;
    }
    const QString name = callerNameFromJid(caller);
    const Xmpp::User *user = Xmpp::peerData()->user(name);
    if (!user) {
        LOG_W(QStringLiteral("recv incoming video call from unknown user %1").arg(name));
        return;
    }
    if (name == Xmpp::selfName()) {
        LOG_W(QStringLiteral("recv incoming video call from self"));
        return;
    }
    // The session checked the stanza's sender; a caller named apart from it is forged.
    if (name != peer) {
        LOG_W(QStringLiteral("recv incoming voip call whose caller is not its sender"));
        return;
    }
    MainEventBoxes *boxes = mainEventBoxes();
    LayeredWidget *box =
        boxes ? boxes->createIncomingCallBox(callId, subject, caller, callees, video, conference)
              : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("The call box is not available in this version."));
        return;
    }
    MainShell *shell = mainShell();
    shell->showLayer(box, true, true);
    const QString who = user->dispalyNameOnly();
    shell->showTrayTips(conference ? lng_voip_video_conf_in_call_pop(lt_who, who)
                                   : lng_voip_voice_conf_in_call_pop(lt_who, who));
    if (Histories *histories = App::histories()) histories->incomingCall = true;
    shell->updateCounter();
}

bool MainWidget::validLogsCollection(const QString &collectId, const QString &startTime,
                                     const QString &endTime) {
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss:00");
    const QDateTime from = QDateTime::fromString(startTime, format);
    const QDateTime to = QDateTime::fromString(endTime, format);
    return plainId.match(collectId).hasMatch() && from.isValid() && to.isValid() && from <= to;
}

void MainWidget::onLogsCollection(QString collectId, QString startTime, QString endTime) {
    if (!validLogsCollection(collectId, startTime, endTime)) {
        LOG_W(QStringLiteral("log collection command refused: bad id or time range"));
        return;
    }
    _logsQueue.addTask(new LogsCollectionTask(collectId, startTime, endTime));
}
