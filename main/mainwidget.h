#pragma once

// The content area of the signed-in window (everything below the title bar): the chat list
// column, the chat screen, the top bar, the topic side panel, and the profile page or the
// shared-files overview opened on demand; the navigation stack behind the back action; the
// chat-background cache; link opening; the recent hashtags; and the place where the session
// manager's signals reach the user interface.
//
// The pages it does not build itself come from the registered MainPages provider
// (main/mainpages.h). It registers itself as the links' main content (App::MainContentTargets)
// the history model's host (HistoryHost), the message items' highlight (HistoryHighlight) and
// the background's watcher for its life.
//
// The code is split by area: mainwidget.cpp construction, the show slide and the stacking;
// mainwidget_navigation.cpp the pages and the back stack with the poll and review windows;
// mainwidget_services.cpp the chat background, link opening and hashtags;
// mainwidget_events.cpp the slots of the session's signals not routed yet; mainwidget_routing.cpp
// the message events and mainwidget_accounts.cpp the peer, account and call events;
// mainwidget_send.cpp sending and mainwidget_resend.cpp resending failed messages; with the
// window and the boxes reached through main/mainshell.h.
//
// User-interface thread only.

#include "app/AppBackground.h"
#include "app/LinkTargets.h"
#include "app/MediaDownloadReceiver.h"
#include "app/WindowScreens.h"
#include "chat/HistoryHider.h"
#include "chat/HistoryHiderHost.h"
#include "core/MediaOverviewType.h"
#include "core/settings.h"
#include "core/taskqueue.h"
#include "core/types.h"
#include "files/CloudFileCallBack.h"
#include "files/LogsUploadOwner.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryHost.h"
#include "main/contentslide.h"
#include "main/maindialogshost.h"
#include "main/mainpages.h"
#include "main/stackitems.h"
#include "protocol/XmppResultHandler.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "ui/animation/animation.h"

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>

#include <memory>

class ConfirmBox;
class Dropdown;
class HistoryItem;
class ImagePtr;
class WebPageData;
class OrvoCloudFileDownloader;
class QMimeData;
class QPainter;
class LayeredWidget;
class MainContentSeams;
struct AudioMsgUid;
struct SongMsgUid;

