#pragma once

// The layout base of history items and media elements, the history item base, the block
// that holds items, and the factory that makes the concrete items.
//
// An item sits in a block of its history (the block owns it) or is detached (the item
// registry owns it); either way it is registered under its peer's name and its uuid from
// creation until its destructor, which unregisters it. Two-pass layout: initDimensions()
// fixes the natural width and the minimum height, resize(width) the height at a width.
//
// User-interface thread only.

#include <QDateTime>
#include <QString>
#include <QVector>

class History;
class HistoryBlock;
class HistoryMedia;

namespace Xmpp {
class Message;
class Peer;
} // namespace Xmpp

class HistoryElem {
public:
    virtual ~HistoryElem() = default;

    int minHeight() const { return _minh; }
    int height() const { return _height; }
    void setHeight(int height) { _height = height; }
    int maxWidth() const { return _maxw; }
    void setMaxWidth(int width) { _maxw = width; }

protected:
    int _minh = 0;
    int _height = 0;
    int _maxw = 0;
};

// The item type numbers.
enum HistoryItemType {
    HistoryItemMessage = 0,
    HistoryItemDate = 1,
    HistoryItemUnreadBar = 2,
    HistoryItemTips = 5,
};

class HistoryItem : public HistoryElem {
public:
    // From a stored message: sender, date and uuid are the message's.
    HistoryItem(History *history, HistoryBlock *block, Xmpp::Message *message);
    // A service item: the sender is the user of that name (none for an empty one), the
    // message the stored one of that uid (may be none), the uuid the message's or a fresh
    // client id.
    HistoryItem(History *history, HistoryBlock *block, const QString &messageUid,
                const QDateTime &date, const QString &fromName);
    // Unregisters the item; the history forgets it as its last message and show-from item.
    ~HistoryItem() override;
    HistoryItem(const HistoryItem &) = delete;
    HistoryItem &operator=(const HistoryItem &) = delete;

    virtual void initDimensions() = 0;
    virtual int resize(int width) = 0;
    virtual int type() const = 0;
    virtual bool serviceMsg() const { return false; }
    virtual void updateMedia(const Xmpp::Message *message, bool detached) {
        Q_UNUSED(message);
        Q_UNUSED(detached);
    }
    virtual HistoryMedia *getMedia(bool inOverview = false) const {
        Q_UNUSED(inOverview);
        return nullptr;
    }

    Xmpp::Message *message() const { return _message; }
    QString uuid() const { return _uuid; }
    Xmpp::Peer *from() const { return _from; }
    History *history() const { return _history; }
    HistoryBlock *block() const { return _block; }
    bool detached() const { return !_block; }
    QDateTime date() const { return _date; }
    qint64 timeStamp() const { return _timeStamp; }
    void setDate(const QDateTime &date);
    void setTimeStamp(qint64 timeStamp) { _timeStamp = timeStamp; }
    int y() const { return _y; }
    void setY(int y) { _y = y; }

    // Sets the block pointer only (the caller puts the item in the block's list).
    void attach(HistoryBlock *block) { _block = block; }
    void detachFast() { _block = nullptr; }
    // Leaves its block: taken out of the block's list, the block's and the history's heights
    // lose its height, and the references to it are cleared. It stays registered.
    void detach();

    // Outgoing: there is a message and it was sent by this account.
    bool out() const;
    // A message item older than the history's read mark is read; otherwise one with a
    // message is unread while the message is, and one without a message counts as unread.
    bool unread() const;
    bool hasTextLinks() const { return false; }

private:
    int _y = 0;
    Xmpp::Peer *_from = nullptr;
    Xmpp::Message *_message = nullptr;
    History *_history = nullptr;
    HistoryBlock *_block = nullptr;
    QDateTime _date;
    QString _uuid;
    qint64 _timeStamp = 0;
};

// A media element of a message item. Its kind is a HistoryMediaType.
class HistoryMedia : public HistoryElem {
public:
    virtual int type() const = 0;
    // A file whose document is a song: it belongs to the songs' overview, not the files'.
    virtual bool songDocument() const { return false; }
};

class HistoryBlock {
public:
    explicit HistoryBlock(History *history) : _history(history) {}
    // Deletes its items.
    ~HistoryBlock() { clear(false); }
    HistoryBlock(const HistoryBlock &) = delete;
    HistoryBlock &operator=(const HistoryBlock &) = delete;

    // Empties the list: with `leaveItems` only detaches the items, else deletes them.
    void clear(bool leaveItems);
    // Lays the items out from y 0: each gets the running total as its y; only `resizedItem`
    // is laid out again when one is given, the others keep their heights. `ytransform`, a y
    // inside one of the items, follows that item. Returns the height.
    int geomResize(int width, int *ytransform, HistoryItem *resizedItem);

    QVector<HistoryItem *> items;
    int y = 0;
    int height = 0;
    History *history() const { return _history; }

private:
    History *_history = nullptr;
};

// Makes the concrete items: the message item, the tips item and the day separator. The
// message and service item kinds live above this layer and register their factory at
// start; without one no item is made.
class HistoryItemFactory {
public:
    virtual ~HistoryItemFactory();
    virtual HistoryItem *createMessage(History *history, HistoryBlock *block,
                                       Xmpp::Message *message) = 0;
    virtual HistoryItem *createTips(History *history, HistoryBlock *block,
                                    Xmpp::Message *message) = 0;
    virtual HistoryItem *createDate(History *history, HistoryBlock *block,
                                    const QDateTime &date) = 0;
};

HistoryItemFactory *historyItemFactory();
HistoryItemFactory *setHistoryItemFactory(HistoryItemFactory *factory);

// Registers the item under the peer name (App::historyRegItem). When the registry keeps
// another item of that uuid, the given one is deleted and the kept one returned with
// `returnExisting`, else null. Otherwise the item computes its natural size and is returned.
// Null for an empty name or no item.
HistoryItem *regItem(const QString &peerName, HistoryItem *item, bool returnExisting);

// A day separator for the calendar date of `date` in that block, registered.
HistoryItem *createDayServiceMsg(History *history, HistoryBlock *block, const QDateTime &date);
