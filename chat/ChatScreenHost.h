#pragma once

// What the chat screen needs of the main content and the window around it: forwarding that
// waits for a chat, the chat list's row of a chat, the top bar, the window's focus and read
// state, and the colours of the chat background's scroll bar. The main content registers the
// host; without one nothing is forwarded, no row or bar is repainted and the window is not told.
//
// User-interface thread only.

#include <QColor>
#include <QString>

class History;

namespace Xmpp {
class Peer;
}

class ChatScreenHost {
public:
    // Messages wait to be forwarded to the open chat; dropping that wait.
    virtual bool hasForwardingItems() const = 0;
    virtual void cancelForwarding() = 0;
    // The chat-list row of the history at that message is to be repainted.
    virtual void dlgUpdatedByUid(History *history, const QString &uid) = 0;
    // The chat of that peer is shown: the top bar and the chat list refresh.
    virtual void peerShown(Xmpp::Peer *peer) = 0;
    // The top bar: repaint, the count of selected messages, the end of its slide.
    virtual void topBarUpdate() = 0;
    virtual void topBarShowSelected(int count) = 0;
    virtual void topBarStopAnim() = 0;
    // The window: whether there is one, its inner focus, and its check of the read state.
    virtual bool hasWindow() const = 0;
    virtual void windowSetInnerFocus() = 0;
    virtual void windowCheckHistoryActivation() = 0;
    // The chat background's scroll-bar colours; false when the background gives none.
    virtual bool scrollBarColors(QColor &bar, QColor &bg, QColor &barOver,
                                 QColor &bgOver) const = 0;

protected:
    ~ChatScreenHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ChatScreenHost *chatScreenHost();
ChatScreenHost *setChatScreenHost(ChatScreenHost *host);

} // namespace Chat
