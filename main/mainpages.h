#pragma once

// The pages and windows the main content (MainWidget) holds but does not build itself: the
// chat list column, the chat screen, the top bar above a page, the topic side panel, the
// profile page, the shared-files overview, and the group poll and review windows. Each is a
// narrow interface here; the registered MainPages provider makes them. Until one is registered
// the content uses MainPlaceholderPages (main/mainplaceholders.h): the pages this layer builds,
// without the poll and review windows, which the program adds from above.
//
// User-interface thread only.

#include "core/MediaOverviewType.h"
#include "core/types.h"
#include "ui/widgets/twidget.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class DialogRow;
class History;
class HistoryItem;
class LayeredWidget;
class MainWidget;
class QMimeData;
class QPainter;

// The chat screen's signal carries the history as a handle only.
Q_DECLARE_OPAQUE_POINTER(History *)

namespace Xmpp {
class Peer;
}

// The chat list column (DialogsWidget).
class MainDialogs : public TWidget {
    Q_OBJECT

public:
    explicit MainDialogs(QWidget *parent) : TWidget(parent) {}

    // Slides the column in over a picture of what was shown before.
    virtual void animShow(const QPixmap &bgAnimCache) = 0;
    // Scrolls the list to the peer's row (or its searched message).
    virtual void scrollToPeer(const QString &peerId, const QString &msgUid) = 0;
    // The first load of the chat list from the account's databases.
    virtual void loadDialogs() = 0;
    // Whether that load still runs.
    virtual bool dialogsLoading() const = 0;
    // A history's chat-list row is to be created or moved; a row changed. A column without
    // rows repaints.
    virtual void createDialog(History *) { update(); }
    virtual void dlgUpdated(DialogRow *) { update(); }
    // Forgets every row and result: the histories they point at are about to go.
    virtual void destroyData() {}
    // What the content relays to the list. The row of a history's message changed; an item
    // went or another took its place; the neighbours of a chat for stepping through chats
    // (null and empty when none); a message search (in one chat with a peer); the search in
    // one chat; the list back to its top when no filter is entered. A column without rows
    // or searches repaints or does nothing.
    virtual void dlgUpdatedByUid(History *, const QString &) { update(); }
    virtual void itemRemoved(HistoryItem *) {}
    virtual void itemReplaced(HistoryItem *, HistoryItem *) {}
    // The senders' names the previews show changed (the organisation's departments arrived):
    // every preview is laid out again.
    virtual void previewsChanged() { update(); }
    virtual void peerBefore(const Xmpp::Peer *, const QString &, Xmpp::Peer *&outPeer,
                            QString &outMsgUid) const {
        outPeer = nullptr;
        outMsgUid.clear();
    }
    virtual void peerAfter(const Xmpp::Peer *, const QString &, Xmpp::Peer *&outPeer,
                           QString &outMsgUid) const {
        outPeer = nullptr;
        outMsgUid.clear();
    }
    virtual void searchMessages(const QString &, Xmpp::Peer * = nullptr) {}
    virtual void searchInPeer(Xmpp::Peer *) {}
    // Ends the search in one chat, filter and results with it, unless it is the chat of
    // `keptPeer`: another chat opened or a target being chosen need the whole list.
    virtual void leaveSearchInPeer(const QString &keptPeer = QString()) { Q_UNUSED(keptPeer); }
    virtual void dialogsToUp() {}
    // A peer's display changed: its row repaints. A peer left the account: the search filter
    // is cleared and its rows go. After a security-mode switch: contacts, groups and chats are
    // loaded again from the store. A column without rows repaints or does nothing.
    virtual void onPeerUpdated(Xmpp::Peer *) { update(); }
    virtual void removePeer(Xmpp::Peer *) {}
    // The chat's row leaves the list of chats (the peer stays a contact or a group).
    virtual void removeDialog(Xmpp::Peer *) {}
    virtual void reloadLists() {}

public slots:
    // Focuses the list.
    virtual void activate() = 0;
    // Clears the filter (a target chosen through it was served); true when there was one.
    virtual bool onCancelSearch() { return false; }

signals:
    // Escape in the list.
    void cancelled();
};

