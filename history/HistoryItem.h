#pragma once

// The layout base of history items and media elements, the history item base, the unread
// bar, the media element base, the block that holds items, and the factory that makes the
// concrete items.
//
// An item sits in a block of its history (the block owns it) or is detached (the item
// registry owns it); either way it is registered under its peer's name and its uuid from
// creation until its destructor, which unregisters it. Two-pass layout: initDimensions()
// fixes the natural width and the minimum height, resize(width) the height at a width.
//
// User-interface thread only.

#include "core/ITextLink.h"
#include "core/types.h"
#include "history/HistoryTypes.h"
#include "ui/images/animatedgif.h"
#include "ui/images/images.h"
#include "ui/text/text.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

class History;
class HistoryBlock;
class HistoryMedia;
class HistoryMessage;
class Painter;
class QRect;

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

// An item is also what the animated-picture player plays in.
class HistoryItem : public HistoryElem, public AnimatedGifItem {
public:
    // From a stored message: sender, date and uuid are the message's.
    HistoryItem(History *history, HistoryBlock *block, Xmpp::Message *message);
    // A service item: the sender is the user of that name (none for an empty one), the
    // message the stored one of that uid (may be none), the uuid the message's or a fresh
    // client id.
    HistoryItem(History *history, HistoryBlock *block, const QString &messageUid,
                const QDateTime &date, const QString &fromName);
    // Leaves the item animations and unregisters the item; the history forgets it as its
    // last message, show-from item and unread bar.
    ~HistoryItem() override;
    HistoryItem(const HistoryItem &) = delete;
    HistoryItem &operator=(const HistoryItem &) = delete;

