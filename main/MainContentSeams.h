#pragma once

// What the signed-in content provides to the layers below it besides its own interfaces: the
// message list's host (the window's mark of an activating press, the inner focus, what a
// contact card leads to) and the relayouts and repaints of an animated picture's item. The
// content makes one with itself; it registers for its life and puts back what was there
// before.
//
// User-interface thread only.

#include "history/HistoryListHost.h"
#include "ui/images/animatedgif.h"

class MainWidget;

class MainContentSeams : public HistoryListHost, public AnimatedGifContent {
public:
    explicit MainContentSeams(MainWidget *content);
    ~MainContentSeams() override;
    MainContentSeams(const MainContentSeams &) = delete;
    MainContentSeams &operator=(const MainContentSeams &) = delete;

    bool takeInactivePress() override;
    void setInnerFocus() override;
    void showSelfCardHintLayer() override;
    void searchCardPeer(CardPeer kind, const QString &name) override;
    void showGroupNotFound() override;
    void showPeerProfile(Xmpp::Peer *peer) override;

    void itemResized(AnimatedGifItem *item, bool scrollTo) override;
    void msgUpdated(const QString &peer, const AnimatedGifItem *item) override;

private:
    MainWidget *_content;
    HistoryListHost *_previousListHost = nullptr;
    AnimatedGifContent *_previousGifContent = nullptr;
};
