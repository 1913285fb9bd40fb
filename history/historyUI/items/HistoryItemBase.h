#pragma once

// A row of the group attention panel's tree: the invisible root, the head and tail spacers,
// the day separators, tip lines and one bubble class per kind of message. A node has a key,
// a parent and its children in ascending time order; it never frees its children: the tree
// model that inserted a node frees it.
//
// User-interface thread only.

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class PopupMenu;
class QPainter;

// Traces of the tree's nodes and of the panel's paging, off unless asked for
// (QT_LOGGING_RULES="tessaly.attention.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAttentionTree)

class HistoryItemBase : public QObject {
    Q_OBJECT

public:
    enum HistoryItemType {
        ItemRoot = 0,
        ItemSpace = 1,
        ItemTime = 2,
        ItemTip = 3,
        ItemText = 4,
        ItemImage = 5,
        ItemAudio = 6,
        ItemVideo = 7,
        ItemFile = 8,
        ItemCard = 9,
        ItemVote = 10,
        ItemReview = 11,
        ItemArticle = 12,
        ItemShare = 13,
    };

    enum SentStatus {
        StatusNone = 0,
        StatusFailed = 1,
        StatusSending = 2,
        StatusSingleSent = 3,
        StatusSingleReceived = 4,
        StatusSingleRead = 5,
        StatusSingleFileReceived = 6,
        StatusGroupSent = 7,
        StatusGroupNotBurnt = 8,
        StatusGroupSomeoneRead = 9,
        StatusGroupSomeoneBurnt = 10,
        StatusGroupAllRead = 11,
    };

    // What the delegate hands to a paint: the row in view coordinates and the cursor there.
    struct PaintOption {
        QRect rect;
        QPoint cursorPos;
    };
    // Where a context menu was asked for, in view coordinates.
    struct ShowContextOption {
        QPoint pos;
    };

    HistoryItemBase(QString key, QObject *parent);
    ~HistoryItemBase() override;

    QString key() const { return _key; }
    HistoryItemBase *parentItem() const { return _parentItem; }
    void setParentItem(HistoryItemBase *item) { _parentItem = item; }

    bool isPainted() { return _painted; }
    void markPainted() { _painted = true; }

    // Clamps index to 0 … childCount(), inserts there, adopts the item; the index used.
    int insertChild(int index, HistoryItemBase *item);
    // Takes the child out (not freed); null for an index out of range.
    HistoryItemBase *removeChild(int index);
    int childIndex(HistoryItemBase *item);
    int childCount();
    HistoryItemBase *childAt(int index);
    // -1, 0 or 1 by the sort keys, compared unsigned.
    int compareTo(HistoryItemBase *other);
    // The position among the children that keeps the time order; an item of a timestamp
    // already present goes right after the equal child the binary search meets. -1 for null.
    int indexToInsert(HistoryItemBase *item);
    // Lays this node and its subtree out for a width (pre-order); the subtree's height.
    int resizeChildWidth(int width);

    virtual HistoryItemType itemType() const = 0;
    virtual unsigned long long timestampToCompare() = 0;
    virtual int heightByWidth(int width) = 0;
    virtual void paint(QPainter *painter, const PaintOption &option) = 0;
    // True when pos is over something of the node; shape is set over an active spot.
    virtual bool mouseShape(QPoint pos, Qt::CursorShape &shape);
    // True when the click under pos was handled.
    virtual bool mouseClick(QPoint pos);
    // A new menu for the position (the caller owns it), or null.
    virtual PopupMenu *contextPopMenu(ShowContextOption &option);

signals:
    void heightChanged(HistoryItemBase *item);

private:
    QString _key;
    QList<HistoryItemBase *> _children;
    HistoryItemBase *_parentItem = nullptr;
    bool _painted = false;
};

Q_DECLARE_METATYPE(HistoryItemBase *)
