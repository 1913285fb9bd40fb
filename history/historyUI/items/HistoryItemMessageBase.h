#pragma once

// The common base of the attention tree's message bubbles (item types 4 to 13): the chat and
// the sender, the direction and read flag, the quoted message, the time, the sent status and
// receipt label, the security and attention marks. It lays out and paints the four shared
// pieces of a bubble (avatar, sender name, reply block, info line), remembers where it
// painted them (view coordinates), turns clicks on them into requests of the main content,
// and builds the context menu from a fixed sequence of steps whose entries raise the main
// content's context relays (history/HistoryListContent.h) on this message as context item.
// The content of each kind, the bubble's size and the row height are the derived classes'.
//
// User-interface thread only.

#include "history/historyUI/items/HistoryItemBase.h"
#include "ui/text/text.h"

#include <QRect>
#include <QSize>

class HistoryItemMessageBase : public HistoryItemBase {
    Q_OBJECT

public:
    HistoryItemMessageBase(QString key, QObject *parent);

    void setWith(QString with) { _with = std::move(with); }
    QString with() const { return _with; }
    void setSender(QString sender) { _sender = std::move(sender); }
    QString sender() const { return _sender; }
    void setOut(bool out) { _out = out; }
    bool out() const { return _out; }
    void setIsRead(bool read) { _isRead = read; }
    bool isRead() const { return _isRead; }
    void setIsSecurity(bool on) { _isSecurity = on; }
    bool isSecurity() const { return _isSecurity; }
    void setIsAttention(bool on) { _isAttention = on; }
    bool isAttention() const { return _isAttention; }
    void setSelected(bool on) { _selected = on; }
    bool selected() const { return _selected; }
    void setCanForward(bool on) { _canForward = on; }
    bool canForward() const { return _canForward; }

    void setReply(bool flag, QString content, QString sender, HistoryItemType type);
    bool replyFlag() const { return _replyFlag; }
    QString replySender() const { return _replySender; }
    HistoryItemType replyType() const { return _replyType; }
    // Rebuilds the time text only when the value changes.
    void setTimestamp(unsigned long long ms);
    unsigned long long timestamp() const { return _timestamp; }
    QString timeText() const { return _timeString; }
    // Clears the receipt icon and failed rectangles.
    void setSentStatus(SentStatus status);
    SentStatus sentStatus() const { return _sentStatus; }
    // Rebuilds the receipt text only when it changes; clears the receipt rectangle.
    void setReceipt(QString receipt);
    QString receipt() const { return _receipt; }

    unsigned long long timestampToCompare() override { return _timestamp; }
    // The common rule: a new positive width lays out again; the stored height.
    int heightByWidth(int width) override;

    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    bool mouseClick(QPoint pos) override;

    // The menu steps in order; false for a null menu.
    virtual bool populateContextMenu(PopupMenu *menu, ShowContextOption &option);

    QRect bubbleRect() const { return _bubbleRect; }
    QSize bubbleSize() const { return _bubbleSize; }
    QRect avatarRect() const { return _avatarRect; }
    QRect nameRect() const { return _nameRect; }
    QRect replyNameRect() const { return _replyNameRect; }
    QRect replyContentRect() const { return _replyContentRect; }
    QRect receiptRect() const { return _receiptRect; }
    QRect receiptIconRect() const { return _receiptIconRect; }
    QRect failedRect() const { return _failedRect; }
    int infoWidth() const { return _infoWidth; }

    // The highlight's strength t ms after the message was made the highlighted one: rising
    // over the fade-in, falling over the fade-out; negative once both are over.
    static double highlightFactor(unsigned long long t);

protected:
    // Layout helpers for the derived classes.
    int nameMaxWidth();
    int nameHeightByWidth(int width);
    int replyMaxWidth();
    int replyHeightByWidth(int width);
    QString replyContentByType(HistoryItemType type);
    int skipBlockWidth() const;
    int skipBlockHeight() const;

