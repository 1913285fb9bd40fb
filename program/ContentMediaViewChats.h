#pragma once

// What the photo viewer asks of the chats and the main content, answered by the histories and
// the signed-in content. A forward from the viewer opens the content's target chooser for the
// message under the context menu, a delete the content's question for that message, whose
// answer the chat screen carries out; without the signed-in content neither is offered.
//
// User-interface thread only.

#include "media/viewer/MediaViewChats.h"

class ContentMediaViewChats : public MediaViewer::MediaViewChats {
public:
    Xmpp::Peer *historyPeer(History *history) const override;
    int overviewSize(History *history, int kind) const override;
    int overviewCount(History *history, int kind) const override;
    QString overviewMsgId(History *history, int kind, int index) const override;

    Xmpp::Peer *itemFrom(const HistoryItem *item) const override;
    bool itemCanDelete(const HistoryItem *item) const override;
    PhotoData *itemPhoto(const HistoryItem *item) const override;
    DocumentData *itemDocument(const HistoryItem *item) const override;

    void showPeerHistory(const QString &peer, const QString &messageId) override;
    void showPeerProfile(Xmpp::Peer *peer) override;
    void forwardContextItem() override;
    void deleteContextItem() override;
};
