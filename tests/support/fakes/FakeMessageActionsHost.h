#pragma once

// Records what the chat screen's message actions ask of the content and the window:
// "deleteLayer <n>", "remoteDestroyLayer <n>", "forwardLayer <n>", "itemResized",
// "checkPeerHistory <peer>", "deleteMessages <peer> <uid,uid>", "deleteMembers <group>
// <member,member>", "remoteDestroy <peer> <id,id>", "hideLayer", "replaceLayer <text>",
// "showFromTray", "openPeerHistory <peer>", "sendCard <peer> <contact> <attention>",
// "attentionPanel <group>", "updateAttentionButton", "fetchGroupMsgStatus <group> <id>".
// The content shows `shown`; the remote destroy is queued while `destroyQueued`; an attention
// panel is made while `makesPanels`. Install with ScopedMessageActionsHost.

#include "chat/MessageActionsHost.h"
#include "history/AttentionPanel.h"
#include "history/History.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/widgets/twidget.h"

#include <QPointer>

namespace TestSupport {

class FakeMessageActionsHost : public MessageActionsHost {
public:
    // A panel that closes at once.
    class Panel : public AttentionPanel {
    public:
        using AttentionPanel::AttentionPanel;
        void animationClose() override { deleteLater(); }
    };

    explicit FakeMessageActionsHost(CallLog *log) : _log(log) {}
    ~FakeMessageActionsHost() { delete lastBox; }

    void deleteLayer(int n) override { _log->add(QStringLiteral("deleteLayer %1").arg(n)); }
    void remoteDestroyLayer(int n) override {
        _log->add(QStringLiteral("remoteDestroyLayer %1").arg(n));
    }
    void forwardLayer(int n) override { _log->add(QStringLiteral("forwardLayer %1").arg(n)); }
    Xmpp::Peer *contentPeer() const override { return shown; }
    void contentItemResized(HistoryItem *item, bool) override {
        _log->add(item ? QStringLiteral("itemResized item") : QStringLiteral("itemResized"));
    }
    void checkPeerHistory(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("checkPeerHistory ") + (peer ? peer->name() : QString()));
    }
    void contentDeleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) override {
        _log->add(QStringLiteral("deleteMessages %1 %2")
                      .arg(peer ? peer->name() : QString(), QStringList(uids.toList()).join(',')));
    }
    void deleteGroupMembersMessages(const QString &group, const QStringList &members) override {
        _log->add(QStringLiteral("deleteMembers %1 %2").arg(group, members.join(',')));
    }
    bool contentRemoteDestroy(const QString &peerName, const QStringList &uniqueIds) override {
        _log->add(QStringLiteral("remoteDestroy %1 %2").arg(peerName, uniqueIds.join(',')));
        return destroyQueued;
    }
    void hideLayer() override { _log->add(QStringLiteral("hideLayer")); }
    void replaceLayer(LayeredWidget *box) override {
        auto *confirm = qobject_cast<ConfirmBox *>(box);
        _log->add(QStringLiteral("replaceLayer ") +
                  (confirm ? confirm->message().text().original() : QStringLiteral("?")));
        delete lastBox;
        lastBox = box;
    }
    void showWindowFromTray() override { _log->add(QStringLiteral("showFromTray")); }
    void openPeerHistory(const QString &peerName) override {
        _log->add(QStringLiteral("openPeerHistory ") + peerName);
        if (open) open(peerName);
    }
    void sendCardMessage(History *history, Xmpp::Peer *contact, bool attention) override {
        _log->add(QStringLiteral("sendCard %1 %2 %3")
                      .arg(history ? history->peerName() : QString(),
                           contact ? contact->name() : QString())
                      .arg(attention));
    }
    AttentionPanel *createAttentionPanel(QWidget *parent) override {
        return makesPanels ? new Panel(parent) : nullptr;
    }
    void showAttentionPanel(AttentionPanel *panel, const QString &groupName) override {
        _log->add(QStringLiteral("attentionPanel ") + groupName);
        panel->show();
    }
    void updateAttentionButton() override { _log->add(QStringLiteral("updateAttentionButton")); }
    void fetchGroupMsgStatus(const QString &group, const QString &uniqueId) override {
        _log->add(QStringLiteral("fetchGroupMsgStatus %1 %2").arg(group, uniqueId));
    }

    Xmpp::Peer *shown = nullptr;
    bool destroyQueued = true;
    bool makesPanels = true;
    // What opening a chat does (the chat screen's own opening, in the tests).
    std::function<void(const QString &)> open;
    LayeredWidget *lastBox = nullptr;

private:
    CallLog *_log;
};

using ScopedMessageActionsHost = ScopedInstall<MessageActionsHost, &Chat::setMessageActionsHost>;

} // namespace TestSupport
