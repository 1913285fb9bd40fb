#pragma once

// The main content as the chat screen's painting, top-bar title, following of the history and
// keys see it (ChatScreenView): the content's background, height and top bar, the window's
// overlays, read state and modal layer, the chat list's neighbours and the content's
// navigation. The chat screen's holder makes one; it is the registered view while it lives.
//
// User-interface thread only.

#include "chat/ChatScreenView.h"

#include <QObject>

class MainWidget;

class MainChatScreenView : public QObject, private ChatScreenView {
public:
    MainChatScreenView(MainWidget *content, QObject *parent);
    ~MainChatScreenView() override;

private:
    bool windowContentOverlapped(const QRect &globalRect) const override;
    int contentHeight() const override;
    bool topBarShown() const override;
    QPixmap cachedBackground(const QRect &forRect, int &x, int &y) override;
    void backgroundParams(const QRect &forRect, QRect &to, QRect &from) const override;
    bool fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor,
                            ImagePtr &preview) override;
    void topBarStartAnim() override;
    QPixmap grabTopBar() override;
    bool focusLocked() const override;
    void msgUpdated(const QString &peer, const HistoryItem *item) override;
    void updateOnlineDisplay() override;
    bool historyIsActive() const override;
    void readServerHistory(History *history, bool force) override;
    void peerBefore(const Xmpp::Peer *peer, const QString &msgUid, Xmpp::Peer *&outPeer,
                    QString &outMsgUid) const override;
    void peerAfter(const Xmpp::Peer *peer, const QString &msgUid, Xmpp::Peer *&outPeer,
                   QString &outMsgUid) const override;
    void showPeerHistory(const QString &peerName, const QString &msgUid, bool back) override;
    void showDialogs() override;
    void searchInPeer(Xmpp::Peer *peer) override;

    MainWidget *_content;
    ChatScreenView *_before;
};
