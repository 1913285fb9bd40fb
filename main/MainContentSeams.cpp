#include "main/MainContentSeams.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "history/HistoryItem.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"

MainContentSeams::MainContentSeams(MainWidget *content)
    : _content(content),
      _previousListHost(setHistoryListHost(this)),
      _previousGifContent(setAnimatedGifContent(this)) {}

MainContentSeams::~MainContentSeams() {
    // A content made after this one keeps its own registrations.
    if (historyListHost() == this) setHistoryListHost(_previousListHost);
    if (animatedGifContent() == this) setAnimatedGifContent(_previousGifContent);
}

bool MainContentSeams::takeInactivePress() {
    TWindow *window = App::wnd();
    if (!window || !window->inactivePress()) return false;
    window->inactivePress(false);
    return true;
}

void MainContentSeams::setInnerFocus() {
    if (TWindow *window = App::wnd()) window->setInnerFocus();
}

void MainContentSeams::showSelfCardHintLayer() { _content->showSelfCardHintLayer(); }

void MainContentSeams::searchCardPeer(CardPeer kind, const QString &name) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    switch (kind) {
    case CardPeer::User: manager->searchUsers(name); break;
    case CardPeer::Group: manager->searchGroupsForCardMsg(name); break;
    case CardPeer::Bot: manager->searchBotFromCard(name); break;
    case CardPeer::Channel: manager->searchChannelFromCard(name); break;
    }
}

void MainContentSeams::showGroupNotFound() { _content->showGroupNotFoundLayer(); }

void MainContentSeams::showPeerProfile(Xmpp::Peer *peer) {
    if (peer) _content->showPeerProfile(peer);
}

void MainContentSeams::itemResized(AnimatedGifItem *item, bool scrollTo) {
    // Every item that plays a picture is a message item; anything else has no view here.
    if (auto *historyItem = dynamic_cast<HistoryItem *>(item)) {
        _content->itemResized(historyItem, scrollTo);
    }
}

void MainContentSeams::msgUpdated(const QString &peer, const AnimatedGifItem *item) {
    if (auto *historyItem = dynamic_cast<const HistoryItem *>(item)) {
        _content->msgUpdated(peer, historyItem);
    }
}
