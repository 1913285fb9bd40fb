/*
 * Builds a history model from parts with exact sizes, so a test can compare layouts as numbers.
 * World installs a host, factory, services, identity and registry. The factory supplies the model
 * with TestItem objects, and the recording classes write the calls they receive into one shared
 * CallLog. Messages and peers are added through World, after which dump() turns the resulting
 * blocks into text and checkInvariants() walks them for the first broken rule. The log has to
 * outlive the recorders that point to it, and the histories have to be destroyed before the parts
 * installed around them.
 */
#pragma once

// The history model's test world: items of a fixed height per type made by a test factory
// (they count their layouts), a host that records what the history tells the window and its
// content, stored messages, peers in the peer registry, and the invariant checker that every
// test of the history model runs.

#include "app/HistoryRegistry.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "session/message/Message.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/ScopedInstall.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace HistoryWorld {

// Heights at any width above 0: a message 30, a day separator 20, a tips item 25, the unread
// bar 15.
inline int heightOf(int type) {
    switch (type) {
    case HistoryItemMessage: return 30;
    case HistoryItemDate: return 20;
    case HistoryItemUnreadBar: return 15;
    // Tips fall under the default, and so does any other type not listed above, so a new item type
    // measures 25 until it gets a case of its own.
    default: return 25;
    }
}

// A media element of a kind, a song file or not.
class TestMedia : public HistoryMedia {
public:
    TestMedia(int type, bool song) : _type(type), _song(song) {}
    int type() const override { return _type; }
    bool songDocument() const override { return _song; }
    // The verbs are fixed words, so an expected dialog line depends on the sender and the two
    // flags and not on the media kind.
    QString inDialogsText(const QString &from, bool out, bool group) const override {
        return dialogLastText(from, QStringLiteral("sent"), QStringLiteral("got"), out, group);
    }
    QString inHistoryText() const override { return QStringLiteral("[media]"); }
    bool hasPoint(int, int, const HistoryItem *, int) const override { return false; }
    // These are the media's own sizes. TestItem::resize() never asks the media for a height, so an
    // item with media is still 30 high.
    void initDimensions(const HistoryItem *) override {
        _maxw = 200;
        _minh = _height = 50;
    }
    void getState(TextLinkPtr &, HistoryCursorState &, int, int, const HistoryItem *,
                  int) const override {}
    void draw(Painter &, const HistoryItem *, bool, int) const override {}

private:
    int _type;
    bool _song;
};

// An item whose size follows from its type alone. It counts the calls made to it, so a test can
// tell a needed layout from a repeated one.
class TestItem : public HistoryItem {
public:
    TestItem(History *history, HistoryBlock *block, Xmpp::Message *message, int type)
        : HistoryItem(history, block, message), _type(type) {}
    // A day separator has no stored message behind it, so the base gets the date directly and the
    // type is set here, not passed in.
    TestItem(History *history, HistoryBlock *block, const QDateTime &date)
        : HistoryItem(history, block, QString(), date, QString()), _type(HistoryItemDate) {}

    void initDimensions() override {
        ++dims;
        _maxw = 100;
    }
    // A width of 0 or less gives height 0, as for a history not laid out yet. With wrapBelow at
    // 300, a message is 60 high at width 200 and 30 at width 300, since the bound itself does not
    // wrap.
    int resize(int width) override {
        ++layouts;
        _height = width > 0 ? heightOf(_type) : 0;
        // A text that wraps onto a second line below that width.
        if (width > 0 && width < wrapBelow) _height *= 2;
        return _height;
    }
    int type() const override { return _type; }
    HistoryMedia *getMedia(bool) const override { return media.get(); }
    void draw(Painter &, uint32 selection) const override {
        // Painting is const, which is why the two fields written here are mutable.
        ++draws;
        lastSelection = selection;
    }
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    // The uuid serves as the text, so a notification can be traced back to its item.
    QString notificationText() const override { return uuid(); }
    int infoWidth() const override { return info; }
    bool animating() const override { return animates; }

    int layouts = 0;
    int dims = 0;
    // At the default 0 no width is below the limit, so the height never doubles.
    int wrapBelow = 0;
    mutable int draws = 0;
    mutable uint32 lastSelection = 0;
    int info = 0;
    bool animates = false;
    std::unique_ptr<HistoryMedia> media;

private:
    int _type;
};