// The chat screen (HistoryWidget): always there, showing one peer's chat or nothing.
class MainHistory : public TWidget {
    Q_OBJECT

public:
    explicit MainHistory(QWidget *parent) : TWidget(parent) {}

    // The open chat's peer, or null.
    virtual Xmpp::Peer *peer() const = 0;
    // The message the chat is shown at; empty at its own position.
    virtual QString msgUid() const = 0;
    // The message uids that the return button goes back through.
    virtual QList<QString> replyReturns() const = 0;
    virtual void setReplyReturns(const QString &peer, const QList<QString> &returns) = 0;
    // Saves the state of the chat it leaves and opens the peer's chat (an empty id: none).
    virtual void showPeerHistory(const QString &peerId, const QString &msgUid) = 0;
    // Slides in over pictures of the old page and top bar; backwards with `back`.
    virtual void animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache,
                          bool back) = 0;
    virtual void animStop() = 0;
    virtual void updateScrollColors() = 0;
    virtual void topBarClick() = 0;
    virtual void activate() = 0;
    // The open chat's messages changed (one was dropped): its list is painted again.
    virtual void peerMessagesUpdated() { update(); }
    // The peer's messages were removed: its chat-list row takes its preview from the last
    // stored message again.
    virtual void reloadLastMessage(const QString &peer) { Q_UNUSED(peer); }
    // What the content relays to the chat screen; a screen without messages ignores them.
    // An item of the open chat went, another took its place, or must be repainted.
    virtual void itemRemoved(HistoryItem *) {}
    virtual void itemReplaced(HistoryItem *, HistoryItem *) {}
    virtual void msgUpdated(const QString &, const HistoryItem *) {}
    virtual void newUnreadMsg(History *, HistoryItem *) {}
    virtual void historyCleared(History *) {}
    // The open chat is reported read (`force`: also while the window is not active); the
    // window was shown again.
    virtual void historyWasRead(bool) {}
    virtual void windowShown() {}
    // Refreshes the reply preview, dropping a reply to a vanished message.
    virtual void updateReplyTo(bool) {}
    // Remembers where the return button comes back to after following a reply.
    virtual void pushReplyReturn(HistoryItem *) {}
    // Milliseconds since the highlight of that message started (0: another or none); stops it.
    virtual uint64 animActiveTime(const QString &) const { return 0; }
    virtual void stopAnimActive() {}
    virtual void updateAfterDrag() {}
    // The message area in the screen's own coordinates.
    virtual QRect historyRect() const { return rect(); }
    virtual void contactsReceived() {}
    // What it takes of dragged data (0: nothing; else files or image data), and takes dropped
    // files or image data into the open chat.
    virtual int getDragState(const QMimeData *) const { return 0; }
    virtual void onFilesDrop(const QMimeData *) {}
    // What the target chooser hands on once a chat is chosen: the card of `contact` and the
    // files of the global send-paths list sent to the peer's chat, and files uploaded into the
    // open chat as a PrepareMediaType (4: documents). Shows the open chat's end at once.
    virtual void onShareContact(const QString &peerName, Xmpp::Peer *contact) {
        Q_UNUSED(peerName);
        Q_UNUSED(contact);
    }
    virtual void onSendPaths(const QString &peerName) { Q_UNUSED(peerName); }
    virtual void uploadFiles(const QStringList &files, int type) {
        Q_UNUSED(files);
        Q_UNUSED(type);
    }
    virtual void fastShowAtEnd() {}
    // The history is shown at its end when it opens next (the open one scrolls there now).
    virtual void historyToDown(History *) {}
    // The session's orders for the chat screen: the pinned-message bar of the open chat is
    // refreshed (`force`: even when unchanged); messages destroyed by the peer's order (by
    // uid, or every message of `user` in the chat up to `time`, all bits set: no limit); the
    // messages of members removed from a group. A screen without messages ignores them.
    virtual void updatePinner(bool force) { Q_UNUSED(force); }
    virtual void msgRemoteDestroyReceived(const QString &peer, const QStringList &uids) {
        Q_UNUSED(peer);
        Q_UNUSED(uids);
    }
    virtual void peerRemoteDestroyReceived(const QString &peer, const QString &user, quint64 time) {
        Q_UNUSED(peer);
        Q_UNUSED(user);
        Q_UNUSED(time);
    }
    virtual void onDeleteHistoryByGroupMembers(const QString &group, const QStringList &members) {
        Q_UNUSED(group);
        Q_UNUSED(members);
    }

    // What sending asks of the chat screen. A message to a peer whose key bundle is not known
    // waits on the screen until the session answers the bundle query; false when this screen
    // holds no waiting list (the message could then never go out). At the end of the session
    // every waiting message is reported failed. Whether the chat of `peer` is the open one
    // and its list allows sending.
    virtual bool insertMsgUidToSendAfterKeyBundle(const QString &peer, const QString &uid) {
        Q_UNUSED(peer);
        Q_UNUSED(uid);
        return false;
    }
    virtual void failParkedMessages() {}
    virtual bool canSendMessages(Xmpp::Peer *peer) const {
        Q_UNUSED(peer);
        return false;
    }
    // The attachment road as resending and forwarding use it: each builds, stores and shows a
    // new media message in the chat of `peerName` (the open chat when empty) and returns its
    // uid, empty when refused or when the screen has no attachment road. uploadImage scales the
    // picture as the chat screen sends pictures; uploadPhotoContent takes the full image and
    // its thumbnail as they are.
    virtual QString uploadAudioContent(const QByteArray &bytes, int seconds, bool attention,
                                       const QString &replyTo, const QString &peerName) {
        Q_UNUSED(bytes);
        Q_UNUSED(seconds);
        Q_UNUSED(attention);
        Q_UNUSED(replyTo);
        Q_UNUSED(peerName);
        return QString();
    }
    virtual QString uploadImage(const QImage &image, const QString &replyTo,
                                const QString &peerName) {
        Q_UNUSED(image);
        Q_UNUSED(replyTo);
        Q_UNUSED(peerName);
        return QString();
    }
    virtual QString uploadPhotoContent(const QImage &full, const QImage &thumb, bool attention,
                                       const QString &replyTo, const QString &peerName) {
        Q_UNUSED(full);
        Q_UNUSED(thumb);
        Q_UNUSED(attention);
        Q_UNUSED(replyTo);
        Q_UNUSED(peerName);
        return QString();
    }
    virtual QString uploadVideoPath(const QString &path, const QImage &thumb, bool attention,
                                    const QString &replyTo, const QString &peerName) {
        Q_UNUSED(path);
        Q_UNUSED(thumb);
        Q_UNUSED(attention);
        Q_UNUSED(replyTo);
        Q_UNUSED(peerName);
        return QString();
    }
    virtual QString uploadDocumentPath(const QString &path, bool attention, const QString &replyTo,
                                       const QString &peerName) {
        Q_UNUSED(path);
        Q_UNUSED(attention);
        Q_UNUSED(replyTo);
        Q_UNUSED(peerName);
        return QString();
    }

    // What the content's layout, focus, start and presence ask of the chat screen; a screen
    // without these parts keeps the answers given here.
    // Focus inside the open chat (its composer).
    virtual void setInnerFocus() { activate(); }
    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() {}
    // The title's status line for the space from `left`, `width` wide.
    virtual void updateOnlineDisplay(int left, int width) {
        Q_UNUSED(left);
        Q_UNUSED(width);
    }
    // Whether the open chat counts as being read.
    virtual bool isActive() const { return peer() && !isHidden(); }
    // Closes the attention panel; at once with `fast`.
    virtual void hideAttention(bool fast) { Q_UNUSED(fast); }
    // The content started.
    virtual void start() {}
    // Whether a floating panel of the chat covers the rectangle (global coordinates).
    virtual bool contentOverlapped(const QRect &globalRect) const {
        Q_UNUSED(globalRect);
        return false;
    }

    // ---- deleting, remote destroy, the selection and the panels ----
    // What the top bar and the conversation operations ask of the chat screen; a screen
    // without messages has no selection, no panels and nothing to delete.
    // The selection's actions: forward it, ask to delete or destroy it remotely, file it into
    // a cloud category, clear it.
    virtual void onForwardSelected() {}
    virtual void onDeleteSelected() {}
    virtual void onRemoteDestroySelected() {}
    virtual void onMoveToCategorySelected() {}
    virtual void onClearSelected() {}
    // The wholly selected messages by uid (nothing for a text selection).
    virtual void fillSelectedItems(QMap<QString, HistoryItem *> &selection, bool forDelete) {
        Q_UNUSED(selection);
        Q_UNUSED(forDelete);
    }
    // The group's member panel (opens or closes) and the attention panel.
    virtual void onGroupMembers() {}
    virtual void showAttention() {}
    virtual bool isInAttention() const { return false; }
    // The stored messages of the peer leave the message registry: those uids (an empty list:
    // the whole chain), or the senders' messages older than `before`.
    virtual void deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids) {
        Q_UNUSED(peer);
        Q_UNUSED(uids);
    }
    virtual void deleteMessages(const QString &peer, const QStringList &senders, uint64 before) {
        Q_UNUSED(peer);
        Q_UNUSED(senders);
        Q_UNUSED(before);
    }
    // Hands the remote destroy of those messages (an empty list: the whole conversation) to
    // the session; false when it could not be queued.
    virtual bool remoteDestroyMessages(const QString &peer, const QStringList &uids) {
        Q_UNUSED(peer);
        Q_UNUSED(uids);
        return false;
    }
    // An item's size may have changed (null: the open chat's sizes).
    virtual void itemResized(HistoryItem *item, bool scrollToIt) {
        Q_UNUSED(item);
        Q_UNUSED(scrollToIt);
        update();
    }
    // Lays itself out again for its current size.
    virtual void relayout() { update(); }
    // The title of the open chat in the top bar, `over` its hover value, leaving
    // `decreaseWidth` pixels at the right for the bar's buttons.
    virtual void paintTopBar(QPainter &p, double over, int decreaseWidth) {
        Q_UNUSED(p);
        Q_UNUSED(over);
        Q_UNUSED(decreaseWidth);
    }

    // ---- what forwarding asks of the chat screen ----
    // The reply being written is dropped; the forwarding bar shows the messages waiting
    // (updateForwarding) or goes (forwardingCancelled, the chat screen's own
    // cancelForwarding). A screen without these keeps no bar.
    virtual void cancelReply(bool lastKeyboardUsed) { Q_UNUSED(lastKeyboardUsed); }
    virtual void updateForwarding(bool force) { Q_UNUSED(force); }
    virtual void forwardingCancelled() {}
    // The open chat's draft (its history's) into the composer, its link preview parsed again
    // with `parseLinks`.
    virtual void applyDraft(bool parseLinks) { Q_UNUSED(parseLinks); }

