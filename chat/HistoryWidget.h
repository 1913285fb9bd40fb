#pragma once

// The chat screen: the pane of the main content that shows one chat at a time. It owns the
// scroll area with the message list of the open chat (a new list for every chat it opens),
// the composer bar with its floating panels, the reply bar above the composer, the drop
// areas, the scroll-to-end button and the shadows; it keeps each chat's draft, reply and
// place when it leaves it and gives them back when the chat opens again.
//
// The message list calls back through HistoryWidgetBase, the composer through
// MessageFieldDelegate. What it needs of the main content and the window goes through the
// registered ChatScreenHost (chat/ChatScreenHost.h).
//
// The code is split by area: HistoryWidget.cpp construction, visibility, geometry and focus;
// HistoryWidget_open.cpp opening a chat; HistoryWidget_drafts.cpp replies, the return stack
// and drafts; HistoryWidget_list.cpp what is asked of the message list; HistoryWidget_send.cpp
// the composer's callbacks and sending; HistoryWidget_keybundle.cpp the messages waiting for a
// peer's key bundle and the uploads; HistoryWidget_attach.cpp, _files.cpp, _memory.cpp,
// _drop.cpp and _uploads.cpp the attachments (buttons and file checks, messages made of files,
// of pictures and voice in memory, drags and drops, the uploads' results);
// HistoryWidget_delete.cpp deleting, remote destroy, forwarding, selection and the panels;
// HistoryWidget_pinner.cpp the pinned-message bar and the attention panel;
// HistoryWidget_paint.cpp, _follow.cpp and _keys.cpp painting, following the history, keys and
// the pointer.
//
// User-interface thread only, except keyBundleWaiting, guarded by keyBundleMutex.

#include "chat/DragArea.h"
#include "chat/Dropdown.h"
#include "chat/EmojiPan.h"
#include "chat/GroupMemberDropdown.h"
#include "chat/InputToolBar.h"
#include "chat/MentionsDropdown.h"
#include "chat/MessageFieldDelegate.h"
#include "core/taskqueue.h"
#include "files/FileUploadTask.h"
#include "history/AttentionPanel.h"
#include "history/HistoryWidgetBase.h"
#include "storage/messagecursor.h"
#include "ui/animation/animation.h"
#include "ui/text/text.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

class History;
class HistoryInner;
class HistoryItem;
class MessageActionsHost;
class PinnerWidget;

namespace Xmpp {
class Message;
class Peer;
class User;
} // namespace Xmpp

class HistoryWidget : public HistoryWidgetBase, public MessageFieldDelegate {
    Q_OBJECT

public:
    // How long a draft change waits for the next one, and the longest it waits in all.
    static constexpr int kDraftSaveDelayMs = 1000;
    static constexpr int kDraftSaveMaxDelayMs = 5000;

    explicit HistoryWidget(QWidget *parent);
    ~HistoryWidget() override;

    // Wires the main content's upload and share signals (`content`) and the session
    // manager's; unique connections, so a second call adds nothing.
    void initConnection(QObject *content);

    // Opens the chat of `peerName` at `atMsgUid` (empty: its remembered place or its end);
    // an empty or unknown name closes the chat.
    void showPeerHistory(const QString &peerName, QString atMsgUid);