    // Natural width and minimum height.
    void initDimensions() override = 0;
    // The height at a width.
    virtual int resize(int width) = 0;
    virtual void draw(Painter &p, uint32 selection) const = 0;
    // Whether the item shows a delivery or read check: outgoing items do.
    virtual bool needCheck() const { return out(); }
    virtual bool hasPoint(int x, int y) const;
    // The link and cursor state at a point: none and the default here.
    virtual void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y) const;
    // The text symbol at a point: "upon" the item is symbol 0xFFFF, else 0.
    virtual void getSymbol(uint16 &symbol, bool &afterSymbol, bool &upon, int x, int y) const;
    // The selection of a range: from in the high 16 bits, to in the low.
    virtual uint32 adjustSelection(uint16 from, uint16 to, TextSelectType type) const;
    // message 0, day separator 1, unread bar 2, tips 5.
    virtual int type() const = 0;
    virtual bool serviceMsg() const { return false; }
    virtual void updateMedia(const Xmpp::Message *message, bool detached);
    virtual QString selectedText(uint32 selection) const;
    virtual QString inDialogsText() const;
    // The sender's name as the chat list and the bubble show it (see the .cpp).
    virtual Text dialogName() const;
    virtual void drawInfo(Painter &p, int32 right, int32 bottom, bool selected,
                          InfoDisplayType type, bool over) const;
    virtual void drawName(Painter &p, bool selected, int width) const;
    virtual void drawReply(Painter &p, const HistoryItem *item, int x, int y, int width) const;
    virtual void setViewsCount(int count);
    virtual int getReplyHeight() const { return 0; }
    // The chat list's preview of the item in `rect`; `cacheFor` and `cache` hold the laid-out
    // text between paints.
    virtual void drawInDialog(Painter &p, const QRect &rect, bool active,
                              const HistoryItem *&cacheFor, Text &cache) const = 0;
    virtual QString notificationHeader() const;
    virtual QString notificationText() const = 0;
    virtual bool canForward() const { return true; }
    virtual bool canStoreToOrvo() const { return true; }
    virtual HistoryMedia *getMedia(bool inOverview = false) const;
    virtual void setText(const QString &text, const QList<EntityInText> &entities);
    virtual QString originalText() const;
    virtual QList<EntityInText> originalEntities() const;
    virtual bool textHasLinks() const { return false; }
    // The time and receipt block: widths and texts, none here.
    virtual int infoWidth() const { return 0; }
    virtual int timeLeft() const { return 0; }
    virtual int timeWidth() const { return 0; }
    virtual int viewsWidth() const { return 0; }
    virtual QString timeText() const;
    virtual QString viewsText() const;
    virtual bool pointInTime(int32 right, int32 bottom, int32 x, int32 y,
                             InfoDisplayType type) const;
    virtual bool animating() const { return false; }
    virtual HistoryMessage *toHistoryMessage() { return nullptr; }
    virtual const HistoryMessage *toHistoryMessage() const { return nullptr; }

    // The name of the peer of the item's history (the animated-picture player's question).
    QString peerName() const override;

    Xmpp::Message *message() const { return _message; }
    QString uuid() const { return _uuid; }
    Xmpp::Peer *from() const { return _from; }
    History *history() { return _history; }
    const History *history() const { return _history; }
    HistoryBlock *block() { return _block; }
    const HistoryBlock *block() const { return _block; }
    bool detached() const { return !_block; }
    QDateTime date() const { return _date; }
    qint64 timeStamp() const { return _timeStamp; }
    void setDate(const QDateTime &date);
    void setTimeStamp(qint64 timeStamp) { _timeStamp = timeStamp; }
    int y() const { return _y; }
    void setY(int y) { _y = y; }
    bool getParseArticleState() const { return _parseArticleState; }
    void setParseArticleState(bool state) { _parseArticleState = state; }

    // Sets the block pointer only (the caller puts the item in the block's list).
    void attach(HistoryBlock *block) { _block = block; }
    void detachFast() { _block = nullptr; }
    // Leaves its block with the list's upkeep (separators, unread bar, unread count, heights);
    // it stays registered. Outside a block it only stops being the show-from item.
    void detach();
    // Detaches, stops what plays or transfers for it, leaves the overview indexes and the
    // last message, and deletes the item.
    void destroy();

    // Outgoing: there is a message and it was sent by this account.
    bool out() const;
    // A message item older than the history's read mark is read; otherwise one with a
    // message is unread while the message is, and one without a message counts as unread.
    bool unread() const;
    // The peer of the message's chat; null without a message.
    Xmpp::Peer *with() const;
    bool isReply() const;
    bool security() const;
    bool burn() const;
    bool attention() const;
    // Marks a received voice clip or other media played, once.
    void markMediaRead();
    bool isMediaUnread() const;
    // Incoming items of a group show their sender's name and photo.
    bool displayFromName() const;
    bool displayFromPhoto() const { return displayFromName(); }
    bool notifyByFrom() const;
    bool fromChannel() const { return false; }
    bool hasTextLinks() const { return false; }
    bool hasViews() const { return false; }
    bool isImportant() const { return false; }
    virtual bool canDelete() const { return true; }
    // The sender is this account's own user.
    bool isOrvoCloud() const;

    // The room a text keeps free at the end of its last line for the time and receipt block.
    int skipBlockWidth() const;
    int skipBlockHeight() const;
    QString skipBlock() const;

private:
    // For the destructor, where the concrete item is gone and no virtual call may run: the
    // item leaves its block's list and the heights shrink, without the list's upkeep (which
    // destroy() does while the item is whole).
    void leaveBlockQuietly();

    int _y = 0;
    Xmpp::Peer *_from = nullptr;
    Xmpp::Message *_message = nullptr;
    History *_history = nullptr;
    HistoryBlock *_block = nullptr;
    QDateTime _date;
    QString _uuid;
    qint64 _timeStamp = 0;
    bool _parseArticleState = false;
};

// The chat-list and reply texts of a media message: an outgoing one gives the sent text; an
// incoming one in a group the sender's name, a space and the received text, which reads on
// from the name ("Ada sent you a file"); else the received text.
QString dialogLastText(const QString &name, const QString &sentText, const QString &recvText,
                       bool out, bool group);

// The same for a message whose line is its own text (an article's title, a shared page): in a
// group the sender's name and a colon stand before it, as before a text message
// ("Ada: [Share]Page").
QString dialogContentText(const QString &name, const QString &text, bool out, bool group);