class MainWidget : public MainScreen,
                   public App::MainContentTargets,
                   public HistoryHost,
                   public HistoryHighlight,
                   public App::BackgroundWatcher,
                   public Xmpp::XmppCallBack,
                   public CloudFileCallBack,
                   public HistoryHiderHost {
    Q_OBJECT

public:
    // A child of `parent` (the window's screen holder) inside `window` (may be null in tests:
    // then it takes the parent's size and nothing follows the window).
    MainWidget(QWidget *parent, TWindow *window);
    ~MainWidget() override;

    MainHistory *historyWidget() const { return _history; }
    MainDialogs *dialogsWidget() const { return _dialogs; }
    // What the chat list asks of the content (registered with setDialogsHost for its life).
    MainDialogsHost *dialogsHostImpl() { return &_dialogsHost; }
    MainTopBar *topBar() const { return _topBar; }
    MainSideBar *sideBar() const { return _sideBar; }
    MainProfile *profileWidget() const { return _profile; }
    MainOverview *overviewWidget() const { return _overview; }
    StackItems *layoutStacks() { return &_stack; }

    void updateScrollColors() override;
    // Raises the children in their stacking order.
    void orderWidgets();
    bool animStep_show(double ms);
    bool showAnimating() const { return _a_show.animating(); }
    // The show slide's current frame: where the two pictures lie and the shadow's opacity.
    const ContentSlide &showSlide() const { return _showSlide; }
    void showAll();
    void hideAll();
    int dlgsWidth() const override;

    // ---- MainScreen ----
    void animShow(const QPixmap &bgAnimCache, bool back) override;
    void stopAnimation() override;
    void setInnerFocus() override;
    void initConnection() override;
    void activate() override;
    void start() override;
    void destroyData() override;
    void repaintDialogs() override;
    void updateOnline(bool gotOtherOffline) override;
    void windowShown() override;
    bool historyIsActive() const override;
    void historyWasRead() override;
    bool isIdle() const override { return _idle; }
    void checkIdleFinish() override;
    // Waits for the first input after the user went idle: the system's notice, else a poll.
    void awaitIdleFinish();
    bool contentOverlapped(const QRect &globalRect) const override;
    void updateWideMode() override;
    bool dialogsLoading() const override;
    void showTopArticle() override;
    void showWorkspace() override;
    void sendBotCommand(const QString &command, const QString &bot) override;
    void insertBotCommand(const QString &command) override;
    void openPeerByName(const QString &name, bool profile, const QString &text) override;
    void joinGroupByHash(const QString &hash) override;
    void openLocalUrl(const QString &url) override;
    void showUserOrGroupRequest() override;
    // Asks whether to add the user (when given), then whether to apply to the group (when
    // given); each is done only when confirmed (mainwidget_accounts.cpp).
    void askChatFromOutside(const QString &userName, const QString &group) override;

    // ---- navigation (mainwidget_navigation.cpp) ----
    Xmpp::Peer *historyPeer() const;
    Xmpp::Peer *profilePeer() const;
    Xmpp::Peer *overviewPeer() const;
    // The open overview's category; -1 without one.
    int64 overviewCategory() const;
    Xmpp::Peer *peer() const;
    // The chat screen's peer, else the one left for a profile or overview.
    Xmpp::Peer *activePeer() const;
    QString activeMsgUid() const;
    Xmpp::Peer *peerInStack() const { return _peerInStack; }
    QString msgInStack() const { return _msgInStack; }
    void showDialogs();
    void showPeerProfile(Xmpp::Peer *peer, bool back = false, int lastScrollTop = -1,
                         bool fromRequest = false);
    void showMediaOverview(Xmpp::Peer *peer, MediaOverviewType type, int64 category,
                           bool back = false, int lastScrollTop = -1);
    void showBackFromStack();
    // The poll and review windows open now (null when none), for the tests and the shell.
    static MainGroupWindow *groupVoteWindow();
    static MainGroupWindow *groupReviewWindow();

    // ---- services (mainwidget_services.cpp) ----
    // The cached chat background for `forRect` with its offset, or an empty picture while it
    // is being prepared.
    QPixmap cachedBackground(const QRect &forRect, int &x, int &y);
    // Where the background picture covers `forRect` with its aspect ratio kept, centred: the
    // target (relative to the rectangle) and the source rectangle of the picture.
    void backgroundParams(const QRect &forRect, QRect &to, QRect &from) const;
    void clearCachedBackground() override;
    // The timer that builds the cached picture (its id changes whenever it restarts).
    const QTimer &cacheBackgroundTimer() const { return _cacheBackgroundTimer; }
    // Whether the URL names a file (by its path's extension).
    static bool checkUrl(const QString &url);
    // Records the hashtag that begins a sent text.
    void saveRecentHashtags(const QString &text);
    // The address of a channel article on the application server.
    static QString channelArticleAddress(const QString &articleId);

    // ---- App::MainContentTargets ----
    void videoMarkRead(VideoData *video) override;
    void audioMarkRead(AudioData *audio) override;
    void documentMarkRead(DocumentData *document) override;
    void documentPlayProgress(const SongMsgUid &song) override;
    void showGroupVote(const QString &group, uint64 pollId) override;
    void showGroupReview(const QString &group, uint64 reviewId) override;
    void resendFailedMsgWithBox(const QString &peer, const QString &msgUid) override;
    void openUrl(const QString &url, bool withToken) override;
    void openChannelArticelUrl(const QString &channelId, const QString &articleId,
                               const QString &content) override;
    void showPeerHistory(const QString &peer, const QString &msgUid, bool back) override;
    void pushReplyReturn(HistoryItem *item) override;
    void fetchGroupMsgStatus(const QString &group, const QString &msgUid) override;
    void showPeerProfileSignal(const QString &peerName) override;
    void peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                         const QString &oldChars) override;
    void peerPhotoChanged(Xmpp::Peer *peer) override;

    // ---- HistoryHost ----
    void dlgUpdated(History *history) override;
    void createDialog(History *history) override;
    void newUnreadMsg(History *history, HistoryItem *item) override;
    void historyCleared(History *history) override;
    void updateCounter() override;
    void mediaOverviewUpdated(const QString &peer, int kind) override;
    void historyToDown(History *history) override;
    void removePartMsgByID(const QString &uid) override;
    void msgUpdated(const QString &peer, const HistoryItem *item) override;
    void notifyClear(History *history) override;

    // ---- back stack, side panel and relays (mainwidget_stack.cpp, mainwidget_relays.cpp) ----
    // The topic side panel over the chat: one member's messages in a group, or one hashtag
    // topic's messages in a chat.
    void showPartHistory(const QString &peer, const QString &member);
    void showTopicHistory(const QString &peer, const QString &topic);
    // The overview's media-type chooser: a dropdown at the content's right edge under the top
    // bar with one row per kind (photos, videos, songs, files, voice messages, links), each
    // calling its media-type slot. While an overview is shown it hangs on the top bar's
    // media-type button (it pops up while the pointer rests there, a press toggles it); it is
    // hidden otherwise. And the mask of the types the open overview holds (one bit per
    // MediaOverviewType).
    Dropdown *mediaTypeDropdown() const { return _mediaType; }
    // The button the chooser hangs on now; null while no overview is shown.
    QWidget *mediaTypeOwner() const { return _mediaTypeOwner; }
    void setMediaTypeMask(int mask) { _mediaTypeMask = mask; }
    // Whether the overview offers to switch its media type.
    bool mediaTypeSwitch() const;
    void hideMediaOverview();

    // Relays between the chat list, the chat screen and the overview, which never call each
    // other.
    void itemRemoved(HistoryItem *item, bool overviewToo) override;
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) override;
    void dlgUpdated(DialogRow *row);
    void dlgUpdatedByUid(History *history, const QString &uid);
    // A chat chosen in the list: offered to the target chooser while it chooses, else opened.
    void choosePeer(const QString &peerName, const QString &msgUid);
    void peerBefore(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                    QString &outMsgUid) const;
    void peerAfter(const Xmpp::Peer *inPeer, const QString &inMsgUid, Xmpp::Peer *&outPeer,
                   QString &outMsgUid) const;
    void searchMessages(const QString &query, Xmpp::Peer *inPeer);
    void updateReplyTo();
    // ---- HistoryHighlight: the chat screen's highlight of the message it was opened at ----
    uint64 animActiveTime(const QString &uid) const override;
    void stopAnimActive() override;
    void updateAfterDrag();
    // The chat screen's message area in the content's coordinates.
    QRect historyRect() const;
    void contactsReceived();

    // ---- layout, focus, start-up, links, presence (mainwidget_layout.cpp, _start, _presence) ----
    // The chat-list column's width in the wide layout for a content `width` wide: 5/14 of it
    // within the style's bounds.
    static int columnWidthFor(int width);
    // What the profile and overview pages add to their scroll position: always 0.
    int contentScrollAddToY() const { return _contentScrollAddToY; }
    // A profile or overview page is open, or the chat screen shows a peer.
    bool needBackButton() const;
    void keyPressEvent(QKeyEvent *e) override;
    // A wallpaper chosen in the background box: loaded, then applied.
    void setChatBackground(const App::WallPaper &paper);
    void checkChatBackground();
    bool chatBackgroundLoading() const { return _background != nullptr; }
    // The thumbnail of the wallpaper being loaded; empty when none.
    QImage newBackgroundThumb() const;
    bool started() const { return _started; }
    // The channels' top-article window and the workspace window open now, or null.
    static QWidget *topArticleWindow();
    static QWidget *workspaceWindow();
    // Not idle, visible and not sliding in.
    bool isActive() const;
    bool lastWasOnline() const { return _lastWasOnline; }
    uint64 lastSetOnline() const { return _lastSetOnline; }
    void updateOnlineDisplayIn(int ms);
    const QTimer &onlineTimer() const { return _onlineTimer; }
    const QTimer &idleFinishTimer() const { return _idleFinishTimer; }
    // The call or conference box running now, or null.
    LayeredWidget *videoConference() const;
    // The video-call button of a chat or profile: re-shows a running call, else starts one.
    void onVoipConfSelect(bool video, Xmpp::Peer *peer);
    // The last confirmed conference: its name and its callees ("name", "nick" per known user).
    QString conferenceName() const { return _conferenceName; }
    QVariantList conferenceCallees() const { return _conferenceCallees; }

    // ---- sending, read reports, session reactions (mainwidget_send.cpp, _session, _share) ----
    // Builds, stores, sends and shows one text message to the peer, quoting the registered
    // message replyToUid (an unknown one quotes nothing); the new message's uid, or empty when
    // nothing was sent.
    QString sendTextMessage(QString peerName, const QString &text, QString replyToUid,
                            QStringList atNames, bool attention);
    // Composed text into the history's chat: marks the chat read, records its hashtags,
    // sends a pure topic tag trimmed with one space and anything else in parts of at most
    // 4096 characters (each with the reply and the mentions), then the messages waiting to be
    // forwarded here. False when nothing was sent: no history, the chat screen does not allow
    // sending there, or a voice-only group.
    bool sendTextMessage(History *history, const QString &text, const QString &replyTo,
                         const QStringList &atNames, bool attention);
    // The card of `cardPeer` into the history's chat (the card JSON: "card_type", "name",
    // "orvoid", "nickname", "photo_thumb_url"), then the waiting forwards without attention.
    // False when nothing was sent, as for a text, or for a bot that is not public.
    bool sendCardMessage(History *history, Xmpp::Peer *cardPeer, bool attention);
    // The card JSON of a peer, compact with its keys sorted.
    static QString cardContent(Xmpp::Peer *cardPeer);
    // Hands a prepared message to the session: at once when the peer's key bundle is there,
    // else parked on the chat screen and the bundle asked for (its answer sends or fails it).
    // Messages to the customer-service account, channels and bots go out unencrypted. A
    // stanza that could not be written is reported timed out at once. Virtual for the tests,
    // which watch what is sent.
    virtual void sendMessage(History *history, Xmpp::Message *message, bool attention);
    // Sends a failed message again as a new one (the per-kind rows of the resend table) and
    // withdraws the failed one once the new one went out; a failed share stays beside its
    // new one. Media go to the failed message's own chat. Nothing for a message that is
    // missing or not failed.
    bool resendFailedAudioMsg(const QString &peer, const QString &uid, const QString &replyTo);
    bool resendFailedPhotoMsg(const QString &peer, const QString &uid, const QString &replyTo);
    bool resendFailedVideoMsg(const QString &peer, const QString &uid);
    bool resendFailedFileMsg(const QString &peer, const QString &uid, const QString &replyTo);
    // Reports the peer's unread messages up to the timestamp read; an id already on its way is
    // not reported again until its result came.
    void sendReadRequest(QString peerName, quint64 upToTimestamp);
    void readRequestDone(QString peerName, QString uid);
    // Incoming items whose media is still unread become read, each reported on its own.
    void mediaMarkRead(const QMap<HistoryItem *, bool> &items);
    // The peer's read-report ids still waiting for their result.
    QStringList pendingReadRequests(const QString &peerName);
    // A delivery, read or burn receipt of the peer's message.
    void msgReceiptReceived(QString peer, QString uid, Xmpp::Message::ReadStatus status);
    // Burnt, all-burnt or deleted by order: the peer's known messages leave views and store.
    void deletePeerMsgByUids(QString peer, QStringList uids);
    // Another sender's later copy of a uid, put aside in the store for the earlier message
    // that takes its key: its item (of that key, from that sender) leaves the views.
    void msgCopyPutAside(QString peer, QString key, QString sender);
    // A tip an earlier version kept under a message's uid was moved aside in the store, from
    // `from` to `to` (empty: gone): its item of the old key leaves the views, and the tip shows
    // under its new key in its place among the chat's loaded items.
    void msgTipMovedAside(QString peer, QString from, QString to);
    // Registers the peer's item of uid again and repaints it (an older twin wins: this one goes).
    void updateHistoryItem(QString peer, QString uid, bool resetTime);
    // After a chat became empty; nothing to do. Virtual for the tests.
    virtual void checkPeerHistory(Xmpp::Peer *peer);
    // With a null item the chat screen is laid out again and repainted. Virtual for the tests.
    virtual void itemResized(HistoryItem *item, bool scrollToIt);
    // The desktop notification's line for a new message of the chat from that sender; empty
    // for a chat that is neither a user's nor a group's.
    static QString newMessageNotifyLine(const QString &chat, const QString &senderName);
    // The delay before a sent message is filed into its cloud category.
    static constexpr int kCategoryFilingDelayMs = 1000;
    // Whether a filing waits for its timer (for the tests).
    bool categoryFilingPending() const { return _categoryFilings > 0; }
    // The log upload's receiver, from construction to the end.
    void connectSending();
    void disconnectSending();