public slots:
    // A peer's display must be refreshed.
    virtual void peerUpdated(Xmpp::Peer *peer) = 0;
    // The answers of the delete and remote-destroy questions: the message under the context
    // menu, or the selection. A screen without messages has nothing to delete.
    virtual void onDeleteContextSure() {}
    virtual void onDeleteSelectedSure() {}
    virtual void onRemoteDestroyContextSure() {}
    virtual void onRemoteDestroySelectedSure() {}

signals:
    // Escape in the chat: focus goes back to the chat list.
    void cancelled();
    // A chat was opened (at the message).
    void historyShown(History *history, QString msgUid);
};

// The bar above the chat screen, a profile or an overview (TopBarWidget).
class MainTopBar : public TWidget {
    Q_OBJECT

public:
    explicit MainTopBar(QWidget *parent) : TWidget(parent) {}

    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() {}
    // Decides again which buttons show for what the content shows.
    virtual void showAll() { update(); }
    // The selection of the chat screen or the overview: its size (0: none) and whether it may
    // be deleted and forwarded.
    virtual void showSelected(unsigned count, bool canDelete, bool canForward) {
        Q_UNUSED(count);
        Q_UNUSED(canDelete);
        Q_UNUSED(canForward);
        update();
    }
    // A page slides in: the buttons hide until it ends.
    virtual void startAnim() {}
    virtual void stopAnim() { showAll(); }
    // The chat screen opened or closed its attention panel.
    virtual void updateAttentionBtn(bool) { showAll(); }
    // The button the overview's media-type chooser opens from; null for a bar without one.
    virtual QWidget *mediaTypeButton() { return nullptr; }

signals:
    void clicked();
};

