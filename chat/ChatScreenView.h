#pragma once

// What the chat screen's painting, its title in the top bar, its following of the history
// and its keys need of the main content and the window around it (beyond ChatScreenHost):
// the content's chat background and height, the forwarding bar's texts, the top bar's slide
// and picture, the window's overlays and read state, the chat list's neighbours of a chat,
// and the content's navigation. The main content registers the view; without one the chat
// screen paints its own background picture, nothing covers it, the window counts as
// inactive and no other chat is opened.
//
// User-interface thread only.

#include "ui/images/images.h"

#include <QPixmap>
#include <QRect>
#include <QString>

class History;
class HistoryItem;
class Text;

namespace Xmpp {
class Peer;
}

class ChatScreenView {
public:
    // ---- painting ----
    // The window's overlays or its modal layer cover the rectangle (global coordinates).
    virtual bool windowContentOverlapped(const QRect &globalRect) const = 0;
    // The content's height and whether its top bar shows: the background goes on behind it.
    virtual int contentHeight() const = 0;
    virtual bool topBarShown() const = 0;
    // The content's cached, pre-scaled background for the rectangle with its offset; an empty
    // picture while none is ready. Where the background picture covers the rectangle with its
    // aspect ratio kept: the target (relative to it) and the picture's source rectangle.
    virtual QPixmap cachedBackground(const QRect &forRect, int &x, int &y) = 0;
    virtual void backgroundParams(const QRect &forRect, QRect &to, QRect &from) const = 0;
    // The forwarding bar's senders and text lines (not owned), whether the text line is a
    // service text, and a preview picture; false when the content has none to give.
    virtual bool fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor,
                                    ImagePtr &preview) = 0;
    // The top bar: its slide begins (its buttons hide), a picture of it with its buttons.
    virtual void topBarStartAnim() = 0;
    virtual QPixmap grabTopBar() = 0;
    // A modal layer shows or the passcode locks the application: focus stays where it is.
    virtual bool focusLocked() const = 0;
    // Repaints the message (the highlight of a jumped-to message).
    virtual void msgUpdated(const QString &peer, const HistoryItem *item) = 0;
    // The status line of the open chat is to be computed again (it calls the chat screen's
    // updateOnlineDisplay).
    virtual void updateOnlineDisplay() = 0;

    // ---- following the history ----
    // The window is active and shows a chat that counts as read, with no settings page over it.
    virtual bool historyIsActive() const = 0;
    // Reports the history read to the server (`force`: also when it has nothing unread).
    virtual void readServerHistory(History *history, bool force) = 0;

    // ---- keys ----
    // The chat list's chat before or after the peer's, with the message to show it at; a null
    // peer when there is none (also while a forward target is being chosen).
    virtual void peerBefore(const Xmpp::Peer *peer, const QString &msgUid, Xmpp::Peer *&outPeer,
                            QString &outMsgUid) const = 0;
    virtual void peerAfter(const Xmpp::Peer *peer, const QString &msgUid, Xmpp::Peer *&outPeer,
                           QString &outMsgUid) const = 0;
    // Opens a chat at a message through the content's navigation (backwards with `back`).
    virtual void showPeerHistory(const QString &peerName, const QString &msgUid, bool back) = 0;
    // The chat list: shown (in the narrow layout it covers the chat), or searching in the chat.
    virtual void showDialogs() = 0;
    virtual void searchInPeer(Xmpp::Peer *peer) = 0;

protected:
    ~ChatScreenView() = default;
};

namespace Chat {

// The registered view, or null. Not owned; the setter returns the one it replaces.
ChatScreenView *chatScreenView();
ChatScreenView *setChatScreenView(ChatScreenView *view);

} // namespace Chat