signals:
    // The share lookup of the share message uuid ended; on success the stored share request
    // became the share card.
    void parseShareSuccess(const QString &uuid);
    void parseShareFailed(const QString &uuid);

public:
    // ---- routing of session events (mainwidget_routing.cpp, mainwidget_accounts.cpp) ----
    // A group read-status answer opens its box only this long after its query.
    static constexpr uint64 kGroupStatusAnswerMs = 10000;
    // A security-mode reload waits this long while the chat list still loads.
    static constexpr int kReloadRetryMs = 1000;
    // The pending group read-status query; empty and 0 when none.
    QString groupStatusRequestId() const { return _groupStatusRequestId; }
    uint64 groupStatusRequestMs() const { return _groupStatusRequestMs; }
    // The friend and group requests' reminder (its text in the property "messagge").
    const QTimer &requestReminderTimer() const { return _requestReminderTimer; }
    // A conversation deleted: the open chat left for the chat list, its row gone (not the own
    // chat's), the loaded history emptied and, with `deleteHistory`, its stored messages
    // removed and (with `tellServer`, not for the customer-service account) its server
    // session deleted (mainwidget_groupops.cpp). Virtual for the tests.
    virtual void deleteConversation(Xmpp::Peer *peer, bool deleteHistory, bool tellServer);
    // The user name of a caller's JID: the node, its last ":" piece, and "u" before a bare
    // phone number.
    static QString callerNameFromJid(const QString &jid);
    // Whether a collection command's id and time range are what the collection task takes.
    static bool validLogsCollection(const QString &collectId, const QString &startTime,
                                    const QString &endTime);

