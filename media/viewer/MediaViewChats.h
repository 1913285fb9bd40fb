#pragma once

// What the photo viewer asks of the chat layer and the main content: a chat's list of photo
// messages (the per-kind overview lists of a history), what an item carries (its sender,
// whether it may be deleted, its photo or document) and the main content's actions (open a
// chat at a message, a profile, the forward chooser, the delete box). History, HistoryItem and
// MainWidget are in libraries this one does not link (history/, main/); the program registers
// the one that answers for them. Without one the viewer shows the photo it is given and steps
// nowhere.
//
// User-interface thread only.

#include <QString>

class DocumentData;
class History;
class HistoryItem;
class PhotoData;

namespace Xmpp {
class Peer;
}

namespace MediaViewer {

// The overview kinds the viewer knows: the chat's photo messages, and no list at all.
constexpr int OverviewPhotos = 0;
constexpr int OverviewNone = 6;

class MediaViewChats {
public:
    virtual ~MediaViewChats();

    // History::getPeer: the chat's peer (its name keys the item registry).
    virtual Xmpp::Peer *historyPeer(History *history) const = 0;
    // History::getOverviewSize, getOverviewCount (0 when no total is known, negative while it
    // is unknown) and getOverviewMsgID of a kind.
    virtual int overviewSize(History *history, int kind) const = 0;
    virtual int overviewCount(History *history, int kind) const = 0;
    virtual QString overviewMsgId(History *history, int kind, int index) const = 0;

    // HistoryItem::from, canDelete; the photo of its photo media (null for other media) and
    // the document of its document media.
    virtual Xmpp::Peer *itemFrom(const HistoryItem *item) const = 0;
    virtual bool itemCanDelete(const HistoryItem *item) const = 0;
    virtual PhotoData *itemPhoto(const HistoryItem *item) const = 0;
    virtual DocumentData *itemDocument(const HistoryItem *item) const = 0;

    // MainWidget: showPeerHistory(peer, message), showPeerProfile(peer), and the forward
    // chooser and delete box for the context item (App::contextItem).
    virtual void showPeerHistory(const QString &peer, const QString &messageId) = 0;
    virtual void showPeerProfile(Xmpp::Peer *peer) = 0;
    virtual void forwardContextItem() = 0;
    virtual void deleteContextItem() = 0;
};

// The registered one, or null. Not owned; the setter returns the one it replaces.
MediaViewChats *mediaViewChats();
MediaViewChats *setMediaViewChats(MediaViewChats *chats);

} // namespace MediaViewer
