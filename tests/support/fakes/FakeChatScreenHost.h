#pragma once

// Records what the chat screen asks of the main content and the window: "cancelForwarding",
// "peerShown <peer>", "topBarUpdate", "topBarShowSelected <n> <canDelete> <canForward>",
// "topBarStopAnim", "windowSetInnerFocus", "windowCheckHistoryActivation", "groupUpdated <group>",
// "topBarUpdateAttentionBtn", "newMessageReceived <uid>", "startVideoCall <peer>". There is a
// window while `window` is set; the background gives scroll-bar colours while `barColor` is valid.
// Install with ScopedChatScreenHost.

#include "chat/ChatScreenHost.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <functional>

namespace TestSupport {

class FakeChatScreenHost : public ChatScreenHost {
public:
    explicit FakeChatScreenHost(CallLog *log) : _log(log) {}

    void cancelForwarding() override { _log->add(QStringLiteral("cancelForwarding")); }
    void peerShown(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("peerShown ") + (peer ? peer->name() : QString()));
    }
    void topBarUpdate() override { _log->add(QStringLiteral("topBarUpdate")); }
    void topBarShowSelected(int count, bool canDelete, bool canForward) override {
        _log->add(QStringLiteral("topBarShowSelected %1 %2 %3")
                      .arg(count)
                      .arg(int(canDelete))
                      .arg(int(canForward)));
    }
    void topBarStopAnim() override { _log->add(QStringLiteral("topBarStopAnim")); }
    bool hasWindow() const override { return window; }
    void windowSetInnerFocus() override { _log->add(QStringLiteral("windowSetInnerFocus")); }
    void windowCheckHistoryActivation() override {
        _log->add(QStringLiteral("windowCheckHistoryActivation"));
    }
    bool scrollBarColors(QColor &bar, QColor &bg, QColor &barOver, QColor &bgOver) const override {
        if (!barColor.isValid()) return false;
        bar = barOver = barColor;
        bg = bgOver = QColor(0, 0, 0, 0);
        return true;
    }

    void newMessageReceived(Xmpp::Message *message) override {
        _log->add(QStringLiteral("newMessageReceived ") + message->uniqueId());
        if (onNewMessage) onNewMessage(message);
    }
    void startVideoCall(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("startVideoCall ") + (peer ? peer->name() : QString()));
    }
    void groupUpdated(Xmpp::Peer *group) override {
        _log->add(QStringLiteral("groupUpdated ") + (group ? group->name() : QString()));
    }
    void topBarUpdateAttentionBtn() override {
        _log->add(QStringLiteral("topBarUpdateAttentionBtn"));
    }

    bool window = false;
    // What else a shown message does (a test puts it into its history).
    std::function<void(Xmpp::Message *)> onNewMessage;
    QColor barColor;

private:
    CallLog *_log;
};

using ScopedChatScreenHost = ScopedInstall<ChatScreenHost, &Chat::setChatScreenHost>;

} // namespace TestSupport
