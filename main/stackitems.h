#pragma once

// The entries of the main content's back stack: the page that was left, with what it needs to
// come back as it was. A chat keeps its message and the reply returns, a profile its scroll
// position, an overview its type, category, width and scroll position.
//
// User-interface thread only.

#include "core/MediaOverviewType.h"
#include "core/types.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace Xmpp {
class Peer;
}

class StackItem {
public:
    explicit StackItem(Xmpp::Peer *peer) : peer(peer) {}
    virtual int type() const = 0;
    virtual ~StackItem() = default;

    Xmpp::Peer *peer;
};

class StackItemHistory : public StackItem {
public:
    StackItemHistory(Xmpp::Peer *peer, const QString &msgUid, const QList<QString> &replyReturns)
        : StackItem(peer), msgUid(msgUid), replyReturns(replyReturns) {}
    int type() const override { return 0; }

    QString msgUid;
    QList<QString> replyReturns;
};

class StackItemProfile : public StackItem {
public:
    StackItemProfile(Xmpp::Peer *peer, int lastScrollTop)
        : StackItem(peer), lastScrollTop(lastScrollTop) {}
    int type() const override { return 1; }

    int lastScrollTop;
};

// Keeps the overview's category too, so that going back reopens the same one.
class StackItemOverview : public StackItem {
public:
    StackItemOverview(Xmpp::Peer *peer, MediaOverviewType mediaType, int64 category, int lastWidth,
                      int lastScrollTop)
        : StackItem(peer),
          mediaType(mediaType),
          category(category),
          lastWidth(lastWidth),
          lastScrollTop(lastScrollTop) {}
    int type() const override { return 2; }

    MediaOverviewType mediaType;
    int64 category;
    int lastWidth;
    int lastScrollTop;
};

// Owns its entries. An entry taken off the top (takeLast) belongs to the caller, so that
// clearing the stack while the entry is acted on does not free it.
class StackItems {
public:
    bool isEmpty() const { return _items.empty(); }
    int size() const { return int(_items.size()); }
    StackItem *at(int index) const { return _items[size_t(index)].get(); }
    StackItem *top() const { return _items.empty() ? nullptr : _items.back().get(); }
    void push_back(StackItem *item) { _items.emplace_back(item); }
    std::unique_ptr<StackItem> takeLast() {
        std::unique_ptr<StackItem> result = std::move(_items.back());
        _items.pop_back();
        return result;
    }
    void clear() { _items.clear(); }

private:
    std::vector<std::unique_ptr<StackItem>> _items;
};