    History *history() const { return _history; }
    Xmpp::Peer *peer() const { return _peer; }
    QString msgUid() const;
    bool canSendMessages(Xmpp::Peer *peer) const;
    bool isActive() const;
    void setInnerFocus();
    QRect historyRect() const { return _scroll.geometry(); }
    void updateAfterDrag();
    void updateWideMode();
    void updateScrollColors();
    void updateControlsVisibility();
    void start() {}
    // The slide-in over pictures of the old page and top bar (backwards with `back`); the
    // controls stay hidden until it ends.
    void animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache, bool back);
    void animStop();
    bool animStep_show(double ms);

    // Replies.
    QString replyToUid() const { return _replyToUid; }
    void updateReplyTo(bool force);
    void updateReplyToName();
    void cancelReply(bool unused = false);
    // The reply-return stack: the item the user came from when following a reply link.
    void clearReplyReturns();
    void pushReplyReturn(HistoryItem *item);
    QList<QString> replyReturns() const { return _replyReturns; }
    void setReplyReturns(const QString &peerName, const QList<QString> &uids);
    HistoryItem *replyReturn() const { return _replyReturn; }
    // An item is about to be freed or replaced: nothing here may point at it afterwards.
    void itemRemoved(HistoryItem *item);
    void itemReplaced(HistoryItem *oldItem, HistoryItem *newItem);

    // Drafts. Each pointer may be null: then the composer's current value is written.
    void writeDraft(QString replyTo, const QString *text, const MessageCursor *cursor,
                    bool *previewCancelled);
    void applyDraft(bool parseLinks);
    // Replaces the composer's text without saving a draft.
    void setFieldText(const QString &text);
    // Marks the composer changed now and writes the draft at once.
    void saveDraftNow();

    // Whether the reply bar is wanted, whether forwarding waits for this chat, whether a
    // share from outside waits.
    bool replyBarWanted() const;
    bool readyToForward() const;
    bool readyToShare() const;

    // The parts, for the main content and for tests.
    HistoryInner *listWidget() const { return _list; }
    ScrollArea *scrollArea() { return &_scroll; }
    InputToolBar *composer() { return &_field; }
    IconedButton *replyCancelButton() { return &_replyCancel; }
    IconedButton *toEndButton() { return &_toEnd; }
    MentionsDropdown *mentionsPanel() { return &_mentions; }
    GroupMemberDropdown *membersPanel() { return &_members; }
    Dropdown *screenShotMenuPanel() { return &_screenShotMenu; }
    Dropdown *attachMenuPanel() { return &_attachMenu; }
    EmojiPan *emojiPanel() { return &_emojiPan; }
    DragArea *documentDropArea() { return &_documentDrop; }
    DragArea *photoDropArea() { return &_photoDrop; }
    PlainShadow *sideShadowWidget() { return &_sideShadow; }
    PlainShadow *topShadowWidget() { return &_topShadow; }
    const QTimer &draftTimer() const { return _saveDraftTimer; }
    const QTimer &highlightTimer() const { return _activeAnimTimer; }
    QString highlightedMsgUid() const { return _activeAnimMsgUid; }
    bool isPreviewCancelled() const { return _previewCancelled; }
    int selectedCount() const { return _selectedCount; }
    bool showAnimationRunning() const { return _showAnimation.animating(); }
    void setDragState(int state) { _dragState = state; }

    // ---- painting, the top bar and the highlight (HistoryWidget_paint.cpp) ----
    // The chat's title with its icons, its status line and the back or forward arrow in the
    // top bar; `over` the arrow's hover (0 to 1), `decreaseWidth` the room of the bar's own
    // buttons at the right. While the screen slides, the two pictures of the top bar.
    void paintTopBar(QPainter &p, double over, int decreaseWidth);
    // Where the top bar's arrow is painted, in the bar: forward at the right in the wide
    // layout, back at the left in the narrow one.
    QRect topBarArrowRect() const;
    void paintPartHistory(QPainter &) {}
    // A click on the top bar: the chat list in the narrow layout, nothing in the wide one.
    void topBarClick();
    // The status line under the title (the arguments are not used); no periodic refresh.
    void updateOnlineDisplay(int x, int w);
    void updateOnlineDisplayTimer() {}
    const Text &titlePeerText() const { return _titlePeerText; }
    // Whether a floating panel of the screen covers the rectangle (global coordinates).
    bool contentOverlapped(const QRect &globalRect) const;
    // The water mark of a group: its picture and text, built again only when either changes.
    void repaintWaterMark();
    const QPixmap &waterMarkPicture() const { return _waterMark; }
    QString waterMarkString() const { return _waterMarkText; }
    // The open chat's list takes the whole history again (for that peer, or the open one).
    void peerMessagesUpdated(const QString &peerName);
    void peerMessagesUpdated();
    // How long the highlight of that message has run (0: another or none); ending it.
    uint64 animActiveTime(const QString &uid) const;
    void stopAnimActive();

    // ---- following the history (HistoryWidget_follow.cpp) ----
    // The open list jumps to its end (the history is not looked at).
    void fastShowAtEnd(History *history);
    // The history is next shown at its end; the open one scrolls there now.
    void historyToDown(History *history);
    // A new incoming message of the history: read at once or counted unread.
    void newUnreadMsg(History *history, HistoryItem *item);
    void historyWasRead(bool force);
    void historyCleared(History *history);
    void contactsReceived();
    void windowShown();
    // A history emptied of its loaded messages takes the peer's last stored one again.
    void reloadLastMessage(const QString &peerName);

    // The pinned-message bar of the open group and the attention panel
    // (HistoryWidget_pinner.cpp). updatePinner creates or refreshes the bar, in security mode
    // only; the argument is not used.
    void updatePinner(bool force = false);
    PinnerWidget *pinnerWidget() const { return _pinner; }
    AttentionPanel *attentionPanel() const { return _attention; }
    // The attention subsystem hands over its panel of the open group: the screen places it
    // over the message list and owns it until hideAttention.
    void setAttentionPanel(AttentionPanel *panel);
    // An item of the open chat changed: the list repaints it and the pinned bar follows it.
    void msgUpdated(const QString &peer, const HistoryItem *item);

    // HistoryWidgetBase.
    void updateTopBarSelection() override;
    void onListEscapePressed() override;
    bool isInAttention() const override { return _attention != nullptr; }
    void hideAttention(bool immediately) override;
    // Controls, scroll area size, read state and focus, once a chat is shown.
    void doneShow() override;
    void updateToEndVisibility() override;

    // MessageFieldDelegate.
    void onFieldUploadImage(const QImage &image, PrepareMediaType type, const QString &text,
                            bool flag) override;
    void onFieldUploadFile(const QString &path, PrepareMediaType type, bool flag) override;
    void onFieldSend(bool ctrlShiftEnter) override;
    void onFieldCancelled() override;
    void onFieldTabbed() override;
    void onFieldResize() override;
    void onFieldFocused() override;
    void onFieldTextChange() override;
    void onFieldSpacedReturnedPasted() override;
    void onFieldLinksChanged() override;
    void onFieldVSrolled() override;
    void onFieldCursorChanged() override;
    void onFieldContentChanged() override;
    void onDocumentBtnClick() override;
    void onPhotoBtnClick() override;
    void onScreenShotBtnClick() override;
    void onAtBtnClick() override;
    bool canShowAtBtn() override;
    void onVideoCallBtnClick() override;
    bool canShowVideoCallBtn() override;
    void onSendBtnClick() override;
    void onMuteUnmuteBtnClick() override;
    void onGroupVoteBtnClick() override;
    void onGroupReviewBtnClick() override;
    bool canShowGroupFeatureBtn() override;
    void onAudioRecordDone(QByteArray data, int samples, QString text) override;
    void onClickURL(QString url) override;
    void onClickText(QString text) override;
    void onAudioRecordDoneFor(const QString &peerName, QByteArray data, int samples) override;

    // ---- the key-bundle wait and the uploads (HistoryWidget_keybundle.cpp) ----
    // Parks a message to `peerName` until that peer's key bundle is known; a uid already
    // waiting for the peer is not parked twice, so no message goes out twice.
    void insertMsgUidToSendAfterKeyBundle(const QString &peerName, const QString &uid);
    // Takes the peer's waiting uids, in parking order; empty when none wait.
    QStringList takeMsgUidsToSendAfterKeyBundle(const QString &peerName);
    // Every parked message is reported as timed out (failed, so it can be resent) and the
    // list is emptied: parked messages do not outlive the session.
    void failParkedMessages();
    // Hand the stored media message's files to the uploader (the thumbnail first for a video
    // and an image sent as a document, the full image first for an image from memory).
    // Nothing for an unknown uid or a message of another type; without an uploader the message
    // is reported failed.
    void execUploadPhotoContent(const QString &uid);
    void execUploadVideo(const QString &uid);
    void execUploadPhotoDocument(const QString &uid);
    void execUploadDocument(const QString &uid);
    void execUploadAudioContent(const QString &uid);
    // Whether the peer's last forced reply was answered: never, for every peer.
    bool lastForceReplyReplied(const QString &peerName) const;
    // The uploader's callbacks for one message of an upload kind: the group form's result for
    // an image from memory, a video and an image sent as a document, the single form's for a
    // document and a voice clip, and the progress of each file.
    enum class UploadKind { PhotoContent, Video, PhotoDocument, Document, AudioContent };
    struct UploadCallbacks {
        FilesUploadDone groupDone;
        FileUploadDone singleDone;
        FileUploadProgress progress;
    };
    UploadCallbacks uploadCallbacks(UploadKind kind, const QString &uid);

    // ---- sending from the composer (HistoryWidget_send.cpp) ----
    // The group attention rule: an attention message may go out in the peer's chat when it is
    // a group that lets its members send top messages, or whose owner or one of whose managers
    // is the own account; never in any other chat.
    static bool attentionAllowed(Xmpp::Peer *peer);
    // The mention list kept for a group's composer text while another chat is open.
    QStringList mentionListOf(const QString &groupName) const {
        return _mentionLists.value(groupName);
    }
    // A share message of the share request `shareJson` into the chat of `peerName` (the open
    // chat when empty): built, stored and shown, then sent once its application is looked up.
    void sendShareMessage(const QString &shareJson, const QString &peerName);

    // ---- mentions, the line above the composer, hooks (HistoryWidget_mentions.cpp,
    // HistoryWidget_share.cpp) ----
    // Shows, refilters or hides the completion list for the "@" or "#" word at the cursor.
    void checkMentionDropdown();
    // The label a mention of the user shows after its "@": the display name, elided to 450
    // pixels of the composer's font. The mention list keeps a member whose text holds either.
    static QString mentionLabel(const Xmpp::User *user);
    // The line above the composer: its cancel cross stays only for a reply or a forward.
    void updatePreview();
    void updateNotifySettings();
    // Whether the list stands at the top of an important message: never.
    bool atTopImportantMsg(int &bottomUnderScrollTop) const;
    void onThumbDocumentUploaded(const QString &uid, const QString &key, quint64 size);
    const QTimer &previewTimer() const { return _previewTimer; }

    // ---- attachments (HistoryWidget_attach.cpp: buttons, file checks, voice clips;
    // HistoryWidget_drop.cpp: drags and drops; HistoryWidget_files.cpp: messages built from
    // files; HistoryWidget_memory.cpp: messages built from pictures and bytes in memory) ----
    // Entry operations return the new message's uid, or empty when nothing will be sent. A
    // peer name names the target chat; the rules of what may be sent there are that peer's.
    // Empty names the open chat.
    void uploadFiles(const QStringList &paths, PrepareMediaType type);
    void uploadFilePath(const QString &path, PrepareMediaType type, QString replyTo,
                        QString peerName);
    // The files passed from outside (cSendPaths) into the chat of the peer.
    void onSendPaths(const QString &peerName);
    QString uploadAudioContent(const QByteArray &data, int duration, bool attention,
                               QString replyTo, QString peerName);
    // Bytes of a file handed over by the composer, cached first, then sent from the cache file.
    void uploadFileContent(const QByteArray &content, PrepareMediaType type);
    void uploadPhotoPath(const QString &path, QString replyTo, QString peerName);
    QString uploadDocumentPath(const QString &path, bool attention, QString replyTo,
                               QString peerName);
    QString uploadPhotoDocumentPath(const QString &path, const QImage &thumbnail, bool attention,
                                    QString replyTo, QString peerName);
    QString uploadVideoPath(const QString &path, const QImage &preview, bool attention,
                            QString replyTo, QString peerName);
    QString uploadPhotoContent(const QImage &full, const QImage &thumbnail, bool attention,
                               QString replyTo, QString peerName);
    // A picture from a drop, the composer or a capture, scaled, into the open chat.
    void uploadImage(const QImage &image, const QString &text, bool flag, QString replyTo);
    // What dragged data is: 0 nothing to drop, 1 files, 2 small pictures, 3 image data.
    int getDragState(const QMimeData *data) const;
    int dragState() const { return _dragState; }
    QStringList getMediasFromMime(const QMimeData *data) const;
    void updateDragAreas();
    // Data dropped onto the open chat's row in the chat list.
    void onFilesDrop(const QMimeData *data);

    bool eventFilter(QObject *obj, QEvent *e) override;
    void grabStart() override;
    void grabFinish() override;

    // ---- deleting, remote destroy, forwarding, selection, panels (HistoryWidget_delete.cpp) ----
    // What the registered MessageActionsHost asks and does for them: chat/MessageActionsHost.h.
    // The list's actions (HistoryWidgetBase); the context ones act on App::contextItem().
    void forwardMessage() override;
    void onForwardSelected() override;
    void deleteMessage() override;
    void onDeleteSelected() override;
    void remoteDestroyMessage() override;
    void onRemoteDestroySelected() override;
    void selectMessage() override;
    void onClearSelected() override;
    void onClearOneSelected() override;
    void groupMessageStatusFetch() override;
    // No self-destroying message is selected (an empty selection may be forwarded); false
    // without a message list.
    bool selectedCanForward();
    // The list's whole-message selection by uid; untouched without a list.
    void fillSelectedItems(QMap<QString, HistoryItem *> &selection, bool forDelete = true);
    // The forwarding bar goes, or follows whether forwarding waits for this chat.
    void cancelForwarding();
    void updateForwarding(bool unused = false);
    // The group's member panel opens or closes; the attention panel opens (a group only).
    void onGroupMembers();
    void showAttention();
    // The message registry forgets the peer's messages (an empty list: all of them), or the
    // senders' messages older than `before`.
    void deleteMessages(Xmpp::Peer *peer, const QVector<QString> &uids);
    void deleteMessages(const QString &peerName, const QStringList &senders,
                        unsigned long long before);
    // The session's remote destroy; false when it could not be queued.
    bool remoteDestroyMessages(const QString &peerName, const QStringList &uids);
    // Opens the chat and sends the contact's card into it; the card into the open chat.
    void onShareContact(const QString &peerName, Xmpp::Peer *contact);
    void shareContact(Xmpp::Peer *contact, bool unused = false, QString text = QString());
    // An item's size changed (null: every item's).
    void itemResized(HistoryItem *item, bool scrollToIt);

