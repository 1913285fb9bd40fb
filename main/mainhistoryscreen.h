#pragma once

// The chat screen as the main content holds it: the content's view of the chat screen
// (MainHistory) over the real one (chat/HistoryWidget.h), which fills it. While it lives it
// is the chat screen's and the message list's way to the content and the window
// (ChatScreenHost, HistoryListContent), and the content's upload and share signals reach the
// chat screen.
//
// User-interface thread only.

#include "chat/ChatScreenHost.h"
#include "chat/ChatSendHost.h"
#include "chat/MessageActionsHost.h"
#include "chat/ScreenShotHost.h"
#include "history/HistoryListContent.h"
#include "main/mainpages.h"

class HistoryWidget;

class MainHistoryScreen : public MainHistory,
                          private ChatScreenHost,
                          private HistoryListContent,
                          private ChatSendHost,
                          private ScreenShotHost,
                          private MessageActionsHost {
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
    // The chat list in the narrow layout; nothing in the wide one.
    void topBarClick() override;
    void activate() override;
    void itemRemoved(HistoryItem *item) override;
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) override;
    void updateReplyTo(bool force) override;
    // ---- painting, the title and following the history (mainhistoryscreen_follow.cpp) ----
    void peerMessagesUpdated() override;
    void reloadLastMessage(const QString &peer) override;
    void newUnreadMsg(History *history, HistoryItem *item) override;
    void historyCleared(History *history) override;
    void historyWasRead(bool force) override;
    void windowShown() override;
    void contactsReceived() override;
    void historyToDown(History *history) override;
    void msgRemoteDestroyReceived(const QString &peer, const QStringList &uids) override;
    void peerRemoteDestroyReceived(const QString &peer, const QString &user, quint64 time) override;
    void updateOnlineDisplay(int left, int width) override;
    bool contentOverlapped(const QRect &globalRect) const override;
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
    // Forwarding: the reply, the forwarding bar and the draft.
    void cancelReply(bool lastKeyboardUsed) override;
    void updateForwarding(bool force) override;
    void forwardingCancelled() override;
    void applyDraft(bool parseLinks) override;
    void grabStart() override;
    void grabFinish() override;
    bool insertMsgUidToSendAfterKeyBundle(const QString &peer, const QString &uid) override;
    void failParkedMessages() override;
    bool canSendMessages(Xmpp::Peer *peer) const override;
    // The attachment road: drags, drops, files from outside, and what resending builds anew.
    int getDragState(const QMimeData *data) const override;
    void onFilesDrop(const QMimeData *data) override;
    void onSendPaths(const QString &peerName) override;
    void uploadFiles(const QStringList &files, int type) override;
    QString uploadAudioContent(const QByteArray &bytes, int seconds, bool attention,
                               const QString &replyTo, const QString &peerName) override;
    // The picture scaled as a dropped one, with the attention mode of the open chat.
    QString uploadImage(const QImage &image, const QString &replyTo,
                        const QString &peerName) override;
    QString uploadVideoPath(const QString &path, const QImage &thumb, bool attention,
                            const QString &replyTo, const QString &peerName) override;
    QString uploadDocumentPath(const QString &path, bool attention, const QString &replyTo,
                               const QString &peerName) override;

    // ---- deleting, remote destroy, the selection and the panels (mainhistoryscreen_actions.cpp)
    void onForwardSelected() override;
    void onDeleteSelected() override;
    void onRemoteDestroySelected() override;
    void onMoveToCategorySelected() override;
    void onClearSelected() override;
    void fillSelectedItems(QMap<QString, HistoryItem *> &selection, bool forDelete) override;
    void onGroupMembers() override;
    void showAttention() override;
    bool isInAttention() const override;
    void deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) override;
    void deleteMessages(const QString &peer, const QStringList &senders, uint64 before) override;
    bool remoteDestroyMessages(const QString &peer, const QStringList &uids) override;
    void itemResized(HistoryItem *item, bool scrollToIt) override;
    void relayout() override;
    void paintTopBar(QPainter &p, double over, int decreaseWidth) override;
    void onShareContact(const QString &peerName, Xmpp::Peer *contact) override;
    void onDeleteHistoryByGroupMembers(const QString &group, const QStringList &members) override;

