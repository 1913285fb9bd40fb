#pragma once

// Records what the chat screen hands the main content to send: "sendMessage <peer> <uid>
// attention=<0|1>", "chatMessageSent <result> <uid>", "sendTextMessage <peer> <text> reply=<uid>
// at=<names,> attention=<0|1>", "showDialogs", "searchShareParth [<app id>] <uid>",
// "showPeerProfile <peer>" and "offerContactRequest <peer>". sendTextMessage answers
// `textSent`, takeCompletedShare hands out `completed`. Install with ScopedChatSendHost.

#include "chat/ChatSendHost.h"
#include "history/History.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QMap>

namespace TestSupport {

class FakeChatSendHost : public ChatSendHost {
public:
    explicit FakeChatSendHost(CallLog *log) : _log(log) {}

    void sendMessage(History *history, Xmpp::Message *message, bool attention) override {
        _log->add(QStringLiteral("sendMessage %1 %2 attention=%3")
                      .arg(history ? history->peerName() : QString(), message->uniqueId())
                      .arg(int(attention)));
    }
    void chatMessageSent(int result, const QString &uid) override {
        _log->add(QStringLiteral("chatMessageSent %1 %2").arg(result).arg(uid));
    }
    bool sendTextMessage(History *history, const QString &text, const QString &replyTo,
                         const QStringList &atNames, bool attention) override {
        _log->add(QStringLiteral("sendTextMessage %1 %2 reply=%3 at=%4 attention=%5")
                      .arg(history ? history->peerName() : QString(), text, replyTo,
                           atNames.join(QLatin1Char(',')))
                      .arg(int(attention)));
        return textSent;
    }
    void showDialogs() override { _log->add(QStringLiteral("showDialogs")); }
    void searchShareParth(const QString &appId, const QString &uid) override {
        _log->add(QStringLiteral("searchShareParth [%1] %2").arg(appId, uid));
    }
    QString takeCompletedShare(const QString &uid) override { return completed.take(uid); }
    void showPeerProfile(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("showPeerProfile ") + (peer ? peer->name() : QString()));
    }
    void offerContactRequest(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("offerContactRequest ") + (peer ? peer->name() : QString()));
    }

    bool textSent = true;
    // The cards the lookup completed, by message uid.
    QMap<QString, QString> completed;

private:
    CallLog *_log;
};

using ScopedChatSendHost = ScopedInstall<ChatSendHost, &Chat::setChatSendHost>;

} // namespace TestSupport