public:
    // ---- topic side panel (mainwidget_sidebar.cpp) ----

public:
    // ---- media downloads and playback (mainwidget_media.cpp) ----
    // The downloads' reports reach the content from construction to the end.
    void connectMedia();
    void disconnectMedia();
    // The box of a failed download: a bad download location offers the settings, any other
    // failure a retry of the same download (the slot named).
    void loadFailed(OrvoCloudFileDownloader *loader, bool started, CloudFileResult result,
                    const char *retrySlot);

signals:
    // A voice clip's playback moved on or stopped.
    void updateMsgAudioPlayStatus(QString peerName, QString uid);

public:
    // ---- forwarding (mainwidget_forward.cpp) ----
    // Messages are copied into another chat as new messages of the own account: onForward
    // (HistoryHiderHost) refuses the chats that may not take them, keeps the chosen ones as the
    // forwarding selection and opens the target chat with its forwarding bar; the next text or
    // card sent there sends them (finishForwarding), in the order they were written.
    // Whether messages wait; the bar's two lines rebuilt; what the bar shows (nothing filled
    // while none wait): the sender line, the message line, whether the message line is drawn
    // like service text, and the preview of a single message's media (left as it was without
    // one); the selection dropped and the bar closed.
    // ---- conversations, group membership, the top bar's actions (mainwidget_groupops.cpp) ----
    // deleteConversation, checkPeerHistory and itemResized are declared above. Each changes the
    // local state at once and sends its request without waiting for the answer.
    // A conversation deleted with its stored messages and its server session.
    void deleteHistoryAfterLeave(Xmpp::Peer *peer);
    // The history emptied here and on the server (the chat-list row stays, the chat reopens).
    void clearHistory(Xmpp::Peer *peer);
    // Every device of the peer destroys the conversation; here the own messages go.
    void remoteDestroyConversation(Xmpp::Peer *peer);
    // The messages leave the server session (those with a sequence number, not for the
    // customer-service account) and the message registry (all of them).
    void deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids);
    // The senders' messages of the peer leave the registry, whatever their age.
    void deleteMessages(QString peerName, QStringList senders);
    // The remote destroy of those messages (an empty list: the conversation); false when it
    // could not be queued.
    bool remoteDestroyMessages(QString peerName, QStringList uids);
    // The peer leaves every index of the chat list.
    void removePeer(Xmpp::Peer *peer);
    void deletedContact(Xmpp::Peer *peer);
    void updateStickers();
    // Group membership: an invitation (groups only), a member removed, the new set of
    // managers, a new owner, a join application accepted or rejected. All but the
    // invitation close the window's layer; the removal and the answers to applications open
    // the group's chat, the others leave the page where they were chosen.
    void addParticipants(Xmpp::Peer *group, QStringList users);
    void kickParticipant(Xmpp::Peer *group, QString member);
    void manageManager(Xmpp::Peer *group, QStringList managers);
    void transerGroupOwner(Xmpp::Peer *group, QString newOwner);
    void acceptJoinApplication(Xmpp::Peer *group, QString applicant);
    void rejectJoinApplication(Xmpp::Peer *group, QString applicant);
    // The mute-update timer in `seconds` (at most a day), unless it runs out sooner already.
    void updateMutedIn(int seconds);
    const QTimer &updateMutedTimer() const { return _updateMutedTimer; }
    // The top bar's actions on the selection of the overview when one is open, else of the
    // chat screen; the clean-file and store-file actions are the overview's only.
    void forwardSelectedItems();
    void deleteSelectedItems();
    void remoteDestroySelectedItems();
    void moveToCategorySelectedItems();
    void clearSelectedItems();
    void cleanFileSelectedItems();
    void overviewUploadFileToOrvoCloud();
    // The title of the page shown (profile, else overview, else chat) in the top bar.
    void paintTopBar(QPainter &p, double over, int decreaseWidth);

