#include "session/registry/Messages.h"

#include "core/logs.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/DestroyedRecords.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <future>
#include <limits>

namespace Xmpp {
namespace {

constexpr quint64 kDestroyedWindowMs = 60000;

QString seqnoKey(const QString &peer, int seqNo) {
    return QString::fromLatin1(Local::DB::Key::MessageSeqnoKey).arg(peer, QString::number(seqNo));
}

// The accessors of one chain: its head on the peer and the links on the messages.
struct Chain {
    QString (*head)(Peer *);
    void (*setHead)(Peer *, const QString &);
    QString (Message::*older)() const;
    void (Message::*setOlder)(const QString &);
    QString (Message::*newer)() const;
    void (Message::*setNewer)(const QString &);
};

const Chain kHistory{[](Peer *p) { return p->lastMessage(); },
                     [](Peer *p, const QString &uid) { p->setLastMessage(uid); },
                     &Message::prev,
                     &Message::setPrev,
                     &Message::next,
                     &Message::setNext};
const Chain kUnread{[](Peer *p) { return p->firstUnreadMessage(); },
                    [](Peer *p, const QString &uid) { p->setFirstUnreadMessage(uid); },
                    &Message::prevUnread,
                    &Message::setPrevUnread,
                    &Message::nextUnread,
                    &Message::setNextUnread};
const Chain kAttention{[](Peer *p) { return p->asGroup()->lastAttention(); },
                       [](Peer *p, const QString &uid) { p->asGroup()->setLastAttention(uid); },
                       &Message::prevAttention,
                       &Message::setPrevAttention,
                       &Message::nextAttention,
                       &Message::setNextAttention};

} // namespace

Messages *messageData() {
    static Messages *instance = new Messages();
    return instance;
}

Messages::~Messages() { clear(); }

quint64 Messages::now() const {
    return _clock ? _clock() : quint64(QDateTime::currentMSecsSinceEpoch());
}

// ---- The uid map -----------------------------------------------------------------------

bool Messages::inCache(const QString &uid) const {
    QMutexLocker locker(&_mapMutex);
    return _cache.value(uid, nullptr) != nullptr;
}

Message *Messages::message(const QString &uid) { return messageFor(uid, nullptr); }

Message *Messages::registered(const QString &uid) const {
    QMutexLocker locker(&_mapMutex);
    return _cache.value(uid, nullptr);
}

QString Messages::chatOfKey(const QString &key) const {
    if (const Message *m = registered(key)) return m->with();
    if (!Message::cached(key)) return QString();
    const QString with =
        Message::valueByIDAndValueName(key, QStringLiteral("with"), false).toString();
    // Kept, whatever it names: never a free key.
    return with.isEmpty() ? QStringLiteral("?") : with;
}

Message *Messages::messageIn(const QString &chat, const QString &uid) {
    if (chat.isEmpty() || !Message::isWireUid(uid)) return nullptr;
    for (const QString &key : {uid, Message::chatKey(uid, chat)}) {
        // A message is stored with its time in one write: without it only a registered
        // object (one being sent, say) can be it, and reading every property of a key that
        // holds nothing is a good part of a pull's cost.
        Message *m = registered(key);
        if (!m && Message::cached(key)) m = message(key);
        if (m && m->with() == chat) return m;
    }
    return nullptr;
}

Message *Messages::heldGivingWay(const QString &chat, const QString &uid, const QString &sender,
                                 int seqNo, Message **putAside) {
    if (putAside) *putAside = nullptr;
    if (chat.isEmpty() || !Message::isWireUid(uid)) return nullptr;
    // As messageIn looks, so that a uid nothing holds costs no more; but a tip an earlier
    // version kept under the id of the stanza that told it (its sender's choice), in this chat
    // or, under the uid itself, in another, is no message of the uid: none may be taken for it
    // or kept out by it.
    Message *held = nullptr;
    for (const QString &key : {uid, Message::chatKey(uid, chat)}) {
        Message *m = registered(key);
        if (!m && Message::cached(key)) m = message(key);
        if (!m) continue;
        if (m->type() == Message::Tips && (m->with() == chat || key == uid)) {
            if (moveTipAside(key)) releaseKey(key);
            continue;
        }
        if (m->with() == chat) {
            held = m;
            break;
        }
    }
    if (!held || seqNo <= 0 || held->seqNo() > 0 || held->src() == sender ||
        held->src() == selfName())
        return held;
    LOG_W(QStringLiteral("message %1 of %2: the one held is another sender's record the service "
                         "never numbered, the numbered message takes its place")
              .arg(uid, chat));
    removeCopy(chat, held->uniqueId());
    if (putAside) *putAside = held;
    return nullptr;
}

Message *Messages::heldFor(const QString &chat, const QString &uid, const QString &sender,
                           int seqNo, bool *copy, Message **putAside) {
    if (copy) *copy = false;
    if (putAside) *putAside = nullptr;
    Message *held = heldGivingWay(chat, uid, sender, seqNo, putAside);
    if (!held) return held;
    if (held->src() == sender) {
        if (held->isEntryNumbered(seqNo > 0 ? quint64(seqNo) : 0)) return held;
        // The sender's second entry under the uid: nothing of it (number, time, state)
        // reaches the message held, which is the other entry.
        LOG_W(QStringLiteral("recv msg %1 refused: another entry of a message held in %2")
                  .arg(uid, chat));
        if (copy) *copy = true;
        return held;
    }
    if (seqNo > 0 && held->seqNo() > seqNo) {
        LOG_W(QStringLiteral("message %1 of %2: the one held is another sender's later copy of "
                             "its uid, the earlier message takes its place")
                  .arg(uid, chat));
        removeCopy(chat, held->uniqueId());
        if (putAside) *putAside = held;
        return nullptr;
    }
    LOG_W(QStringLiteral("recv msg %1 refused: the uid is another sender's message of %2")
              .arg(uid, chat));
    if (copy) *copy = true;
    return held;
}

bool Messages::heldElsewhere(const QString &chat, const QString &uid) {
    if (chat.isEmpty() || !Message::isWireUid(uid)) return false;
    QMutexLocker locker(&_keyMutex);
    const QString holder = chatOfKey(uid);
    if (!holder.isEmpty()) return holder != chat;
    const QString setAside = _keyChats.value(uid);
    return !setAside.isEmpty() && setAside != chat;
}

Message *Messages::putAsideLaterElsewhere(const QString &chat, const QString &uid, quint64 time) {
    if (time == 0 || !Message::isWireUid(uid)) return nullptr;
    Message *held = registered(uid);
    if (!held && Message::cached(uid)) held = message(uid);
    if (!held || held->with() == chat || held->with().isEmpty() || held->seqNo() <= 0 ||
        held->type() == Message::Tips)
        return nullptr;
    bool ok = false;
    const quint64 heldTime = held->timestamp().toULongLong(&ok);
    if (!ok || heldTime <= time) return nullptr;
    LOG_W(QStringLiteral("message %1 of %2: the one held in another chat is a later copy of "
                         "its uid, the earlier message takes its place")
              .arg(uid, chat));
    removeCopy(held->with(), uid);
    releaseKey(uid);
    return held;
}

QString Messages::keyForNew(const QString &chat, const QString &uid, OtherChats otherChats) {
    if (chat.isEmpty() || !Message::isWireUid(uid)) return QString();
    QMutexLocker locker(&_keyMutex);
    for (const QString &key : {uid, Message::chatKey(uid, chat)}) {
        const QString holder = chatOfKey(key);
        if (holder == chat) return QString();
        if (holder.isEmpty()) {
            // Free in storage: unless another chat's message is being made under it.
            const QString setAside = _keyChats.value(key);
            if (setAside.isEmpty() || setAside == chat) {
                _keyChats.insert(key, chat);
                return key;
            }
        }
        // Another chat's message holds the uid.
        if (otherChats == OtherChats::Refuse) return QString();
    }
    return QString();
}

void Messages::releaseKey(const QString &key) {
    QMutexLocker locker(&_keyMutex);
    _keyChats.remove(key);
}

Message *Messages::messageFor(const QString &uid, QThread *home) {
    if (uid.isEmpty()) return nullptr;
    {
        QMutexLocker locker(&_mapMutex);
        if (Message *found = _cache.value(uid, nullptr)) return found;
    }
    // Loaded outside the map lock: storage takes the database mutex.
    auto *loaded = new Message(uid);
    if (home && home != loaded->thread()) loaded->moveToThread(home);
    if (!loaded->load()) {
        delete loaded;
        return nullptr;
    }
    if (loaded->state() != Message::Success) loaded->setState(Message::Error);
    QMutexLocker locker(&_mapMutex);
    if (Message *raced = _cache.value(uid, nullptr)) {
        delete loaded; // another thread loaded it meanwhile
        return raced;
    }
    _cache.insert(uid, loaded);
    ++_additions;
    return loaded;
}

void Messages::prefetch(const QStringList &uids) {
    // Below this a second thread costs more than it saves.
    constexpr int kSplitFrom = 64;
    const int half = uids.size() >= kSplitFrom ? uids.size() / 2 : uids.size();
    QThread *home = QThread::currentThread();
    std::future<void> helper;
    if (half < uids.size()) {
        helper = std::async(std::launch::async, [this, &uids, half, home] {
            for (int i = half; i < uids.size(); ++i) (void)messageFor(uids.at(i), home);
        });
    }
    for (int i = 0; i < half; ++i) (void)messageFor(uids.at(i), nullptr);
    if (helper.valid()) helper.wait();
}

void Messages::registerLocked(Message *message) {
    QMutexLocker locker(&_mapMutex);
    Message *previous = _cache.value(message->uniqueId(), nullptr);
    _cache.insert(message->uniqueId(), message);
    if (previous != message) ++_additions;
    if (previous && previous != message) {
        ++_replacements;
        _searched.removeAll(previous);
        if (!_retired.contains(previous)) _retired.append(previous);
    }
}

void Messages::retire(Message *message) {
    QMutexLocker locker(&_mapMutex);
    if (!_retired.contains(message)) _retired.append(message);
}

void Messages::forget(Message *message) {
    QMutexLocker locker(&_mapMutex);
    _searched.removeAll(message);
    const auto it = _cache.find(message->uniqueId());
    if (it != _cache.end() && *it == message) _cache.erase(it);
}

void Messages::addMessage(const QString &peer, Message *message) {
    if (peer.isEmpty() || !message) return;
    QMutexLocker locker(&_cacheMutex);
    registerLocked(message);
}

Peer *Messages::registerValidLocked(const QString &peerName, Message *message) {
    Peers *peers = peerData();
    const bool tip = message->type() == Message::Tips;
    if (!tip && (!peers->peer(peerName) || !peers->hasValidPeer(message))) return nullptr;
    if (!inCache(message->uniqueId())) registerLocked(message);
    return peers->peer(peerName);
}

void Messages::cacheMessage(const QString &peerName, Message *message) {
    if (!message) return;
    QMutexLocker locker(&_cacheMutex);
    Peer *peer = registerValidLocked(peerName, message);
    if (!peer) return;
    insertPeerHistoryMsg(peer, message);
    insertPeerUnreadMsg(peer, message);
    if (peer->isGroup() && message->attention()) insertGroupAttentionMsg(peer->asGroup(), message);
    if (message->type() == Message::Text && !message->unreadable())
        TopicServer::shareInstance()->checkAndAddValidTopic(message->content(), false);
}

void Messages::cacheAttentionMessage(const QString &peerName, Message *message) {
    if (!message) return;
    QMutexLocker locker(&_cacheMutex);
    Peer *peer = registerValidLocked(peerName, message);
    if (peer && peer->isGroup() && message->attention())
        insertGroupAttentionMsg(peer->asGroup(), message);
}

// ---- Chain primitives ------------------------------------------------------------------

namespace {

// Unlinks the message from a chain; headAfter picks the new head when it was the head.
void unlink(Messages *registry, const Chain &chain, Peer *peer, Message *message, bool toOlder) {
    const QString older = (message->*chain.older)();
    const QString newer = (message->*chain.newer)();
    if (Message *o = registry->message(older)) (o->*chain.setNewer)(newer);
    Message *n = registry->message(newer);
    if (n) (n->*chain.setOlder)(older);
    (message->*chain.setOlder)(QString());
    (message->*chain.setNewer)(QString());
    if (chain.head(peer) != message->uniqueId()) return;
    if (toOlder) {
        // The history keeps the older neighbour's uid as it is; attention only a loadable one.
        if (&chain == &kAttention && !registry->message(older)) chain.setHead(peer, QString());
        else chain.setHead(peer, older);
    } else {
        chain.setHead(peer, n ? newer : QString());
    }
}

// Puts the message right after c (on its newer side).
void linkAfter(Messages *registry, const Chain &chain, Peer *peer, Message *c, Message *message) {
    const QString oldNewer = (c->*chain.newer)();
    (message->*chain.setOlder)(c->uniqueId());
    (message->*chain.setNewer)(oldNewer);
    if (Message *n = registry->message(oldNewer)) (n->*chain.setOlder)(message->uniqueId());
    (c->*chain.setNewer)(message->uniqueId());
    if (chain.head(peer) == c->uniqueId()) chain.setHead(peer, message->uniqueId());
}

// Where an insert put the message: alone as the head, after some message, as the oldest
// after walking the whole chain, or as the oldest after a damaged chain cut the walk short.
enum class Placed { Head, After, Oldest, CutShort };

// The history and attention insert: from the newest toward older, after the first c the
// message may follow.
template <typename After>
Placed insertFromNewest(Messages *registry, const Chain &chain, Peer *peer, Message *message,
                        After goesAfter) {
    Message *c = registry->message(chain.head(peer));
    if (!c) {
        chain.setHead(peer, message->uniqueId());
        return Placed::Head;
    }
    QSet<Message *> seen{c};
    Placed placed = Placed::Oldest;
    for (;;) {
        if (goesAfter(c)) {
            linkAfter(registry, chain, peer, c, message);
            return Placed::After;
        }
        // A damaged chain may loop: a message met twice ends the walk as its end would.
        Message *older = registry->message((c->*chain.older)());
        if (!older) break;
        if (older == message || seen.contains(older)) {
            placed = Placed::CutShort;
            break;
        }
        seen.insert(older);
        c = older;
    }
    // The oldest of the chain.
    (message->*chain.setNewer)(c->uniqueId());
    (c->*chain.setOlder)(message->uniqueId());
    return placed;
}

// Where a message stands in its chat's history: its time, and its number (0: none).
struct HistoryPlace {
    quint64 time = 0;
    int seqNo = 0;
};

HistoryPlace placeOf(const Message *c) { return {c->timestampUint(), qMax(0, c->seqNo())}; }

// Whether a numbered message of that time and number stands below the place in its chat's
// history: older by time, or, within one moment, by the numbers the service gave the two (a
// page pulled after the other may hold the older of two messages stamped in one millisecond).
// An unnumbered place, a message being sent say, stays below whatever comes at its time.
bool belowPlace(quint64 time, int seqNo, const HistoryPlace &place) {
    return time < place.time || (time == place.time && place.seqNo > 0 && seqNo < place.seqNo);
}

bool below(quint64 time, int seqNo, const Message *c) {
    return belowPlace(time, seqNo, placeOf(c));
}

// The lower of two places: a numbered message stands below both where it stands below it.
HistoryPlace lowerPlace(const HistoryPlace &a, const HistoryPlace &b) {
    if (a.time != b.time) return a.time < b.time ? a : b;
    return a.seqNo <= b.seqNo ? a : b;
}

} // namespace

void Messages::insertPeerHistoryMsg(Peer *peer, Message *message) {
    if (!peer || !message) return;
    removePeerHistoryMsg(peer, message);
    const quint64 time = message->timestampUint();
    const bool bySeqNo = message->seqNo() > 0;
    if (bySeqNo && insertBelowHistory(peer, message, time)) return;
    HistoryEnd *end = historyEnd(peer); // taken before the insert moves the head
    // Every message the walk passes is older in the chain and newer in time; when the walk
    // runs out, all of them lie above the message, which becomes the chain's oldest.
    HistoryPlace passedMin{std::numeric_limits<quint64>::max(), std::numeric_limits<int>::max()};
    const int seqNo = message->seqNo();
    const Placed placed = insertFromNewest(this, kHistory, peer, message, [&](Message *c) {
        if (!bySeqNo || !below(time, seqNo, c)) return true;
        passedMin = lowerPlace(passedMin, placeOf(c));
        return false;
    });
    switch (placed) {
    case Placed::Head:
    case Placed::Oldest: {
        const QString uid = message->uniqueId();
        _historyEnds.insert(peer->name(),
                            {peer->lastMessage(), uid, uid, uid, passedMin.time, passedMin.seqNo,
                             Message::timestampChanges(), _replacements});
        break;
    }
    case Placed::After:
        // Above the run, or inside it where its order allows; either way the bound holds.
        if (end) {
            end->head = peer->lastMessage();
            const HistoryPlace bound =
                lowerPlace({end->upperMin, end->upperMinSeqNo}, placeOf(message));
            end->upperMin = bound.time;
            end->upperMinSeqNo = bound.seqNo;
        }
        break;
    case Placed::CutShort: _historyEnds.remove(peer->name()); break;
    }
}

Messages::HistoryEnd *Messages::historyEnd(Peer *peer) {
    const auto it = _historyEnds.find(peer->name());
    if (it == _historyEnds.end()) return nullptr;
    if (it->head == peer->lastMessage() && it->timestampChanges == Message::timestampChanges() &&
        it->replacements == _replacements)
        return &*it;
    _historyEnds.erase(it);
    return nullptr;
}

bool Messages::insertBelowHistory(Peer *peer, Message *message, quint64 time) {
    HistoryEnd *end = historyEnd(peer);
    if (!end || !belowPlace(time, message->seqNo(), {end->upperMin, end->upperMinSeqNo}))
        return false;
    Message *oldest = this->message(end->oldest);
    Message *top = this->message(end->runTop);
    Message *c = this->message(end->last);
    if (!oldest || !top || !c || !oldest->prev().isEmpty() || message == oldest || message == top ||
        message == c) {
        _historyEnds.remove(peer->name());
        return false;
    }
    const int seqNo = message->seqNo();
    if (below(time, seqNo, oldest)) {
        // Below the whole run: the new oldest, as the walk would have made it.
        message->setNext(oldest->uniqueId());
        oldest->setPrev(message->uniqueId());
        end->oldest = end->last = message->uniqueId();
        return true;
    }
    // The run is in time order, so the newest c of it the message does not stand below (where
    // the walk from the head stops) is found from the last place linked, up or down: pages come
    // oldest or newest first, and either way that place is next to the new one.
    QSet<Message *> seen{c};
    const auto step = [&](const QString &uid) -> Message * {
        Message *m = this->message(uid);
        if (!m || m == message || seen.contains(m)) return nullptr;
        seen.insert(m);
        return m;
    };
    bool ok = true;
    if (!below(time, seqNo, c)) {
        while (ok && c != top) {
            Message *newer = step(c->next());
            ok = newer != nullptr;
            if (!ok || below(time, seqNo, newer)) break;
            c = newer;
        }
    } else {
        while (ok && below(time, seqNo, c)) {
            Message *older = step(c->prev());
            ok = older != nullptr;
            if (ok) c = older;
        }
    }
    if (!ok) {
        // Not the run that was recorded: nothing is linked yet, so the walk takes over.
        _historyEnds.remove(peer->name());
        return false;
    }
    linkAfter(this, kHistory, peer, c, message);
    if (c == top) end->runTop = message->uniqueId();
    end->last = message->uniqueId();
    end->head = peer->lastMessage();
    return true;
}

void Messages::insertGroupAttentionMsg(Group *group, Message *message) {
    if (!group || !message) return;
    removeGroupAttentionMsg(group, message);
    const quint64 time = message->timestampUint();
    insertFromNewest(this, kAttention, group, message,
                     [&](Message *c) { return c->timestampUint() <= time; });
}

void Messages::insertPeerUnreadMsg(Peer *peer, Message *message) {
    if (!peer || !message || !message->unread()) return;
    removePeerUnreadMsg(peer, message);
    const QString head = peer->firstUnreadMessage();
    Message *c = this->message(head);
    if (!c) {
        peer->setFirstUnreadMessage(message->uniqueId());
        _unreadEnds.insert(peer->name(), unreadEnd(message->uniqueId(), message->uniqueId()));
        noteUnreadLinked(peer, message);
        return;
    }
    const quint64 time = message->timestampUint();
    // The chain is kept in time order, so a message newer than its known end goes after it
    // without the walk.
    Message *end = nullptr;
    const auto known = _unreadEnds.constFind(peer->name());
    if (known != _unreadEnds.constEnd() && known->first == head &&
        known->timestampChanges == Message::timestampChanges() &&
        known->replacements == _replacements) {
        end = this->message(known->last);
        if (end && (end == message || !end->nextUnread().isEmpty())) end = nullptr;
    }
    if (end && time > end->timestampUint()) {
        c = end;
    } else {
        // Every unread message up to one older than this message is older too: the walk may
        // start there (a page of older history comes in a row, each next to the last one).
        const auto cursor = _unreadCursors.constFind(peer->name());
        if (cursor != _unreadCursors.constEnd() && cursor->first == head &&
            cursor->timestampChanges == Message::timestampChanges() &&
            cursor->replacements == _replacements) {
            Message *k = this->message(cursor->last);
            if (k && k != message && k->timestampUint() < time) c = k;
        }
        QSet<Message *> seen{c};
        for (;;) {
            if (time <= c->timestampUint()) {
                // Right before c (on its older side).
                const QString oldOlder = c->prevUnread();
                message->setNextUnread(c->uniqueId());
                message->setPrevUnread(oldOlder);
                if (Message *o = this->message(oldOlder)) o->setNextUnread(message->uniqueId());
                c->setPrevUnread(message->uniqueId());
                if (peer->firstUnreadMessage() == c->uniqueId())
                    peer->setFirstUnreadMessage(message->uniqueId());
                if (end)
                    _unreadEnds.insert(peer->name(),
                                       unreadEnd(peer->firstUnreadMessage(), end->uniqueId()));
                else _unreadEnds.remove(peer->name());
                noteUnreadLinked(peer, message);
                return;
            }
            Message *newer = this->message(c->nextUnread());
            if (!newer || newer == message || seen.contains(newer)) break;
            seen.insert(newer);
            c = newer;
        }
    }
    message->setPrevUnread(c->uniqueId());
    c->setNextUnread(message->uniqueId());
    _unreadEnds.insert(peer->name(), unreadEnd(peer->firstUnreadMessage(), message->uniqueId()));
    noteUnreadLinked(peer, message);
}

Messages::UnreadEnd Messages::unreadEnd(const QString &first, const QString &last) const {
    return {first, last, Message::timestampChanges(), _replacements};
}

void Messages::noteUnreadLinked(Peer *peer, Message *message) {
    _unreadCursors.insert(peer->name(), {peer->firstUnreadMessage(), message->uniqueId(),
                                         Message::timestampChanges(), _replacements});
}

void Messages::removePeerHistoryMsg(Peer *peer, Message *message) {
    if (!peer || !message) return;
    // A message in no chain (a new one) changes nothing; any other unlink may move an end.
    if (!message->prev().isEmpty() || !message->next().isEmpty() ||
        peer->lastMessage() == message->uniqueId())
        _historyEnds.remove(peer->name());
    unlink(this, kHistory, peer, message, true);
}

void Messages::removePeerUnreadMsg(Peer *peer, Message *message) {
    if (!peer || !message) return;
    // A message in no chain (a new one) changes nothing; any other unlink may move the end.
    if (!message->prevUnread().isEmpty() || !message->nextUnread().isEmpty() ||
        peer->firstUnreadMessage() == message->uniqueId()) {
        _unreadEnds.remove(peer->name());
        _unreadCursors.remove(peer->name());
    }
    unlink(this, kUnread, peer, message, false);
}

void Messages::removeGroupAttentionMsg(Group *group, Message *message) {
    if (group && message) unlink(this, kAttention, group, message, true);
}

// ---- Removal -----------------------------------------------------------------------------

void Messages::removeMessage(const QString &peer, const QString &uid) {
    removeDestroyed(peer, uid, true);
}

void Messages::removeDestroyed(const QString &peer, const QString &uid, bool keepRecord) {
    KeptDestroyed kept;
    {
        QMutexLocker locker(&_cacheMutex);
        removeMessageLocked(peer, uid, true, keepRecord ? &kept : nullptr);
    }
    // After the registry's lock: the ring's writes hold up none of its operations.
    if (!kept.sender.isEmpty())
        (void)DestroyedRecords::keep(kept.chat, kept.uid, kept.sender, kept.seqNo);
}

void Messages::removeCopy(const QString &peer, const QString &key) {
    QMutexLocker locker(&_cacheMutex);
    removeMessageLocked(peer, key, false);
}

bool Messages::removeMessageLocked(const QString &peerName, const QString &uid, bool destroyed,
                                   KeptDestroyed *kept) {
    Peer *peer = peerData()->peer(peerName);
    Message *m = peer ? message(uid) : nullptr;
    if (!m) return false;
    // A uid names a message whatever its chat: one of another chat stays whole, since its
    // chains, its chat's last message and its sequence key all belong to that other chat.
    if (m->with() != peerName) {
        LOG_W(QStringLiteral("remove of message %1 from chat %2 refused: it belongs to another "
                             "chat")
                  .arg(uid, peerName));
        return false;
    }
    removePeerHistoryMsg(peer, m);
    removePeerUnreadMsg(peer, m);
    if (peer->isGroup()) removeGroupAttentionMsg(peer->asGroup(), m);
    forget(m);
    retire(m); // holders may still point at it; freed by clear()
    // The index key of its number goes with it only when it names this message.
    if (m->seqNo() > 0) {
        const QString key = seqnoKey(peerName, m->seqNo());
        if (Local::DB::messageValueForKey(key).toString() == m->uniqueId())
            (void)Local::DB::removeMessageKey(key);
    }
    // A tip is no message of a uid: a message arriving under the id that told it is not its.
    if (destroyed && m->type() != Message::Tips) {
        noteDestroyed(peerName, m->wireUid(), m->src(), m->seqNo());
        if (kept) *kept = KeptDestroyed{peerName, m->wireUid(), m->src(), m->seqNo()};
    }
    m->destroy();
    GroupTopManager::shareInstance()->removeGroupTopMsg(peerName, uid);
    return true;
}

bool Messages::moveTipAside(const QString &key) {
    // Only a key a wire uid reaches: the uid, or the uid's chat key.
    if (!Message::isWireUid(Message::wireUidOf(key))) return false;
    QString chat, to;
    {
        QMutexLocker locker(&_cacheMutex);
        Message *tip = message(key);
        if (!tip || tip->type() != Message::Tips || tip->uniqueId() != key) return false;
        chat = tip->with();
        to = moveTipLocked(tip);
    }
    // Outside the lock: a listener on the thread of the views may call back at once.
    TipMovedListener told;
    {
        QMutexLocker locker(&_tipMovedMutex);
        told = _tipMoved;
    }
    if (told) told(chat, key, to);
    return true;
}

Messages::TipMovedListener Messages::setTipMovedListener(TipMovedListener listener) {
    QMutexLocker locker(&_tipMovedMutex);
    std::swap(listener, _tipMoved);
    return listener;
}

QString Messages::moveTipLocked(Message *tip) {
    // Before anything frees the old key: nothing done to the old object (a view marking it
    // read, say) writes under it again, where the message of the uid is stored next.
    tip->setAutoSave(false);
    const QString chat = tip->with();
    const QString from = tip->uniqueId();
    const QString to = keptTipKey(chat, Message::wireUidOf(from));
    Peer *peer = chat.isEmpty() ? nullptr : peerData()->peer(chat);
    // The same tip read afresh from storage, then written under the new key: every property
    // as stored, none through a setter that writes or counts.
    auto *moved = new Message(from);
    if (!peer || registered(to) || Message::cached(to) || !moved->load()) {
        delete moved;
        LOG_W(QStringLiteral("tip %1 of %2 put aside: it stood under the id of the stanza that "
                             "told it")
                  .arg(from, chat));
        // Its neighbours and its chat let go of it; its own keys go with destroy().
        if (!removeMessageLocked(chat, from, false)) {
            // Of a chat the registry does not hold: in no chain, only its keys to go.
            forget(tip);
            retire(tip);
            tip->destroy();
        }
        return QString();
    }
    LOG_I(QStringLiteral("tip %1 of %2 moved aside: it stood under the id of the stanza that "
                         "told it")
              .arg(from, chat));
    moved->setUniqueId(to);
    (void)moved->save();
    // Its neighbours and its chat name it by the new key; it keeps its place.
    const auto relink = [&](const Chain &chain) {
        if (Message *older = message((moved->*chain.older)());
            older && (older->*chain.newer)() == from)
            (older->*chain.setNewer)(to);
        if (Message *newer = message((moved->*chain.newer)());
            newer && (newer->*chain.older)() == from)
            (newer->*chain.setOlder)(to);
        if (chain.head(peer) == from) chain.setHead(peer, to);
    };
    relink(kHistory);
    relink(kUnread);
    if (peer->isGroup()) relink(kAttention);
    _historyEnds.remove(chat);
    _unreadEnds.remove(chat);
    _unreadCursors.remove(chat);
    forget(tip);
    retire(tip); // holders may still point at it; freed by clear()
    tip->destroy();
    if (moved->seqNo() > 0) {
        const QString number = seqnoKey(chat, moved->seqNo());
        if (Local::DB::messageValueForKey(number).toString() == from)
            (void)Local::DB::setMessageValueForKey(number, to);
    }
    registerLocked(moved);
    return to;
}

QVector<QString> Messages::historyUids(Peer *peer) {
    QVector<QString> uids;
    QSet<QString> seen;
    QString uid = peer->lastMessage();
    while (!uid.isEmpty() && !seen.contains(uid)) {
        Message *m = message(uid);
        if (!m) break;
        seen.insert(uid);
        uids.append(uid);
        uid = m->prev();
    }
    return uids;
}

void Messages::removePeerMessages(const QString &peerName, const QVector<QString> &uids) {
    Peer *peer = peerData()->peer(peerName);
    if (!peer) return;
    QVector<QString> list;
    if (uids.isEmpty()) {
        // The chat's whole history goes: no message of it was destroyed as one, so none
        // takes a place of the account's record from one that was (nor its writes).
        for (const QString &uid : historyUids(peer)) removeDestroyed(peerName, uid, false);
        return;
    }
    for (const QString &uid : uids)
        if (!uid.isEmpty()) list.append(uid);
    for (const QString &uid : qAsConst(list)) removeMessage(peerName, uid);
}

void Messages::removePeerMessages(const QString &peerName, const QStringList &senders,
                                  quint64 before) {
    Peer *peer = peerData()->peer(peerName);
    if (!peer) return;
    for (const QString &sender : senders) {
        QVector<QString> list;
        for (const QString &uid : historyUids(peer)) {
            Message *m = message(uid);
            // All bits set is no limit: a message stamped with that very number goes too.
            if (m && m->src() == sender &&
                (before == std::numeric_limits<quint64>::max() || m->timestampUint() < before)) {
                list.append(uid);
            }
        }
        for (const QString &uid : qAsConst(list)) removeMessage(peerName, uid);
    }
}

QString Messages::removeSenderSlice(const QString &peer, const QString &sender, quint64 before,
                                    const QString &from, int limit, QSet<QString> *seen) {
    QString uid = from;
    for (int looked = 0; !uid.isEmpty() && looked < limit; ++looked) {
        quint64 time = 0;
        if (seen->contains(uid) || !storedTime(uid, &time)) return QString();
        seen->insert(uid);
        // Read before the removal rewrites the links.
        const QString prev = messagePreByID(uid);
        const QString src = messageValueByID(uid, QStringLiteral("src"), true).toString();
        if (src == sender && (before == std::numeric_limits<quint64>::max() || time < before))
            removeMessage(peer, uid);
        uid = prev;
    }
    return uid;
}

// ---- Side tables -------------------------------------------------------------------------

namespace {

QString destroyedKey(const QString &chat, const QString &uid) {
    return chat + QLatin1Char('\n') + uid;
}

} // namespace

void Messages::cacheDestoryed(const QString &chat, const QString &uid, const QString &sender,
                              int seqNo) {
    noteDestroyed(chat, uid, sender, seqNo);
    // Kept for the account too, so that a restart or a sign-in, which forget the above,
    // take no copy of it either.
    if (!sender.isEmpty()) (void)DestroyedRecords::keep(chat, uid, sender, seqNo);
}

void Messages::noteDestroyed(const QString &chat, const QString &uid, const QString &sender,
                             int seqNo) {
    QMutexLocker locker(&_destroyedMutex);
    _destroyed.insert(destroyedKey(chat, uid), Destroyed{now(), sender, seqNo});
}

bool Messages::destoryed(const QString &chat, const QString &uid) const {
    QMutexLocker locker(&_destroyedMutex);
    const auto it = _destroyed.constFind(destroyedKey(chat, uid));
    // Unsigned: a time recorded in the future gives a huge difference, so false.
    return it != _destroyed.constEnd() && now() - it->time < kDestroyedWindowMs;
}

bool Messages::destroyedFor(const QString &chat, const QString &uid, const QString &sender,
                            int seqNo, bool pulled) const {
    Destroyed record;
    bool found = false;
    bool recent = false;
    {
        QMutexLocker locker(&_destroyedMutex);
        const auto it = _destroyed.constFind(destroyedKey(chat, uid));
        if (it != _destroyed.constEnd()) {
            found = true;
            record = *it;
            // Unsigned: a time recorded in the future gives a huge difference, so false.
            recent = now() - it->time < kDestroyedWindowMs;
        }
    }
    if (!found) {
        const std::optional<DestroyedRecord> kept = DestroyedRecords::find(chat, uid);
        if (!kept) return false;
        record.sender = kept->sender;
        record.seqNo = kept->seqNo;
    }
    if (record.sender.isEmpty()) return recent;
    if (record.sender == sender) {
        if (recent) return true;
        // Past the minute in which its copies on their way are refused, only the destroyed
        // entry itself comes back, on a pull (the service's state of it is applied as to any
        // entry): any other of the sender's is a copy.
        return !pulled || (record.seqNo > 0 && seqNo != record.seqNo);
    }
    // Another sender's: the earlier of the two by the service's numbers keeps the uid, and
    // one without a number to tell is the copy.
    return record.seqNo > 0 && (seqNo <= 0 || seqNo > record.seqNo);
}

void Messages::clearCachedDestoryed() {
    QMutexLocker locker(&_destroyedMutex);
    _destroyed.clear();
}

// ---- Readers by id -----------------------------------------------------------------------

bool Messages::cached(const QString &uid) const { return Message::cached(uid); }

QVariant Messages::messageValueByID(const QString &uid, const QString &name, bool useReadCache) {
    {
        QMutexLocker locker(&_mapMutex);
        if (const Message *m = _cache.value(uid, nullptr))
            return m->property(name.toLatin1().constData());
    }
    return Message::valueByIDAndValueName(uid, name, useReadCache);
}

quint64 Messages::messageSeqNoByID(const QString &uid) {
    return messageValueByID(uid, QStringLiteral("seqNo"), true).toULongLong();
}

bool Messages::storedTime(const QString &uid, quint64 *time) {
    if (uid.isEmpty()) return false;
    {
        QMutexLocker locker(&_mapMutex);
        if (const Message *m = _cache.value(uid, nullptr)) {
            *time = m->timestampUint();
            return true;
        }
    }
    // Loading takes a message as stored when its content is (see Message::load).
    if (Message::valueByIDAndValueName(uid, QStringLiteral("content"), false).isNull())
        return false;
    bool ok = false;
    const quint64 value = Message::valueByIDAndValueName(uid, QStringLiteral("timestamp"), false)
                              .toString()
                              .toULongLong(&ok);
    *time = ok ? value : 0;
    return true;
}

bool Messages::messageSecurityByID(const QString &uid) {
    return messageValueByID(uid, QStringLiteral("security"), true).toBool();
}

QString Messages::messagePreByID(const QString &uid) {
    return messageValueByID(uid, QStringLiteral("prev"), true).toString();
}

QString Messages::messageNextByID(const QString &uid) {
    return messageValueByID(uid, QStringLiteral("next"), true).toString();
}

Message *Messages::messageBySeqno(const QString &peer, int seqNo) {
    if (seqNo <= 0) return nullptr;
    const QString uid = Local::DB::messageValueForKey(seqnoKey(peer, seqNo), false).toString();
    Message *m = uid.isEmpty() ? nullptr : message(uid);
    // A key left behind names a message that holds another number now, or none of this chat.
    return m && m->seqNo() == seqNo && m->with() == peer ? m : nullptr;
}

Message *Messages::latestMessageIncludeSeqNo(const QString &uid, bool backward) {
    Message *m = message(uid);
    QSet<Message *> seen;
    while (m && m->seqNo() <= 0 && !seen.contains(m)) {
        seen.insert(m);
        m = message(backward ? m->prev() : m->next());
    }
    return m && m->seqNo() > 0 ? m : nullptr;
}

// ---- Read and attention marks ------------------------------------------------------------

void Messages::updateMsgToRead(Message *m) {
    QMutexLocker locker(&_cacheMutex);
    readLocked(m);
}

void Messages::readLocked(Message *m) {
    if (!m) return;
    m->setReadState(Message::Read);
    if (Peer *peer = peerData()->peer(m->with())) removePeerUnreadMsg(peer, m);
}

void Messages::messageRead(const QString &peer, const QString &uid) {
    if (!peerData()->peer(peer)) return;
    Message *m = message(uid);
    if (!m) {
        LOG_W(QStringLiteral("no valid message %1 was read").arg(uid));
        return;
    }
    if (m->dir() == Message::Recv) updateMsgToRead(m);
}

void Messages::addToAttention(const QString &uid) {
    Message *m = message(uid);
    Peer *peer = m ? peerData()->peer(m->with()) : nullptr;
    if (!peer) return;
    QMutexLocker locker(&_cacheMutex);
    m->setAttention(true);
    m->setAttentioner(m->src() + QLatin1Char('@') + server().xmppDomain);
    if (peer->isGroup()) insertGroupAttentionMsg(peer->asGroup(), m);
}

void Messages::removeFromAttention(const QString &uid) {
    Message *m = message(uid);
    Peer *peer = m ? peerData()->peer(m->with()) : nullptr;
    if (!peer) return;
    QMutexLocker locker(&_cacheMutex);
    m->setAttention(false);
    m->setAttentioner(QString());
    m->setTopIsRead(false);
    if (peer->isGroup()) removeGroupAttentionMsg(peer->asGroup(), m);
}

void Messages::clear() {
    {
        QMutexLocker keys(&_keyMutex);
        _keyChats.clear();
    }
    {
        QMutexLocker held(&_heldMutex);
        _heldGone.clear();
        _heldChanges.clear();
        _heldKeptAt.clear();
    }
    QMutexLocker locker(&_cacheMutex);
    QMutexLocker map(&_mapMutex);
    QSet<Message *> all(_retired.begin(), _retired.end());
    for (Message *m : qAsConst(_cache)) all.insert(m);
    qDeleteAll(all);
    _cache.clear();
    _retired.clear();
    _searched.clear();
    _searchedValid = false;
    _unreadEnds.clear();
    _unreadCursors.clear();
    _historyEnds.clear();
}

// ---- What the sign-in found among a chat's newest held messages --------------------------

namespace {

QString heldLookKey(const QString &chat) {
    return QString::fromLatin1(Local::DB::Key::HeldLookKey).arg(chat);
}

} // namespace

void Messages::heldAccountLocked() {
    // The storage is the account's: what is known of another account's tells nothing.
    const QString account = selfName();
    if (account == _heldAccount) return;
    _heldAccount = account;
    _heldGone.clear();
    _heldChanges.clear();
    _heldKeptAt.clear();
}

std::optional<Messages::HeldLook> Messages::keptHeldLook(const QString &chat, const QString &head,
                                                         quint32 needed, int bound) {
    if (chat.isEmpty() || head.isEmpty()) return std::nullopt;
    {
        // A message of the chat changed in this run since the look was kept (or, for one kept
        // by an earlier run, at all): its removal may still wait in a batch of writes.
        QMutexLocker held(&_heldMutex);
        heldAccountLocked();
        const auto keptAt = _heldKeptAt.constFind(chat);
        if (_heldChanges.value(chat) != (keptAt == _heldKeptAt.constEnd() ? 0 : *keptAt))
            return std::nullopt;
    }
    const QStringList kept = Local::DB::messageValueForKey(heldLookKey(chat)).toStringList();
    if (kept.size() != 5 || kept.at(0) != head || kept.at(1).toUInt() != needed ||
        kept.at(2).toInt() != bound)
        return std::nullopt;
    HeldLook look;
    look.head = head;
    look.needed = needed;
    look.bound = bound;
    look.unread = kept.at(3).toUInt();
    look.lowest = kept.at(4).toInt();
    return look;
}

quint64 Messages::heldChanges(const QString &chat) {
    QMutexLocker held(&_heldMutex);
    heldAccountLocked();
    return _heldChanges.value(chat);
}

void Messages::keepHeldLook(const QString &chat, const HeldLook &look, quint64 changesBefore) {
    if (chat.isEmpty() || look.head.isEmpty()) return;
    QMutexLocker held(&_heldMutex);
    heldAccountLocked();
    // A message changed while the look walked: what it found may be out of date already.
    if (_heldChanges.value(chat) != changesBefore) return;
    // Known to be kept from here on, so the next change removes it (even if this write fails
    // half way).
    _heldGone.remove(chat);
    _heldKeptAt.insert(chat, changesBefore);
    (void)Local::DB::setMessageValueForKey(
        heldLookKey(chat),
        QStringList{look.head, QString::number(look.needed), QString::number(look.bound),
                    QString::number(look.unread), QString::number(look.lowest)});
}

void Messages::heldChanged(const QString &chat) {
    if (chat.isEmpty()) return;
    QMutexLocker held(&_heldMutex);
    heldAccountLocked();
    ++_heldChanges[chat];
    if (_heldGone.contains(chat)) return;
    const QString key = heldLookKey(chat);
    // Within a batch of writes the removal lands with the change, or goes with it when the
    // batch is dropped: the look is then not known to be gone, and a later change removes it.
    if (Local::DB::writeAtCommit(key, [key] { (void)Local::DB::removeMessageKey(key); })) return;
    if (Local::DB::removeMessageKey(key)) _heldGone.insert(chat);
}

} // namespace Xmpp
