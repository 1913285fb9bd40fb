/*
 * Lets the chat screen reach the main content and the window without knowing either: most calls go
 * to _content, while the overlap, focus and activity questions go to the window found through
 * App::wnd(). The constructor registers the object as the current view and keeps the one before
 * it, which the destructor puts back. The top bar and the window are looked up at each use and may
 * be null, in which case the answer is false, a null pixmap or no action.
 */
#include "main/mainchatscreenview.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"

MainChatScreenView::MainChatScreenView(MainWidget *content, QObject *parent)
    : QObject(parent), _content(content), _before(Chat::setChatScreenView(this)) {}

MainChatScreenView::~MainChatScreenView() {
    // A view registered after this one stays in place; only an object that is still the current
    // one may hand the registration back.
    if (Chat::chatScreenView() == this) Chat::setChatScreenView(_before);
}

bool MainChatScreenView::windowContentOverlapped(const QRect &globalRect) const {
    TWindow *window = App::wnd();
    return window && window->contentOverlapped(globalRect);
}

int MainChatScreenView::contentHeight() const { return _content->height(); }

bool MainChatScreenView::topBarShown() const {
    MainTopBar *bar = _content->topBar();
    // isHidden() looks at the bar's own state, so a bar that is merely inside an invisible parent
    // can still count as shown.
    return bar && !bar->isHidden();
}

QPixmap MainChatScreenView::cachedBackground(const QRect &forRect, int &x, int &y) {
    return _content->cachedBackground(forRect, x, y);
}

void MainChatScreenView::backgroundParams(const QRect &forRect, QRect &to, QRect &from) const {
    _content->backgroundParams(forRect, to, from);
}

// The four reference arguments are left as the caller passed them, so the caller has to test the
// result before reading them.
bool MainChatScreenView::fillForwardingInfo(Text *&, Text *&, bool &, ImagePtr &) {
    // The content keeps no forwarding texts yet: the bar above the composer stays empty while
    // messages wait to be forwarded.
    return false;
}

void MainChatScreenView::topBarStartAnim() {
    if (MainTopBar *bar = _content->topBar()) bar->startAnim();
}

QPixmap MainChatScreenView::grabTopBar() {
    MainTopBar *bar = _content->topBar();
    return bar ? myGrab(bar) : QPixmap();
}

bool MainChatScreenView::focusLocked() const {
    TWindow *window = App::wnd();
    // Either condition is enough. With no window but the passcode screen on, the first half is
    // false and the answer is still true.
    return (window && window->layerShown()) || App::passcoded();
}

void MainChatScreenView::msgUpdated(const QString &peer, const HistoryItem *item) {
    _content->msgUpdated(peer, item);
}

void MainChatScreenView::updateOnlineDisplay() { _content->updateOnlineDisplay(); }

bool MainChatScreenView::historyIsActive() const {
    TWindow *window = App::wnd();
    return window && window->historyIsActive();
}

void MainChatScreenView::readServerHistory(History *, bool) {
    // The content's read marking on the server comes with its forwarding operations; until
    // then the message list's own read report (five seconds after it showed the messages)
    // tells the server.
}

// The neighbour has two parts, a peer and a message, so it comes back through the two reference
// parameters.
void MainChatScreenView::peerBefore(const Xmpp::Peer *peer, const QString &msgUid,
                                    Xmpp::Peer *&outPeer, QString &outMsgUid) const {
    _content->peerBefore(peer, msgUid, outPeer, outMsgUid);
}

void MainChatScreenView::peerAfter(const Xmpp::Peer *peer, const QString &msgUid,
                                   Xmpp::Peer *&outPeer, QString &outMsgUid) const {
    _content->peerAfter(peer, msgUid, outPeer, outMsgUid);
}

void MainChatScreenView::showPeerHistory(const QString &peerName, const QString &msgUid,
                                         bool back) {
    _content->showPeerHistory(peerName, msgUid, back);
}

void MainChatScreenView::showDialogs() { _content->showDialogs(); }

void MainChatScreenView::searchInPeer(Xmpp::Peer *peer) { _content->searchInPeer(peer); }