private:
    void closeLayerAndShow(Xmpp::Peer *group, bool reopen);
    uint64 _updateMutedDue = 0;

public:
    // ---- the chat screen (mainwidget_history.cpp) ----
    // Messages wait to be forwarded into the open chat; dropping them (the chooser stays).
    bool hasForwardingItems() const;
    void updateForwardingTexts();
    void fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor, ImagePtr &preview);
    void cancelForwarding();
    // The waiting messages, by uid.
    const QMap<QString, HistoryItem *> &forwardingItems() const { return _toForward; }
    // Sends the waiting messages into the history's chat (nothing into channels and bots;
    // nothing at all to the customer-service account when a card, file or video is among
    // them); then the chat is read, its end shown and the chat list scrolled up.
    void finishForwarding(History *history, bool attention);
    // One message copied to the peer: its text, card or share as it is, a channel article as
    // one message per article, media uploaded again from the local copy. The new messages'
    // uids; none for a missing, self-destroying, poll or review message or a chat whose history
    // is not loaded.
    QStringList forwardMessage(QString peerName, QString msgUid, bool attention);
    // An article JSON array as one ChannelArticle message per article.
    QStringList forwardArticles(QString peerName, QString articles, bool attention);
    QStringList forwardFile(QString peerName, QString msgUid, Xmpp::Message::ChatMessageType type,
                            bool attention);
    // The browser helper's articles; the open chat of that peer shows them at its end.
    QStringList forwardArticlesFromWebbroswer(QString peerName, QString articles);
    // Reports the chat read on the server up to its last message: with unread messages or
    // `force`, in security mode or for the customer-service chat only.
    void readServerHistory(History *history, bool force);
    // The chat list back to its top when no filter is entered.
    void dialogsToUp();
    // A web page's preview changed: its items are laid out again on the next turn.
    void webPageUpdated(WebPageData *page);

signals:
    // ---- context relays (history/HistoryListContent.h): the group attention panel's menu
    // raises them; every message list connects them to its context actions (the flag is not
    // used) ----
    void mentionContextPeer(bool flag);
    void setMsgToCategory(bool flag);
    void storeToOrvoCloud(bool flag);
    void replyMessage(bool flag);
    void openArticle(bool flag);
    void updateContextLink();
    void openContextFile(bool flag);
    void openContextUrl(bool flag);
    void openSharedUrl(bool flag);
    void openAttentionContextImage(bool flag);
    void saveContextImage(bool flag);
    void saveContextFile(bool flag);
    void saveAttentionContextImage(bool flag);
    void copyContextImage(bool flag);
    void copyContextText(bool flag);
    void copyContextUrl(bool flag);
    void copySelectedText(bool flag);
    void copyAttentionContextImage(bool flag);
    void cancelContextDownload(bool flag);
    void showContextInFolder(bool flag);
    void forwardContextMessage(bool flag);
    void deleteContextMessage(bool flag);
    void remoteDestroyContextMessage(bool flag);
    void addContextToAttention(bool flag);
    void groupContextMessageStatusFetch(bool flag);