// A media element of a message item: the part of its bubble that shows an attachment or a
// structured payload. Its kind is a HistoryMediaType. It is owned by its item; a width below
// 0 in any operation stands for the width it was last laid out to.
class HistoryMedia : public HistoryElem {
public:
    explicit HistoryMedia(int width = 0) : _width(width) {}

    int W() const { return _width; }
    void setW(int width) { _width = width; }
    // The smaller of the laid-out and the natural width.
    int currentWidth() const { return qMin(_width, _maxw); }

    virtual int type() const = 0;
    virtual QString inDialogsText(const QString &fromName, bool out, bool group) const = 0;
    // The plain text used when messages are copied or quoted.
    virtual QString inHistoryText() const = 0;
    virtual QString dialogLastText(const QString &name, const QString &sentText,
                                   const QString &recvText, bool out, bool group) const;
    virtual bool hasPoint(int x, int y, const HistoryItem *parent, int width = -1) const = 0;
    virtual bool isDisplayed() const { return true; }
    virtual int countHeight(const HistoryItem *parent, int width = -1) const;
    virtual void initDimensions(const HistoryItem *parent) = 0;
    // Takes the smaller of the offered and the natural width; the height stays.
    virtual int resize(int width, const HistoryItem *parent);
    virtual void getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                          const HistoryItem *parent, int width = -1) const = 0;
    virtual void draw(Painter &p, const HistoryItem *parent, bool selected,
                      int width = -1) const = 0;
    virtual bool uploading() const { return false; }
    virtual void regItem(HistoryItem *item);
    virtual void unregItem(HistoryItem *item);
    virtual void updateFrom(const Xmpp::Message *message);
    virtual bool isImageLink() const { return false; }
    virtual bool animating() const { return false; }
    virtual bool hasReplyPreview() const { return false; }
    virtual ImagePtr replyPreview();
    virtual QString getCaption() const;
    virtual bool canForward() { return true; }
    virtual bool canStoreToOrvo() { return true; }

    // A file whose document is a song: it belongs to the songs' overview, not the files'.
    virtual bool songDocument() const { return false; }

private:
    int _width = 0;
};

// The widths of the save button's texts in the style's font and the button's width, shared
// by the file, video and voice media: measured by the first caller, never again (not even
// after a language change). A style width of 0 or below stands for the widest text plus that
// many pixels.
struct MediaSaveButtonWidths {
    int download = 0;
    int openWith = 0;
    int cancel = 0;
    int button = 0;
};
const MediaSaveButtonWidths &mediaSaveButtonWidths();

// The bar above the first unread item: its text counts the unread messages until a count of
// 0 freezes it (the conversation was read while it shows). A full-width strip of a fixed
// height that is never hovered, pressed or selected.
class HistoryUnreadBar : public HistoryItem {
public:
    HistoryUnreadBar(History *history, HistoryBlock *block, int count, const QDateTime &date);

    int type() const override { return HistoryItemUnreadBar; }
    // Copies, the chat list and notifications leave the bar out.
    QString selectedText(uint32 selection) const override;
    void drawInDialog(Painter &p, const QRect &rect, bool active, const HistoryItem *&cacheFor,
                      Text &cache) const override;
    QString notificationText() const override;
    // "N unread messages"; 0 freezes the text as it stands.
    void setCount(int count);
    QString text() const { return _text; }
    bool frozen() const { return _frozen; }

    void initDimensions() override;
    // unreadBarHeight at any width.
    int resize(int width) override;
    void draw(Painter &p, uint32 selection) const override;

private:
    QString _text;
    bool _frozen = false;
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
    // Takes the item out with the list's upkeep: a day separator left without its day goes
    // (the first date block is rebuilt when the oldest day goes), the unread count follows an
    // unread incoming message, the heights shrink, an emptied block is removed (and deleted:
    // the caller touches the block no more).
    void removeItem(HistoryItem *item);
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
    virtual HistoryUnreadBar *createUnreadBar(History *history, HistoryBlock *block, int count,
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