    // Painting steps; the first three move rect past what they drew.
    void paintAvatar(QPainter *painter, QRect *rect);
    void paintName(QPainter *painter, QRect *rect);
    void paintReply(QPainter *painter, QRect *rect);
    void paintInfo(QPainter *painter, QRect *bubble, bool hovered);
    // The frame's steps 1 to 4: style, highlight, bubble rectangle, avatar and fill. rect
    // gets the bubble's rectangle with its top below the padding.
    void paintBubbleFrame(QPainter *painter, const PaintOption &option, QRect *rect);
    // Steps 7 and 8: the default text style back, the painter restored, the info line.
    void finishBubbleFrame(QPainter *painter, const PaintOption &option);
    // Step 4's fill of the bubble rectangle; a bare picture draws only its shadow.
    virtual void paintBubbleFill(QPainter *painter, const QRect &rect);
    // Where step 8 places the info line: the bubble rectangle unless a kind insets it.
    virtual QRect infoRect() const { return _bubbleRect; }

    // A new menu for the position when populateContextMenu filled it, else null.
    PopupMenu *contextMenuFor(ShowContextOption &option);
    // An entry that makes this message the context item, then raises the content's relay
    // (a SIGNAL() name of contextRelays()).
    void addRelayEntry(PopupMenu *menu, const QString &text, const char *relay);
    bool onBubble(const ShowContextOption &option) const;
    bool inOwnChat() const;
    bool userIsGroupAdmin() const;

    // Menu steps, in the order populateContextMenu runs them.
    virtual bool addAtAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addMove2CloudAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addReplyAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addOpenContextUrlAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addSaveContextAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addCopyContextAction(PopupMenu *menu, ShowContextOption &option);
    virtual void cancelContextDownloadAction(PopupMenu *menu, ShowContextOption &option);
    virtual void showContextInFolderAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addForwardMessageAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addDeleteMessageAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addRemoteDestroyMessageAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addClearSelectAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addToAttantionAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addReadStateAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addSelcectAction(PopupMenu *menu, ShowContextOption &option);
    virtual void addSeeSomebody(PopupMenu *menu, ShowContextOption &option);
    virtual void addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option);
    virtual void addSaveContextActionImpl(PopupMenu *menu, ShowContextOption &option);
    virtual void addCopyContextActionImpl(PopupMenu *menu, ShowContextOption &option);
    virtual void cancelContextDownloadActionImpl(PopupMenu *menu, ShowContextOption &option);
    virtual void showContextInFolderActionImpl(PopupMenu *menu, ShowContextOption &option);

    virtual void updateBubbleWidth() = 0;
    virtual void updateBubbleHeight() = 0;
    virtual void updateHeight() = 0;
    virtual bool needDisplayName() = 0;
    virtual bool needDisplayAvatar() = 0;

    // Sets the height and emits heightChanged when it differs.
    void setHeight(int height);

    int _width = 0;
    int _height = 0;
    QString _senderDisplayName;
    int _senderNameWidth = 0;
    QSize _bubbleSize;
    int _maxBubbleWidth = 0;
    int _minBubbleWidth = 0;
    QRect _bubbleRect;

    QString _with;
    QString _sender;
    bool _out = false;
    bool _isRead = false;
    bool _replyFlag = false;
    QString _replyContent;
    QString _replySender;
    HistoryItemType _replyType = ItemText;
    QString _replyNameCache;
    Text _replyNameText;
    QString _replyContentCache;
    Text _replyContentText;
    QString _replySenderNameCache;
    int _replySenderNameWidth = 0;
    unsigned long long _timestamp = 0;
    QString _timeString;
    Text _timeText;
    int _timeWidth = 0;
    int _infoWidth = 0;
    SentStatus _sentStatus = StatusNone;
    QString _receipt;
    Text _receiptText;
    int _receiptWidth = 0;

    QRect _receiptRect;
    QRect _receiptIconRect;
    QRect _failedRect;
    QRect _avatarRect;
    QRect _nameRect;
    QRect _replyNameRect;
    QRect _replyContentRect;

    bool _isSecurity = false;
    bool _isAttention = false;
    bool _selected = false;
    bool _canForward = false;
};