// Keeps the real bar's constructor, count and text, and replaces just measuring and painting, so
// that the bar takes exactly 15 pixels at any width above 0.
class TestUnreadBar : public HistoryUnreadBar {
public:
    using HistoryUnreadBar::HistoryUnreadBar;
    void initDimensions() override { _maxw = 100; }
    int resize(int width) override {
        _height = width > 0 ? heightOf(HistoryItemUnreadBar) : 0;
        return _height;
    }
    void draw(Painter &, uint32) const override {}
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return text(); }
};

class TestFactory : public HistoryItemFactory {
public:
    // The media is chosen once, while the item is made. An entry put into mediaOf afterwards has
    // no effect on items that already exist.
    HistoryItem *createMessage(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        auto *item = new TestItem(h, b, m, HistoryItemMessage);
        const auto media = mediaOf.find(m->uniqueId());
        if (media != mediaOf.end()) {
            // A QHash iterator's arrow reaches the value, not a key and value pair: first is the
            // media kind and second the song flag.
            item->media = std::make_unique<TestMedia>(media->first, media->second);
        }
        return item;
    }
    // The media kind and song flag of the items of these message uids.
    QHash<QString, QPair<int, bool>> mediaOf;
    HistoryItem *createTips(History *h, HistoryBlock *b, Xmpp::Message *m) override {
        return new TestItem(h, b, m, HistoryItemTips);
    }
    HistoryItem *createDate(History *h, HistoryBlock *b, const QDateTime &date) override {
        return new TestItem(h, b, date);
    }
    HistoryUnreadBar *createUnreadBar(History *h, HistoryBlock *b, int count,
                                      const QDateTime &date) override {
        return new TestUnreadBar(h, b, count, date);
    }
};

// The voice clip that plays (uid and player state) and what the items stopped and cancelled.
class RecordingServices : public HistoryItemServices {
public:
    explicit RecordingServices(TestSupport::CallLog *log) : _log(log) {}
    // Writes through both pointers without a test, so the caller must pass real addresses. It
    // reports success even while clipUid is still empty; a test picks the playing clip by setting
    // the two fields.
    bool currentVoiceClip(QString *uid, int *state) override {
        *uid = clipUid;
        *state = clipState;
        return true;
    }
    void stopPlayer(int kind) override { _log->add(QStringLiteral("stopPlayer %1").arg(kind)); }
    void cancelTransfer(const QString &uid, const QString &key) override {
        _log->add("cancelTransfer " + uid + " " + key);
    }
    QString clipUid;
    int clipState = 1;

private:
    TestSupport::CallLog *_log;
};

// Turns each notification into one line, the method's name followed by its arguments, so a test
// can compare both the calls and their order.
class RecordingHost : public HistoryHost {
public:
    explicit RecordingHost(TestSupport::CallLog *log) : _log(log) {}
    void dlgUpdated(History *h) override { _log->add("dlgUpdated " + h->peerName()); }
    void createDialog(History *h) override { _log->add("createDialog " + h->peerName()); }
    void newUnreadMsg(History *h, HistoryItem *item) override {
        // A missing item is logged as "-", which keeps the line at three words and tells it apart
        // from an item with a uuid.
        _log->add("newUnreadMsg " + h->peerName() + " " + (item ? item->uuid() : QString("-")));
    }
    void historyCleared(History *h) override { _log->add("historyCleared " + h->peerName()); }
    void updateCounter() override { _log->add("updateCounter"); }
    void mediaOverviewUpdated(const QString &peer, int kind) override {
        _log->add(QStringLiteral("mediaOverviewUpdated %1 %2").arg(peer).arg(kind));
    }
    void historyToDown(History *h) override { _log->add("historyToDown " + h->peerName()); }
    void removePartMsgByID(const QString &uid) override { _log->add("removePartMsgByID " + uid); }
    void msgUpdated(const QString &peer, const HistoryItem *item) override {
        // Unlike newUnreadMsg(), this reads the item without a null test, so it needs a real one.
        _log->add("msgUpdated " + peer + " " + item->uuid());
    }
    void notifyClear(History *h) override { _log->add("notifyClear " + h->peerName()); }

private:
    TestSupport::CallLog *_log;
};

using ScopedHistoryRegistry =
    TestSupport::ScopedInstall<App::HistoryRegistry, &App::setHistoryRegistry>;
using ScopedHost = TestSupport::ScopedInstall<HistoryHost, &setHistoryHost>;
using ScopedFactory = TestSupport::ScopedInstall<HistoryItemFactory, &setHistoryItemFactory>;
using ScopedServices = TestSupport::ScopedInstall<HistoryItemServices, &setHistoryItemServices>;

