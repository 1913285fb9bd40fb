#pragma once

// Records what the chat screen hands the main content to send: "sendMessage <peer> <uid>
// attention=<0|1>", "chatMessageSent <result> <uid>", "sendTextMessage <peer> <text> reply=<uid>
// at=<names,> attention=<0|1>" and "showDialogs". sendTextMessage answers `textSent`. Install
// with ScopedChatSendHost.

#include "chat/ChatSendHost.h"
#include "history/History.h"
#include "session/message/Message.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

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

    bool textSent = true;

private:
    CallLog *_log;
};

using ScopedChatSendHost = ScopedInstall<ChatSendHost, &Chat::setChatSendHost>;

} // namespace TestSupport