// The topic side panel (SideBarWidget), bound to one peer at a time.
class MainSideBar : public TWidget {
    Q_OBJECT

public:
    explicit MainSideBar(QWidget *parent) : TWidget(parent) {}

    // The peer it is bound to; empty when none.
    virtual QString sideBarWith() const = 0;
    // Forgets its peer and what it showed.
    virtual void clear() = 0;
    // Shows one member's messages in a group, or one hashtag topic's messages in a chat;
    // reloads only when the chat or the member or topic differs from what it shows, and is
    // left empty by an empty argument. A panel that cannot show messages has nothing to load.
    virtual void setPeer(const QString &, const QString &) {}
    virtual void setTopic(const QString &, const QString &) {}
    // Places itself in `area` (content coordinates): over its right three quarters in the
    // wide layout, over all of it in the narrow one.
    virtual void setBoundings(const QRect &area, bool wide) {
        setGeometry(wide ? area.adjusted(area.width() / 4, 0, 0, 0) : area);
    }
    // When hidden: shows itself and slides in from the right.
    virtual void animationShow() { show(); }
    virtual void removeMsgByID(const QString &) {}

signals:
    // Its closing slide has ended.
    void closeFinished();
};

// What a profile page and an overview have in common.
class MainPage : public TWidget {
    Q_OBJECT

public:
    explicit MainPage(QWidget *parent) : TWidget(parent) {}

