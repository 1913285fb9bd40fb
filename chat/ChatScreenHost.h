#pragma once

// What the chat screen needs of the main content and the window around it, beyond what the
// message list needs of it (history/HistoryListContent.h): dropping forwarding, the top bar,
// the window's focus and read state, and the colours of the chat background's scroll bar. The
// main content registers the host; without one no bar is repainted and the window is not told.
//
// User-interface thread only.

#include <QColor>
#include <QString>

namespace Xmpp {
class Message;
class Peer;
} // namespace Xmpp

class ChatScreenHost {
public:
    // Drops the messages waiting to be forwarded (whether they wait, and the chat-list row,
    // are the list's: history/HistoryListContent.h).
    virtual void cancelForwarding() = 0;
    // The chat of that peer is shown: the top bar and the chat list refresh.
    virtual void peerShown(Xmpp::Peer *peer) = 0;
    // The top bar: repaint, the count of selected messages (and whether they may be deleted
    // and forwarded), the end of its slide.
    virtual void topBarUpdate() = 0;
    virtual void topBarShowSelected(int count, bool canDelete = false, bool canForward = true) = 0;
    virtual void topBarStopAnim() = 0;
    // The window: whether there is one, its inner focus, and its check of the read state.
    virtual bool hasWindow() const = 0;
    virtual void windowSetInnerFocus() = 0;
    virtual void windowCheckHistoryActivation() = 0;
    // The chat background's scroll-bar colours; false when the background gives none.
    virtual bool scrollBarColors(QColor &bar, QColor &bg, QColor &barOver,
                                 QColor &bgOver) const = 0;

    // What the attachments ask of the main content: a message just stored is shown in its
    // chat and the chat list (the content's newMessageReceived); a video call with the peer
    // starts (or the running one shows again).
    virtual void newMessageReceived(Xmpp::Message *message) = 0;
    virtual void startVideoCall(Xmpp::Peer *peer) = 0;
    // The pinned bar and the attention panel: the group's display refreshes after its bar
    // closed (MainWidget::onGroupUpdated), and the top bar refreshes its buttons, the
    // attention button among them, after the panel closed.
    virtual void groupUpdated(Xmpp::Peer *group) = 0;
    virtual void topBarUpdateAttentionBtn() = 0;

protected:
    ~ChatScreenHost() = default;
};

namespace Chat {

// The registered host, or null. Not owned; the setter returns the one it replaces.
ChatScreenHost *chatScreenHost();
ChatScreenHost *setChatScreenHost(ChatScreenHost *host);

} // namespace Chat
