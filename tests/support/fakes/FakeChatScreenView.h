/*
 * Stands in for the main content while a test drives the chat screen. Requests such as
 * showDialogs, and fillForwardingInfo among the queries, leave one text line each in a CallLog
 * shared with other fakes; the other queries answer from public fields and leave no trace. A test
 * sets the fields first, lets the screen run and then reads the log. No request changes a field,
 * so showPeerHistory does not move the neighbours, for example.
 */
#pragma once

// Records what the chat screen's painting, following and keys ask of the main content:
// "fillForwardingInfo", "topBarStartAnim", "msgUpdated <peer> <uid>", "updateOnlineDisplay",
// "readServerHistory <peer> <force>", "showPeerHistory <peer> <uid> <back>",
// "showDialogs", "searchInPeer <peer>". What it answers is in its fields: the content's height
// and top bar, a cached background with its offset, the cover rectangles, the forwarding texts,
// the window's state and the chat list's neighbours. Install with ScopedChatScreenView.

#include "chat/ChatScreenView.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/text/text.h"

namespace TestSupport {

class FakeChatScreenView : public ChatScreenView {
public:
    explicit FakeChatScreenView(CallLog *log) : _log(log) {}

    bool windowContentOverlapped(const QRect &) const override { return overlapped; }
    int contentHeight() const override { return height; }
    bool topBarShown() const override { return topBar; }
    // The rectangle is ignored, and x and y are written even while the pixmap is null: with the
    // defaults the caller gets no picture and the offset (0, 0).
    QPixmap cachedBackground(const QRect &, int &x, int &y) override {
        x = cachedAt.x();
        y = cachedAt.y();
        return cached;
    }
    void backgroundParams(const QRect &, QRect &to, QRect &from) const override {
        to = coverTo;
        from = coverFrom;
    }
    bool fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor,
                            ImagePtr &preview) override {
        // Logged ahead of the check, so a request that is answered with false still shows in the
        // log.
        _log->add(QStringLiteral("fillForwardingInfo"));
        // A null forwardFrom means that nothing is being forwarded; the four outputs then keep
        // what the caller had in them.
        if (forwardFrom.isNull()) return false;
        // The caller gets pointers to this fake's own texts, not copies: they hold only while the
        // fake lives and must not be deleted.
        from = &forwardFrom;
        text = &forwardText;
        serviceColor = false;
        preview = ImagePtr();
        return true;
    }
    void topBarStartAnim() override { _log->add(QStringLiteral("topBarStartAnim")); }
    QPixmap grabTopBar() override { return topBarPicture; }
    bool focusLocked() const override { return locked; }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        // Both strings go in through one arg call, so a "%2" inside the peer name is not taken for
        // the uid's place. The item must not be null.
        _log->add(QStringLiteral("msgUpdated %1 %2").arg(peer, item->uuid()));
    }
    void updateOnlineDisplay() override { _log->add(QStringLiteral("updateOnlineDisplay")); }
    bool historyIsActive() const override { return active; }
    void readServerHistory(History *history, bool force) override {
        // A null history leaves its place empty: with force set the line is "readServerHistory
        // 1", with two spaces.
        _log->add(QStringLiteral("readServerHistory %1 %2")
                      .arg(history ? history->peerName() : QString())
                      .arg(int(force)));
    }
    // The position asked about is ignored, so repeated steps give the same neighbour. A null peer,
    // the default, is the answer for no neighbour.
    void peerBefore(const Xmpp::Peer *, const QString &, Xmpp::Peer *&outPeer,
                    QString &outMsgUid) const override {
        outPeer = before;
        outMsgUid = beforeUid;
    }
    void peerAfter(const Xmpp::Peer *, const QString &, Xmpp::Peer *&outPeer,
                   QString &outMsgUid) const override {
        outPeer = after;
        outMsgUid = afterUid;
    }
    void showPeerHistory(const QString &peerName, const QString &msgUid, bool back) override {
        _log->add(QStringLiteral("showPeerHistory %1 %2 %3").arg(peerName, msgUid).arg(int(back)));
    }
    void showDialogs() override { _log->add(QStringLiteral("showDialogs")); }
    void searchInPeer(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("searchInPeer ") + (peer ? peer->name() : QString()));
    }

    bool overlapped = false;
    int height = 400;
    bool topBar = false;
    QPixmap cached;
    QPoint cachedAt;
    QRect coverTo, coverFrom;
    Text forwardFrom, forwardText;
    QPixmap topBarPicture;
    bool locked = false;
    bool active = false;
    Xmpp::Peer *before = nullptr, *after = nullptr;
    QString beforeUid, afterUid;

private:
    // Borrowed and used without a null check: the log must outlive this fake.
    CallLog *_log;
};

using ScopedChatScreenView = ScopedInstall<ChatScreenView, &Chat::setChatScreenView>;

} // namespace TestSupport