    virtual Xmpp::Peer *peer() const = 0;
    virtual int lastScrollTop() const = 0;
    // Slides in over pictures of the old page and top bar; backwards with `back`; at the
    // scroll position (-1: its own).
    virtual void animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache, bool back,
                          int lastScrollTop) = 0;
    // Lets go of what it shows before it is deleted.
    virtual void clear() = 0;
    virtual void topBarClick() = 0;
    virtual void updateScrollColors() {}
    // The window crossed the wide-mode width (cWideMode()).
    virtual void updateWideMode() {}
    // Takes the keyboard focus where the page wants it.
    virtual void activate() { setFocus(); }
    // The page's title in the top bar (see MainHistory::paintTopBar).
    virtual void paintTopBar(QPainter &p, double over, int decreaseWidth) {
        Q_UNUSED(p);
        Q_UNUSED(over);
        Q_UNUSED(decreaseWidth);
    }

protected:
    // Escape and the back key go back as the top bar's back arrow does.
    void keyPressEvent(QKeyEvent *e) override;
};

// The profile page of a peer (ProfileWidget).
class MainProfile : public MainPage {
    Q_OBJECT

public:
    explicit MainProfile(QWidget *parent) : MainPage(parent) {}
};

// The shared-files overview of a peer (OverviewWidget).
class MainOverview : public MainPage {
    Q_OBJECT

public:
    explicit MainOverview(QWidget *parent) : MainPage(parent) {}