public:
    // ---- target chooser, confirmation layers, drops (mainwidget_hider.cpp) ----
    // Opens the target chooser (HistoryHider) for a job: n < 0 sends the files of the global
    // send-paths list, n = 0 forwards the message under the context menu, n > 0 the
    // selection; a contact's card; a link with a text; the browser helper's article.
    void forwardLayer(int n);
    void shareContactLayer(Xmpp::Peer *contact);
    void shareUrlLayer(const QString &link, const QString &text);
    void forwardArticleLayer(QString articleContent);
    // Installs a chooser in place of the one up, which starts hiding. While the passcode lock
    // is on the new one is deleted and its job dropped. In the narrow layout the chooser stays
    // hidden and the chat list slides in as the list of targets.
    void hiderLayer(HistoryHider *hider);
    HistoryHider *hider() const { return _hider; }
    // Whether a target chat is being chosen; with `withConfirm`, for a job that asks first.
    bool selectingPeer(bool withConfirm = false) const;
    bool selectingPeer() const override { return selectingPeer(false); }
    // A chat picked in the chat list, offered to the chooser; in the narrow layout its
    // question is asked in a modal box.
    void offerPeer(const QString &peerName);
    // That box, or null.
    ConfirmBox *forwardConfirm() const { return _forwardConfirm; }
    // The delete question: n < -1 cancels the upload of the message under the context menu,
    // n = -1 deletes it, n >= 0 the n selected messages; answered by the shared-files page
    // while one is open, else by the chat screen. The remote-destroy question: n < 0 the
    // message under the context menu, else the n selected ones.
    void deleteLayer(int n);
    void remoteDestroyLayer(int n);
    // One-line tips with an OK button.
    void showGroupNotFoundLayer();
    void showCommentsTooMuchLayer();
    void showSelfCardHintLayer();
    void showGroupDismissedLayer();
    void showTimeoutLayer();
    // Drops onto the chat list: what the chat screen takes of dragged data (0: nothing), and
    // a drop onto a chat, where dragged messages are forwarded and anything else opens the
    // chat and goes to the chat screen as dropped files.
    int getDragState(const QMimeData *data) const;
    void onFilesOrForwardDrop(const QString &peerName, const QMimeData *data);
    void dialogsActivate() override;

    // ---- HistoryHiderHost ----
    QWidget *hiderParent() override { return this; }
    // Forwarding and link sharing (mainwidget_forward.cpp). onShareUrl puts the link, a line
    // feed and the text (selected) into the chat's draft and opens it.
    bool onForward(const QString &peerName, ForwardWhatMessages what) override;
    bool onShareUrl(const QString &peerName, const QString &link, const QString &text) override;
    void onShareContact(const QString &peerName, Xmpp::Peer *contact) override;
    void onShareArticle(const QString &peerName) override;
    void onSendPaths(const QString &peerName) override;
    void onSendFiles(const QString &peerName, QStringList files) override;
    void noHider(HistoryHider *hider) override;

public:
signals:
    void peerNameChangedSignal(Xmpp::Peer *peer, const QString &oldName, const QString &oldChars);
    void peerPhotoChangedSignal(Xmpp::Peer *peer);
    void dialogsUpdated();
    void showPeerAsync(Xmpp::PeerName peer, QString msgUid);
    void fetchGroupMsgStatusSignal(QString group, QString msgUid);
    void resendMsg(QString peer, QString msgUid);
    void showPeerProfileRequested(QString peerName);