// The registry, host, factory and identity installed for one test; the peers it adds and the
// messages it stores live as long as it does.
struct World {
    // First member, hence built before and destroyed after the host and services, which keep its
    // address.
    TestSupport::CallLog log;
    RecordingHost host{&log};
    TestFactory factory;
    RecordingServices services{&log};
    ScopedServices useServices{&services};
    TestSupport::FakeClientIdentity identity;
    TestSupport::ScopedClientIdentity useIdentity{&identity};
    ScopedHost useHost{&host};
    ScopedFactory useFactory{&factory};
    // Held through pointers so that the addresses message() returns stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<Xmpp::Message>> messages;
    // Declared last: its histories go first, while the host and factory are still there.
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<ScopedHistoryRegistry> useRegistry =
        std::make_unique<ScopedHistoryRegistry>(histories.get());

    ~World() {
        // Left to member order, useRegistry would go before histories, because it is declared
        // after it. Resetting by hand reverses that: the histories go while their registry
        // installation still exists. Host, factory and services are members too, so they outlive
        // this whole body.
        histories.reset();
        useRegistry.reset();
        // The peer registry is not a member of World, so users added by one test would otherwise
        // still be there in the next.
        Xmpp::peerData()->clear();
    }

    Xmpp::User *addUser(const QString &name, int unread = 0, bool push = true) {
        // The registry keeps its own copy.
        Xmpp::User passed(name);
        // The returned pointer is the registry's object. The unread count and push state must be
        // set on it, because `passed` ends with this function.
        Xmpp::User *user = Xmpp::peerData()->addUser(&passed, false);
        user->setUnreadNumber(quint32(unread));
        user->setPushState(push);
        return user;
    }

    // A stored message of the peer at `ms` milliseconds since 1970 (UTC).
    Xmpp::Message *message(const QString &uid, const QString &peer, qint64 ms,
                           Xmpp::Message::MessageDir dir = Xmpp::Message::Recv,
                           Xmpp::Message::ReadStatus read = Xmpp::Message::Unread) {
        auto stored = std::make_unique<Xmpp::Message>(uid);
        stored->setWith(peer);
        // A received message names the peer as its source; a sent one has an empty source.
        stored->setSrc(dir == Xmpp::Message::Recv ? peer : QString());
        stored->setTimestamp(QString::number(ms));
        stored->setDir(dir);
        stored->setReadState(read);
        messages.push_back(std::move(stored));
        // Nothing looks for an existing uid: calling twice with the same one stores two messages.
        return messages.back().get();
    }
};

// Day 0 is 1 March 2026 in local time, so dayMs(1, 1) is 2 March at 01:00. Days roll over month
// ends: 31 gives 1 April and -1 gives 28 February. The noon default stays well away from midnight,
// where a small offset would change the day.
inline qint64 dayMs(int day, int hour = 12) {
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(hour, 0)).toMSecsSinceEpoch();
}

// The blocks as text: "block y=.. h=..", then "  date|msg|tips <uuid> y=.. h=..".
inline QStringList dump(const History *history) {
    // A day separator and one message m1 give "block y=0 h=20", "  date 2026-03-01 y=0 h=20",
    // "block y=20 h=30", "  msg m1 y=0 h=30". Item positions count from their block's top, block
    // positions from the history's.
    QStringList lines;
    for (const HistoryBlock *block : history->blockss()) {
        lines << QStringLiteral("block y=%1 h=%2").arg(block->y).arg(block->height);
        for (const HistoryItem *item : block->items) {
            QString kind = QStringLiteral("msg ") + item->uuid();
            if (item->type() == HistoryItemDate) {
                kind = QStringLiteral("date ") + item->date().date().toString(Qt::ISODate);
            } else if (item->type() == HistoryItemTips) {
                kind = QStringLiteral("tips ") + item->uuid();
            } else if (item->type() == HistoryItemUnreadBar) {
                kind = QStringLiteral("bar ") + static_cast<const HistoryUnreadBar *>(item)->text();
            }
            lines << QStringLiteral("  %1 y=%2 h=%3").arg(kind).arg(item->y()).arg(item->height());
        }
    }
    return lines;
}