public slots:
    void peerUpdated(Xmpp::Peer *peer) override;
    void onDeleteContextSure() override;
    void onDeleteSelectedSure() override;
    void onRemoteDestroyContextSure() override;
    void onRemoteDestroySelectedSure() override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    // Escape that the chat screen leaves goes back to the chat list: in the narrow layout by
    // leaving the chat, which covers it.
    void keyPressEvent(QKeyEvent *e) override;

private:
    // ChatScreenHost.
    void cancelForwarding() override;
    void peerShown(Xmpp::Peer *peer) override;
    void topBarUpdate() override;
    void topBarShowSelected(int count, bool canDelete, bool canForward) override;
    void topBarStopAnim() override;
    bool hasWindow() const override;
    void windowSetInnerFocus() override;
    void windowCheckHistoryActivation() override;
    bool scrollBarColors(QColor &bar, QColor &bg, QColor &barOver, QColor &bgOver) const override;
    void groupUpdated(Xmpp::Peer *group) override;
    void topBarUpdateAttentionBtn() override;
    void newMessageReceived(Xmpp::Message *message) override;
    void startVideoCall(Xmpp::Peer *peer) override;
    // HistoryListContent.
    void dlgUpdatedByUid(History *history, const QString &uid) override;
    bool hasForwardingItems() const override;
    void finishForwarding(History *history, bool flag, bool asAttention) override;
    // ChatSendHost.
    void sendMessage(History *history, Xmpp::Message *message, bool attention) override;
    void chatMessageSent(int result, const QString &uid) override;
    bool sendTextMessage(History *history, const QString &text, const QString &replyTo,
                         const QStringList &atNames, bool attention) override;
    void showDialogs() override;
    void searchShareParth(const QString &appId, const QString &uid) override;
    QString takeCompletedShare(const QString &uid) override;
    void showPeerProfile(Xmpp::Peer *peer) override;
    // The contact request box of the registered feature boxes, on the window's layer.
    void offerContactRequest(Xmpp::Peer *peer) override;
    // ScreenShotHost: captures go into the chat screen's photo road (uploadPhotoContent is also
    // the content's, for forwarded photos).
    bool contentExists() const override { return true; }
    void hideMainWindow() override;
    void showMainWindow() override;
    void uploadImage(const QImage &image) override;
    QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool attention,
                               const QString &replyTo, const QString &peerId) override;

    // MessageActionsHost (mainhistoryscreen_actions.cpp).
    void deleteLayer(int n) override;
    void remoteDestroyLayer(int n) override;
    void forwardLayer(int n) override;
    Xmpp::Peer *contentPeer() const override;
    void checkPeerHistory(Xmpp::Peer *peer) override;
    void deleteGroupMembersMessages(const QString &group, const QStringList &members) override;
    void hideLayer() override;
    void replaceLayer(LayeredWidget *box) override;
    void showWindowFromTray() override;
    void openPeerHistory(const QString &peerName) override;
    void contentItemResized(HistoryItem *item, bool scrollToIt) override;
    void contentDeleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) override;
    bool contentRemoteDestroy(const QString &peerName, const QStringList &uniqueIds) override;
    void sendCardMessage(History *history, Xmpp::Peer *contact, bool attention) override;
    AttentionPanel *createAttentionPanel(QWidget *parent) override;
    void showAttentionPanel(AttentionPanel *panel, const QString &groupName) override;
    void updateAttentionButton() override;
    void fetchGroupMsgStatus(const QString &group, const QString &uniqueId) override;
    QStringList forwardMessage(const QString &peerName, const QString &uid,
                               bool attention) override;
    void chooseCloudCategory(std::function<void(quint64)> chosen) override;
    void updateViewsAfterDrag() override;
    void connectContextRelays(QObject *list) override;
    void raiseContextRelay(const char *signal) override;

    MainWidget *_content;
    HistoryWidget *_screen;
    ChatScreenHost *_hostBefore;
    HistoryListContent *_listContentBefore;
    ChatSendHost *_sendHostBefore;
    ScreenShotHost *_screenShotHostBefore;
    MessageActionsHost *_actionsHostBefore;
};