    virtual MediaOverviewType type() const = 0;
    virtual void switchType(MediaOverviewType type) = 0;
    // The category it shows (-2 a chat's files, -3 the own chat's view of all single chats,
    // -4 a channel's articles, 0 and above the own cloud categories).
    virtual int64 category() const = 0;
    virtual int lastWidth() const = 0;
    // Shows at once, without a slide.
    virtual void fastShow(bool back, int lastScrollTop) = 0;
    // What the content relays to the overview; one without lists ignores them.
    virtual void itemRemoved(HistoryItem *) {}
    virtual void msgUpdated(const QString &, const HistoryItem *) {}
    virtual void updateAfterDrag() {}
    virtual void itemResized(HistoryItem *, bool) {}
    // The top bar's actions on the overview's selection; an overview without lists has none.
    virtual void onForwardSelected() {}
    virtual void onDeleteSelected() {}
    virtual void onRemoteDestroySelected() {}
    virtual void onMoveToCategorySelected() {}
    virtual void onClearSelected() {}
    virtual void onCleanFileSelected() {}
    virtual void uploadFileToOrvoCloud() {}
    // The whole files selected in the overview, by message uid (forwarding takes them).
    virtual void fillSelectedItems(QMap<QString, HistoryItem *> &items, bool forDelete) {
        Q_UNUSED(items);
        Q_UNUSED(forDelete);
    }

public slots:
    // The answers of the delete question while the overview is open: the file under the
    // context menu, or the selection.
    virtual void onDeleteContextSure() {}
    virtual void onDeleteSelectedSure() {}
};

// A group's poll or review window (GroupVoteBox, GroupReviewBox): a top-level window.
class MainGroupWindow : public QWidget {
    Q_OBJECT

public:
    MainGroupWindow() : QWidget(nullptr) {}

    virtual QString groupName() const = 0;
};

class MainPages {
public:
    virtual ~MainPages();

    virtual MainDialogs *createDialogs(MainWidget *parent) = 0;
    virtual MainHistory *createHistory(MainWidget *parent) = 0;
    virtual MainTopBar *createTopBar(MainWidget *parent) = 0;
    virtual MainSideBar *createSideBar(MainWidget *parent) = 0;
    // `fromRequest`: opened from an incoming contact request.
    virtual MainProfile *createProfile(MainWidget *parent, Xmpp::Peer *peer, bool fromRequest) = 0;
    virtual MainOverview *createOverview(MainWidget *parent, Xmpp::Peer *peer,
                                         MediaOverviewType type, int64 category) = 0;
    // Null when the window cannot be made.
    virtual MainGroupWindow *createGroupVote(const QString &group, uint64 pollId) = 0;
    virtual MainGroupWindow *createGroupReview(const QString &group, uint64 reviewId) = 0;
};

// The registered provider, else the placeholders. Not owned; the setter returns the provider
// it replaces (null for the placeholders) and null restores the placeholders.
MainPages *mainPages();
MainPages *setMainPages(MainPages *pages);

// The browser helper window as the main content opens links in it (ChannelWebBroswer, a layer
// above): whether the helper is installed, a page by address (with the session's access token
// when `withToken`), and a channel article. The program registers them at start; without them
// there is no helper and every link goes to the system's handler.
struct BrowserHelperOpeners {
    std::function<bool()> installed;
    std::function<void(const QString &url, bool withToken)> showByUrl;
    std::function<void(const QString &userName, const QString &channelId, const QString &articleId,
                       const QString &articlesJson)>
        showChannelArticle;
    // The JSON of the article the helper shows now (empty when none).
    std::function<QString()> currentArticleContent;
};

const BrowserHelperOpeners &browserHelperOpeners();
// Returns the openers it replaces; empty openers mean no helper.
BrowserHelperOpeners setBrowserHelperOpeners(BrowserHelperOpeners openers);