signals:
    void cancelled();

public slots:
    void activate();
    void updateScrollerSize();
    void onReplyToMessage() override;
    void onReplyForwardPreviewCancel();
    void onDraftSave(bool delayed = false);
    void onDraftSaveDelayed();
    void onAnimActiveStep();
    void onHistoryToEnd();
    void onCancel();
    // Sends the composer's text (Ctrl+Shift+Enter sends the same), replying to `replyTo`, else
    // to the reply bar's message.
    void onSend(bool ctrlShiftEnter = false, QString replyTo = QString());
    void onPreviewParse();
    void onMentionHashtagOrBotCommandInsert(QString str, QString jid = QString()) override;
    void onChooseMember(PeerName name);
    void onDocumentSelect();
    void onPhotoSelect();
    void onScreenShotWithAppSelect();
    void onScreenShotWithoutAppSelect();
    void onPhotoDrop(DroppedMimeData data);
    void onDocumentDrop(DroppedMimeData data);
    void onHistoryMsgPulled(Xmpp::Peer *peer);
    // ---- painting and following the history ----
    void peerUpdated(Xmpp::Peer *data);
    // Messages destroyed by their sender's order: by uid, or every message of `user` in the
    // chat up to `timestamp` (all bits set: every one).
    void msgRemoteDestroyReceived(QString peer, QStringList uids);
    void peerRemoteDestroyReceived(QString peer, QString user,
                                   qulonglong timestamp = qulonglong(-1));
    void onGroupTopRequested(QString groupname);
    void onGroupTopConfirmed(QString groupname);
    void onMsgAttentionChanged(QString groupname, QString uuid);
    void onPinnerSetId();
    void onPinnerClose();
    void onSupportGroupWaterMarkChanged();
    void onPeerBundleKeyQueried(bool result, QString peerName);
    void onPhotoUploaded(QString msgUID, QString fid, QString thumbFid, qulonglong cloudRealSize);
    void onDocumentUploaded(QString msgUID, QString fid, QString thumbFid,
                            qulonglong cloudRealSize);
    void onAudioUploaded(QString msgUID, QString fid, qulonglong cloudRealSize);
    void onVideoUploaded(QString msgUID, QString fid, QString thumbFid, qulonglong cloudRealSize);
    void onPhotoProgress(QString msgUID);
    void onDocumentProgress(QString msgUID);
    void onAudioProgress(QString msgUID);
    void onVideoProgress(QString msgUID);
    void onPhotoFailed(QString msgUID);
    void onDocumentFailed(QString msgUID);
    void onAudioFailed(QString msgUID);
    void onVideoFailed(QString msgUID);
    void onParseShareSuccess(QString msgUID);
    void onParseShareFailed(QString msgUID);
    // The link preview's timer: there is no link preview to fetch.
    void onPreviewTimeout();

    // The answers of the delete and remote-destroy questions (the selection, the context
    // message); the selection's filing into a cloud category; the messages of members
    // removed from a group.
    void onDeleteSelectedSure();
    void onDeleteContextSure();
    void onRemoteDestroySelectedSure();
    void onRemoteDestroyContextSure();
    void onMoveToCategorySelected();
    void onDeleteHistoryByGroupMembers(QString groupName, QStringList members);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    // Keys and the pointer (HistoryWidget_keys.cpp). A null move event recomputes the hover
    // of the reply bar's text at the cursor's place.
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // What is asked of the message list (HistoryWidget_list.cpp).
    void makeList(const QString &atMsgUid);
    void deleteList();
    bool listCanSend() const;
    bool listIsActive() const;
    bool listHasTextSelection() const;
    QString listMsgUid() const;
    void listShowAt(const QString &uid);
    void listSetMsgUid(const QString &uid);
    void listSetFocus();
    void listShow();
    // The list after the scroll area's size changed: at the end when it was there, else at
    // `distance` from the content's bottom to the scroll top.
    void listResized(bool widthChanged, bool wasAtBottom, qint64 distance);
    void listDragActionUpdate(const QPoint &screenPos);
    void listItemRemoved(HistoryItem *item);
    void listItemReplaced(HistoryItem *oldItem, HistoryItem *newItem);
    int listWidth() const;

    // After deleted or destroyed items went: sizes and the layer (HistoryWidget_delete.cpp).
    void itemsGone(MessageActionsHost *host);
    bool sendRemoteDestroy(MessageActionsHost *host, const QString &peerName,
                           const QStringList &uniqueIds);
    bool remoteDestroyStillAllowed(MessageActionsHost *host, Xmpp::Peer *peer,
                                   const QMap<QString, HistoryItem *> &items);
    // The pinned bar's side of item removal and replacement (HistoryWidget_pinner.cpp).
    void pinnerItemRemoved(HistoryItem *item);
    void pinnerItemReplaced(HistoryItem *oldItem, HistoryItem *newItem);

    void startHighlight(const QString &uid);
    void saveOpenChat();
    void restoreDraft();
    void hideComposer();
    // The composer's cursor into a draft cursor, and back (as a change by code).
    void fillCursor(MessageCursor &cursor) const;
    void applyCursor(const MessageCursor &cursor);
    void updateField();

    // Attachments.
    void raiseWindow() const;
    // The peer an entry goes to: the named one, else the open chat's; null when none.
    Xmpp::Peer *attachTarget(const QString &peerName) const;
    // Whether a drop into the open chat is refused by its group's modes.
    bool dropRestricted() const;
    // An information box on the window's layer; held: only its button closes it.
    void showAttachBox(const QString &text, bool held) const;
    // The attention flag after the group rule, the attention panel closed first when set.
    bool attentionFor(Xmpp::Peer *peer, bool attention);
    // A message made of a file: refused (empty uid) or built, stored, shown and handed on.
    enum class FileEntry { Document, PhotoDocument, Video };
    QString enterFile(FileEntry kind, const QString &path, const QImage &thumbnail, bool attention,
                      const QString &replyTo, const QString &peerName);
    // What a message made of bytes in memory keeps until its cache files are written.
    struct MemoryEntry {
        QString uid, peerName, prefix;
        bool security = false, attention = false;
        // The reply uid given, and the composer's reply as it was when the bytes came.
        QString replyTo, composerReply;
        // A picture: its thumbnail's size; a voice clip: its bytes and seconds.
        QSize thumbSize;
        QByteArray voice;
        int duration = 0;
    };
    void photoCached(const MemoryEntry &entry, const QList<QString> &paths,
                     const QList<QString> &names, const QList<qint64> &sizes);
    void audioCached(const MemoryEntry &entry, const QString &path, const QString &name,
                     qint64 size);
    // Registers and shows a new media message, then uploads it, or parks it and asks for its
    // peer's key bundle.
    void storeAndUpload(Xmpp::Message *message, UploadKind kind, bool cancelComposerReply);
    // An upload's end (HistoryWidget_uploads.cpp): the stored message gets its cloud keys and
    // storage description and is sent; or it is failed.
    void completeUpload(UploadKind kind, const QString &uid, const QString &key,
                        const QString &thumbKey, quint64 size);
    void failUpload(UploadKind kind, const QString &uid);
    // Painting (HistoryWidget_paint.cpp).
    void paintBackground(Painter &p, const QRect &r);
    void paintWaterMark(Painter &p);
    void drawField(Painter &p);
    void paintEmptyChat(Painter &p);
    void paintSelectChat(Painter &p);
    void paintSlide(Painter &p);
    // The text of the water mark, empty when none is painted.
    QString waterMarkWanted() const;
    // Focus after the selection changed: the list where the composer may not take it.
    bool listWantsFocus() const;
    // Following (HistoryWidget_follow.cpp): the read mark of the peer's history no later than
    // its last message.
    void repairReadMark(const QString &peerName);
    void contentResized(const QString &peerName);
    // Removes from the store the messages `user` wrote in the one-to-one chat `peer` stamped
    // before `before` (all bits set: every one), from the stored chain's message `from`
    // toward the oldest, a slice of the chain at a time (Messages::removeSenderSlice): each
    // turn of the window's thread looks at a bounded number of messages and leaves the rest
    // to the next turn, so that a chat of any length never holds the window. A chat that
    // fits in one slice is done before the call returns.
    void removeSenderMessages(const QString &peer, const QString &user, quint64 before,
                              const QString &from, QSharedPointer<QSet<QString>> seen);
    // Keys (HistoryWidget_keys.cpp): the chat after or before the open one.
    void showNextChat(bool after);
    // The text area of the reply bar, in the screen's coordinates.
    QRect replyTextRect() const;
    void resetDrag();

    // Fields in the order the screen is built.
    QString _replyToUid;
    Text _replyToNameText, _replyToText;
    IconedButton _replyCancel;
    bool _previewCancelled = false;
    HistoryItem *_replyReturn = nullptr;
    QList<QString> _replyReturns;
    Xmpp::Peer *_peer = nullptr;
    // The pinned-message bar and the attention panel; children of the screen, null when none.
    PinnerWidget *_pinner = nullptr;
    // Guarded: the panel slides out and deletes itself when its group's chat is deleted.
    QPointer<AttentionPanel> _attention;
    ScrollArea _scroll;
    HistoryInner *_list = nullptr;
    History *_history = nullptr;
    IconedButton _toEnd;
    MentionsDropdown _mentions;
    GroupMemberDropdown _members;
    InputToolBar _field;
    bool _inReplyHover = false;
    Dropdown _screenShotMenu, _attachMenu;
    EmojiPan _emojiPan;
    int _dragState = 0;
    DragArea _documentDrop, _photoDrop;
    // Starts at 0 rather than at the first chat: the top bar may ask before any chat opens.
    int _selectedCount = 0;
    TaskQueue _fileCacheQueue;
    bool _syntheticFieldChange = false;
    // Set once the destructor runs: a member widget under the pointer that goes sends this
    // screen a leave event while members it would read are already gone.
    bool _tearingDown = false;
    Text _titlePeerText;
    Animation _showAnimation;
    QPixmap _cacheUnder, _cacheOver, _cacheTopBarUnder, _cacheTopBarOver;
    anim::ivalue _coordUnder, _coordOver;
    anim::fvalue _shadowOpacity;
    QString _activeAnimMsgUid;
    QTimer _activeAnimTimer;
    double _activeAnimStart = 0.;
    uint64 _saveDraftStart = 0;
    bool _saveDraftText = false;
    QTimer _saveDraftTimer;
    PlainShadow _sideShadow, _topShadow;
    bool _inGrab = false;
    QHash<QString, QStringList> _mentionLists;
    QPixmap _waterMark;
    QString _waterMarkText;
    QMutex _keyBundleMutex;
    QMap<QString, QStringList> _keyBundleWaiting;
    QTimer _previewTimer;
};