public slots:
    void showPeerHistoryAsync(Xmpp::PeerName peer, QString msgUid);
    void onParentResize(const QSize &size);
    void dialogsCancelled();
    void onTopBarClick();
    void onCacheBackground();

    // ---- the session's signals (mainwidget_events.cpp) ----
    void onXmppOnline();
    void onNewPeerAdded(QString name);
    void onGroupUpdated(Xmpp::Group *group);
    void onUserUpdated(Xmpp::User *user);
    void onPeerRemoved(Xmpp::Peer *peer);
    void onGroupMembersRemoved(Xmpp::Peer *group, QStringList members);
    void reloadData();
    void onSelfOrvoChanged();
    void onLoginConflict(XmppAuthFailCode code);
    void updateInforms();
    void newMessageReceived(Xmpp::Message *message);
    void msgRecvReceiptReceived(QString peer, QString uid);
    void msgReadReceiptReceived(QString peer, QString uid);
    void msgBurntReceiptReceived(QString peer, QStringList uids);
    void msgGroupSomeReadReceiptReceived(QString group, QString uid);
    void msgGroupAllReadReceiptReceived(QString group, QString uid);
    void msgGroupSomeBurntReceiptReceived(QString group, QString uid);
    void msgGroupAllBurntReceiptReceived(QString group, QString uid);
    void msgRemoteDestroyReceived(QString peer, QStringList uids);
    void peerRemoteDestroyReceived(QString peer, QString who, quint64 time);
    void onDeleteLocalMsgReceived(QString peer, QStringList uids);
    void onDeleteSessionReceived(QString peer);
    // A delete the server refused or never answered: the user is told that it held here only.
    void onDeleteSessionMsgsFailed(QString peer, QString info);
    void onDeleteSessionFailed(QString peer, QString info);
    void onCleanSessionUnreadReceived(QString peer);
    void onDeleteAllSessions();
    void onLogsCollection(QString collectId, QString startTime, QString endTime);
    void onSslFatalError();
    void onGroupMessageReadStatusFetched(QString id, QString group, int burnType,
                                         QStringList unread, QStringList read);
    void onUserSubscribedReqeust();
    void onGroupsJoinRequest();
    void onLoadedDepartment();
    void onIncomingVoipCall(QString peer, QString callId, QString subject, QString caller,
                            QList<QVariant> callees, bool video, bool conference);
    void onSessionOrvoCloudCapacityUpdate(bool ok, QString peer, QString info);
    void onTranslateAttention(QString from, QString body);
    void onReceiveAttention(QString peer);
    void onReceiveReply(QString peer);
    void onReceiveAt(QString peer);
    void onSubscribeChannelResult(QString channel, int code, QString info);
    void onUnsubscribeChannelResult(QString channel, int code, QString info);
    void onPeersSubscribedChannelsAdded(QString channel);
    void onPeersSubscribedChannelsRemoved(QString channel);
    void onPeersSubscribedBotsAdded(QString bot);
    void onPeersSubscribedBotsRemoved(QString bot);
    void onPeerUnreadUpdate(QString peer);
    // A chat with history on the service holds nothing after the sign-in's pulls: its row.
    void onChatHeldEmpty(QString peer, qulonglong time);
    void onResendMsg(QString peer, QString msgUid);
    void onFetchGroupMsgStatus(QString group, QString msgUid);
    void onShowPeerProfile(QString peerName);
    void updateOnlineDisplay();
    void onSubscribedReqeustPop();
    void onSeaweedCloudDiskFull();
    void onSeaweedUploadFileError(QString text);
    void onSeaweedGroupUploadFileError(QString text);
    void onGroupVoteExportFeedback(QString path);
    void audioPlayProgress(const AudioMsgUid &audio);
    void webPagesUpdate();

    // ---- slots: back stack, side panel and relays ----
    void searchInPeer(Xmpp::Peer *peer);
    void onPhotosSelect();
    void onVideosSelect();
    void onSongsSelect();
    void onDocumentsSelect();
    void onAudiosSelect();
    void onLinksSelect();
    // The side panel's closing slide ended.
    void onSideBarClosed();

    // ---- slots: layout, focus, start-up, links, presence ----
    void onExit();
    void onResetOrvoConfirmed();
    void onUpdateNotifySettings();
    void setVideoConference(LayeredWidget *box);
    bool destoryVideoConference(LayeredWidget *box);
    void showVideoConference();
    void onVoipConfSelectSure(QString name, QString subject, QStringList members, bool direct,
                              QString groupName);
    void onVideoReady(QString peer);
    void onIncomingCall(QString peer, bool isVideo);

    // ---- slots: sending, read reports, session reactions ----
    // The result of one read report (the session's handler form: result, peer, uid).
    void historyWasRead(Xmpp::XmppResult result, QString peerName, QString uid);
    // The result of sending a chat message.
    void chatMessageSent(Xmpp::XmppResult result, QString uid);
    // The user confirmed the resend of the peer's failed message uid.
    void resendFailedMsg(QString peer, QString uid);
    // The upload result of the collected debug logs.
    void onLogsSent(CloudFileResult result, QString filePath, CloudFileKey key, QString fid);
    // Looks the sharing application up on the application server for the share message uuid;
    // on success the completed card is kept for that message (takeCompletedShare) and stored
    // as the pending share request as well.
    void searchShareParth(QString appid, QString uuid);
    QString takeCompletedShare(const QString &uuid);

    // ---- slots: routing of session events ----
    // The user agreed to add the user asked for from outside as a friend, or to apply to the
    // group asked for from outside.
    void onAddRequestedUserSure(QString name);
    void onJoinRequestedGroupSure(QString group);

    // ---- slots: topic side panel ----

    // ---- slots: media downloads and playback ----
    void videoLoadProgress(OrvoCloudFileDownloader *loader);
    void videoLoadFailed(OrvoCloudFileDownloader *loader, bool started, CloudFileResult result);
    void documentLoadProgress(OrvoCloudFileDownloader *loader);
    void documentLoadFailed(OrvoCloudFileDownloader *loader, bool started, CloudFileResult result);
    void onAudioDownloadSucceed(QString id);
    // Only the loaded count is kept (32 bits); the total is not used.
    void onAudioDownloadProgress(QString id, quint64 loaded, quint64 total);
    void onAudioDownloadFailed(QString id);
    // Starts the failed download again, to the same file.
    void videoLoadRetry();
    void documentLoadRetry();

    // ---- slots: the chat screen ----

    // ---- slots: target chooser, confirmation layers, drops ----
    // The narrow layout's question was cancelled (no box) or destroyed (that box): the
    // chooser goes back to its prompt.
    void onForwardCancel(QObject *box = nullptr);
    // The chat screen opened a chat: the top bar follows, the chat's row is repainted.
    void onHistoryShown(History *history, QString msgUid);
    void audioLoadRetry();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Grabs of the page shown now and of the top bar, for a slide.
    QPixmap grabInner();
    QPixmap grabTopBar();
    void updateBackButton();
    // Closes the settings page and the window's layer, when there is a window.
    void hideSettings();
    // Pushes the history entry of the chat screen being left.
    void pushHistoryEntry();
    // Hides, clears and hands to deferred deletion a page that another replaces.
    static void dropPage(MainPage *page);
    void connectSession();
    // Repaints the chat-list row of the chat left for a page.
    void dlgUpdated();

    TWindow *_window = nullptr;
    bool _started = false;
    QMap<QString, HistoryItem *> _toForward;
    QMap<QString, bool> _webPagesUpdated;
    QTimer _webPageUpdater;
    SingleTimer _updateMutedTimer;

    Animation _a_show;
    ContentSlide _showSlide;

    int _dialogsWidth;
    MainDialogsHost _dialogsHost{this};
    DialogsHost *_previousDialogsHost = nullptr;
    MainDialogs *_dialogs = nullptr;
    MainHistory *_history = nullptr;
    QPointer<MainProfile> _profile;
    QPointer<MainOverview> _overview;
    MainTopBar *_topBar = nullptr;
    MainSideBar *_sideBar = nullptr;

    StackItems _stack;
    Xmpp::Peer *_peerInStack = nullptr;
    QString _msgInStack;
    int _mediaTypeMask = 0;

    SingleTimer _onlineTimer, _onlineDisplayTimer, _idleFinishTimer;

    QPixmap _cachedBackground;
    QRect _cachedFor, _willCacheFor;
    int _cachedX = 0, _cachedY = 0;
    SingleTimer _cacheBackgroundTimer;

    TaskQueue _logsQueue;
    QTimer _requestReminderTimer;

    App::MainContentTargets *_previousTargets = nullptr;
    HistoryHost *_previousHost = nullptr;
    HistoryHighlight *_previousHighlight = nullptr;
    App::BackgroundWatcher *_previousWatcher = nullptr;

    // ---- state: back stack, side panel and relays ----
    void showSideBar();
    void switchMediaType(MediaOverviewType type);
    void createMediaTypeDropdown();
    // Hangs the chooser on the top bar's media-type button while an overview is shown, takes
    // it off (and hides it) otherwise; run whenever a page opens or closes.
    void updateMediaTypeOwner();
    Dropdown *_mediaType = nullptr;
    QPointer<QWidget> _mediaTypeOwner;

    // ---- state: layout, focus, start-up, links, presence ----
    // Shows the running call box as the window's held layer; `lock` holds the call-box mutex
    // and is released first.
    void showCallBoxLocked(QMutexLocker &lock);
    // The "nv://msg_url" form: the shared address and text from the query.
    void openShareLink(const QString &query);

    int _contentScrollAddToY = 0;
    std::unique_ptr<App::WallPaper> _background;
    bool _lastWasOnline = false;
    uint64 _lastSetOnline = 0;
    bool _idle = false;
    mutable QMutex _callBoxMutex;
    QPointer<LayeredWidget> _callBox;
    QString _conferenceName;
    QVariantList _conferenceCallees;

    // ---- state: sending, read reports, session reactions ----
    // Read reports on their way, by peer; the mutex is never held while the session runs.
    QMap<QString, QStringList> _readRequests;
    QMutex _readRequestsMutex;
    int _categoryFilings = 0;
    // Share cards completed by their lookups, by message uid, until the chat screen takes them.
    QMap<QString, QString> _completedShares;
    std::unique_ptr<LogsUploadOwner> _logsOwner;
    LogsUploadOwner *_previousLogsOwner = nullptr;

    // ---- state: routing of session events ----
    // Opens the chat of a peer asked for from outside, placed in the chat list at now.
    void openRequestedChat(const QString &name);
    // Repaints everything that shows the peer (top bar, chat screen, its row).
    void peerShownUpdated(Xmpp::Peer *peer);
    // The open chat shows its senders as they are named and pictured now: the message items
    // of `sender` (of every sender when null) measure their sender line again, laid out anew
    // when one grew; with `drawOnly` they are only drawn again (a new photo).
    void sendersShownUpdated(const Xmpp::Peer *sender, bool drawOnly);
    // A tip of a channel or bot subscribed from this client, announced as a new message.
    void announceSubscribedTip(const QString &name, Xmpp::Peer *peer, int tipType);
    // A friend or group request: a tray tip now and the reminder every minute.
    void remindRequest(const QString &text);

    QString _groupStatusRequestId;
    uint64 _groupStatusRequestMs = 0;

    // ---- state: topic side panel ----

    // ---- state: media downloads and playback ----
    // The download a failure box retries.
    QString _retryId, _retryFileName;
    std::unique_ptr<App::MediaDownloadReceiver> _mediaReceiver;
    // The message list's host and the animated pictures' content, for the content's life.
    std::unique_ptr<MainContentSeams> _seams;
    App::MediaDownloadReceiver *_previousMediaReceiver = nullptr;

    // ---- state: the chat screen ----

    // ---- state: forwarding ----
    // A forward's media without a local copy is told once per forward (see forwardFile).
    void missingLocalCopy(const QString &peerName);
    // Repaints the chat screen when it shows the peer.
    void peerMessagesUpdated(const QString &peerName);
    Text _toForwardFrom, _toForwardText;
    // While finishForwarding walks: missing copies are only counted.
    bool _forwardingBatch = false;
    bool _forwardMissing = false;

    // ---- state: target chooser, confirmation layers, drops ----
    // Asks the chooser's question in a modal box (the narrow layout).
    void showForwardConfirm();
    QPointer<HistoryHider> _hider;
    // Cleared by its own destroyed() (a guarded pointer would be null by then).
    ConfirmBox *_forwardConfirm = nullptr;
};

// Counts a tag into a recent list: an equal text gets one use more (past 16,384 every count
// above 1 is halved) and moves up past entries used no more often; a new text, after the list
// was cut to 63 entries, is appended with one use and moves up past entries used once.
void incrementRecentHashtag(RecentHashtagPack &recent, const QString &tag);