// The separate windows and the boxes the content opens that layers above build: the channels'
// top-article window and the workspace window (top-level windows), the chooser of the members
// of a conference started from a group (a box for the window's layer, kind 4 with video, 3
// without), the contact request offered to a user. Each returns null when the program has
// none.
class MainFeatureBoxes {
public:
    virtual ~MainFeatureBoxes();

    virtual QWidget *createTopArticles(int width) = 0;
    virtual QWidget *createWorkspace(const QString &title) = 0;
    virtual LayeredWidget *createConferenceChooser(const QString &name, int kind,
                                                   Xmpp::Peer *group) = 0;
    // The box that offers a contact request to the user (SubscribeUserBox).
    virtual LayeredWidget *createSubscribeUserBox(Xmpp::Peer *user) {
        Q_UNUSED(user);
        return nullptr;
    }
    // The box of the pending contact requests and join applications (ApplicationInformBox);
    // its Profile link calls `openProfile` with the peer of the row.
    virtual LayeredWidget *
    createApplicationInformBox(std::function<void(Xmpp::Peer *)> openProfile) {
        Q_UNUSED(openProfile);
        return nullptr;
    }
    // The list box of the contact dialogs over `names` (peer type 2: the group's members, to
    // pick its new owner), titled `title`; null when the program has none.
    virtual LayeredWidget *createSimpleListBox(const QStringList &names, int peerType,
                                               Xmpp::Peer *group, const QString &title) {
        Q_UNUSED(names);
        Q_UNUSED(peerType);
        Q_UNUSED(group);
        Q_UNUSED(title);
        return nullptr;
    }
    // The one-field editor of the alias the own account gives a contact (SetUserAliasBox),
    // showing `alias`; null when the program has none.
    virtual LayeredWidget *createSetUserAliasBox(const QString &user, const QString &alias) {
        Q_UNUSED(user);
        Q_UNUSED(alias);
        return nullptr;
    }
    // The one-field editor of a group's name or Orvo ID (PropertySetBox): `check` gets the
    // trimmed text on submit and returns whether the request went out (the box then closes);
    // on false it shows `error` when that was set.
    using PropertyCheck = std::function<bool(const QString &text, QString *error)>;
    virtual LayeredWidget *createPropertySetBox(const QString &title, const QString &placeholder,
                                                const QString &value, PropertyCheck check) {
        Q_UNUSED(title);
        Q_UNUSED(placeholder);
        Q_UNUSED(value);
        Q_UNUSED(check);
        return nullptr;
    }
    // The application to join `group`, with a comment (JoinGroupBox).
    virtual LayeredWidget *createJoinGroupBox(Xmpp::Peer *group) {
        Q_UNUSED(group);
        return nullptr;
    }
    // The picker of users to invite into the group `group` (InviteToGroupPeerSelectBox).
    virtual LayeredWidget *createInviteToGroupBox(const QString &group, int width) {
        Q_UNUSED(group);
        Q_UNUSED(width);
        return nullptr;
    }
    // The square chosen of `picture`, uploaded as the photo of `peerName` (PhotoCropBox).
    virtual LayeredWidget *createPhotoCropBox(const QImage &picture, const QString &peerName) {
        Q_UNUSED(picture);
        Q_UNUSED(peerName);
        return nullptr;
    }
    // The QR code box (QRCodeBox): the server's picture as Base64 (`image` true) or a text it
    // encodes itself.
    virtual LayeredWidget *createQRCodeBox(const QString &content, bool image) {
        Q_UNUSED(content);
        Q_UNUSED(image);
        return nullptr;
    }
};

// The registered provider, or null: then the content opens none of them and logs it. Not
// owned; the setter returns the provider it replaces.
MainFeatureBoxes *mainFeatureBoxes();
MainFeatureBoxes *setMainFeatureBoxes(MainFeatureBoxes *boxes);