// The history model's invariants; empty when they hold, else what broke.
inline QString checkInvariants(const History *history) {
    const QList<HistoryBlock *> &blocks = history->blockss();
    // Collects what the blocks really hold, for the pointer checks at the end.
    QSet<const HistoryItem *> items;
    QVector<const HistoryItem *> list; // after the first date block, without the bar
    int y = 0;
    QDate lastDay;
    for (int b = 0; b < blocks.size(); ++b) {
        const HistoryBlock *block = blocks[b];
        // Must come first: the items[0] below and the last() after the loops rely on no block
        // being empty.
        if (block->items.isEmpty()) return QStringLiteral("block %1 is empty").arg(b);
        if (b == 0 && (block->items.size() != 1 || block->items[0]->type() != HistoryItemDate)) {
            return QStringLiteral("the first block is not one day separator");
        }
        // Blocks lie without gaps: after blocks of 20 and 30, the third must start at 50.
        if (block->y != y)
            return QStringLiteral("block %1 at y %2, not %3").arg(b).arg(block->y).arg(y);
        int iy = 0;
        for (int i = 0; i < block->items.size(); ++i) {
            const HistoryItem *item = block->items[i];
            items.insert(item);
            if (item->block() != block) return "item " + item->uuid() + " names another block";
            if (item->y() != iy) return "item " + item->uuid() + " at a wrong y";
            iy += item->height();
            if (b == 0) {
                // The first block's separator sets the starting day and stays out of `list`, so a
                // second separator for that same day is reported as a repeat.
                lastDay = item->date().date();
                continue;
            }
            if (item->type() == HistoryItemUnreadBar) {
                if (item != history->getUnreadBar()) return QStringLiteral("a stray unread bar");
                // Leaving the bar out of `list` lets it stand between a separator and that day's
                // first message without breaking the day rules. Its height has already been
                // counted in iy.
                continue; // the bar belongs to no day
            }
            list.append(item);
        }
        if (block->height != iy)
            return QStringLiteral("block %1 height is not its items' sum").arg(b);
        y += block->height;
    }
    // With no blocks at all y is still 0, so an empty history must report height 0.
    if (history->getHeight() != y)
        return QStringLiteral("the history height is not the blocks' sum");
    // Starting from 1 March, the run "message 1 March, separator 2 March, message 2 March" passes.
    // Without the separator, the last message differs from lastDay and is reported.
    for (int i = 0; i < list.size(); ++i) {
        const QDate day = list[i]->date().date();
        if (list[i]->type() == HistoryItemDate) {
            if (day == lastDay) return "a separator within one day before " + day.toString();
            // The size test comes first so that list[i + 1] is read only when it exists.
            if (i + 1 == list.size() || list[i + 1]->type() == HistoryItemDate ||
                list[i + 1]->date().date() != day) {
                return "a separator of " + day.toString() + " without its day";
            }
            lastDay = day;
        } else if (day != lastDay) {
            return "no separator before the first item of " + day.toString();
        }
    }
    if (!blocks.isEmpty() && blocks.last()->items.last()->type() == HistoryItemUnreadBar) {
        return QStringLiteral("the unread bar is the last item");
    }
    // A null pointer is fine, and so is a detached item that still names this history. The set is
    // asked by address first, so the item itself is read only when it lies in none of the blocks.
    const auto pointsIn = [&](const HistoryItem *item) {
        return !item || items.contains(item) || (item->detached() && item->history() == history);
    };
    if (!pointsIn(history->getLastMsg())) return QStringLiteral("lastMsg points outside");
    if (!pointsIn(history->getShowFrom())) return QStringLiteral("showFrom points outside");
    if (!pointsIn(history->getUnreadBar())) return QStringLiteral("unreadBar points outside");
    return QString();
}

// The history layer under a main content of a test: the test items, the recorded services and
// a registry of histories, which goes first on destruction while the factory is still there.
struct ContentHistories {
    // Installs no host and no client identity, unlike World. The log belongs to the caller and
    // must outlive this object.
    explicit ContentHistories(TestSupport::CallLog *log) : services(log) {}
    ~ContentHistories() {
        // The same order as in ~World(): histories first, then their registry installation.
        histories.reset();
        useRegistry.reset();
    }
    TestFactory factory;
    RecordingServices services;
    ScopedServices useServices{&services};
    ScopedFactory useFactory{&factory};
    std::unique_ptr<Histories> histories = std::make_unique<Histories>();
    std::unique_ptr<ScopedHistoryRegistry> useRegistry =
        std::make_unique<ScopedHistoryRegistry>(histories.get());
};

} // namespace HistoryWorld
