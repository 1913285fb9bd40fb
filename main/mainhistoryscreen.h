#pragma once

// The chat screen as the main content holds it: the content's view of the chat screen
// (MainHistory) over the real one (chat/HistoryWidget.h), which fills it. While it lives it
// is the chat screen's and the message list's way to the content and the window
// (ChatScreenHost, HistoryListContent), and the content's upload and share signals reach the
// chat screen.
//
// User-interface thread only.

#include "chat/ChatScreenHost.h"
#include "history/HistoryListContent.h"
#include "main/mainpages.h"

class HistoryWidget;

class MainHistoryScreen : public MainHistory, private ChatScreenHost, private HistoryListContent {
    Q_OBJECT

public:
    explicit MainHistoryScreen(MainWidget *parent);
    ~MainHistoryScreen() override;

    HistoryWidget *screen() const { return _screen; }

    Xmpp::Peer *peer() const override;
    QString msgUid() const override;
    QList<QString> replyReturns() const override;
    void setReplyReturns(const QString &peer, const QList<QString> &returns) override;
    void showPeerHistory(const QString &peerId, const QString &msgUid) override;
    void animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache, bool back) override;
    void animStop() override;
    void updateScrollColors() override;
    // Opens the peer's profile.
    void topBarClick() override;
    void activate() override;
    void itemRemoved(HistoryItem *item) override;
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) override;
    void updateReplyTo(bool force) override;
    void pushReplyReturn(HistoryItem *item) override;
    uint64 animActiveTime(const QString &uid) const override;
    void stopAnimActive() override;
    void updateAfterDrag() override;
    QRect historyRect() const override;
    void setInnerFocus() override;
    void updateWideMode() override;
    bool isActive() const override;
    void hideAttention(bool fast) override;
    // The pinned bar of the open group, and an item that changed (the list and the bar).
    void updatePinner(bool force) override;
    void msgUpdated(const QString &peer, const HistoryItem *item) override;
    // The open chat's list jumps to its end.
    void fastShowAtEnd() override;
    // Forwarding: the list's selection, the reply, the forwarding bar and the draft.
    void fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete) const override;
    void cancelReply(bool lastKeyboardUsed) override;
    void onClearSelected() override;
    void updateForwarding(bool force) override;
    void forwardingCancelled() override;
    void applyDraft(bool parseLinks) override;
    void grabStart() override;
    void grabFinish() override;

public slots:
    void peerUpdated(Xmpp::Peer *peer) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    // Escape that the chat screen leaves goes back to the chat list: in the narrow layout by
    // leaving the chat, which covers it.
    void keyPressEvent(QKeyEvent *e) override;

private:
    // ChatScreenHost.
    void cancelForwarding() override;
    void fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor,
                            ImagePtr &preview) override;
    void peerShown(Xmpp::Peer *peer) override;
    void topBarUpdate() override;
    void topBarShowSelected(int count) override;
    void topBarStopAnim() override {}
    bool hasWindow() const override;
    void windowSetInnerFocus() override;
    void windowCheckHistoryActivation() override;
    bool scrollBarColors(QColor &bar, QColor &bg, QColor &barOver, QColor &bgOver) const override;
    void groupUpdated(Xmpp::Peer *group) override;
    void topBarUpdateAttentionBtn() override;
    // HistoryListContent.
    void dlgUpdatedByUid(History *history, const QString &uid) override;
    bool hasForwardingItems() const override;
    void finishForwarding(History *history, bool flag, bool asAttention) override;
    // Lays the chat screen out again (its bars may have come or gone) and repaints it.
    void relayout();

    MainWidget *_content;
    HistoryWidget *_screen;
    ChatScreenHost *_hostBefore;
    HistoryListContent *_listContentBefore;
};
