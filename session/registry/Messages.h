#pragma once

// The index of the signed-in user's stored messages: every message object registered or
// loaded during the session, by uid, and the three chains kept inside the messages and
// persisted with them: each chat's history (newest = the peer's lastMessage, linked by
// prev/next), its unread messages (oldest = firstUnreadMessage, prevUnread/nextUnread) and
// a group's attention messages (newest = lastAttention, prevAttention/nextAttention). The
// registry is the only writer of chain links and heads.
//
// Locks: the cache mutex is held by every operation that changes a chain (registering,
// removing, read and attention marks) and by the queries while they walk, so a walk never
// reads a link another thread is rewriting. The uid map has a lock of its own that message()
// takes without the cache mutex (the pinned-message manager calls message() under its own
// lock, which this registry takes while holding the cache mutex). Order: cache mutex, then
// the peer registry's, topic, pinned-message or destroyed-ids locks, then the database.
//
// Objects displaced by a new registration under their uid, and those of removed messages,
// stay alive (holders such as history items may still point at them) until clear().

#include "session/registry/Dialog.h"
#include "session/registry/LocalServerSession.h"
#include "session/registry/Tips.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

class QThread;

namespace Xmpp {

class Message;
class Peer;
class Group;

class Messages {
public:
    Messages() = default;
    ~Messages();
    Messages(const Messages &) = delete;
    Messages &operator=(const Messages &) = delete;

    // The message of a uid: the registered object, else one loaded from storage (a loaded
    // message not in state Success becomes Error); null when none is stored.
    Message *message(const QString &uid);
    // The registered object of a uid, never loaded from storage; null when none.
    Message *registered(const QString &uid) const;
    // The message of `chat` that a uid from the wire names (Message::uniqueId tells why a
    // uid alone names none): the one kept under the uid when it is that chat's, else the
    // one kept under the chat's key; never a message of another chat. Loaded from storage
    // as message() loads; null when the chat holds none of that uid, or the uid is no
    // wire uid.
    Message *messageIn(const QString &chat, const QString &uid);
    // messageIn(), asked for a message of that chat and uid arriving from `sender` with the
    // service's number `seqNo` (0: none), to be stored. A tip an earlier version kept under the
    // uid (in any chat) or under the chat's key of it is moved aside first (moveTipAside): it
    // stands in the way of no message. A held record of another sender that the service
    // never numbered (a page's stanza kept as it came, say) cannot stand in the way of a
    // numbered message either: it is removed (not as destroyed, as a copy is), `*putAside` set
    // to its object (alive until clear()), and null returned, so the arriving message takes
    // its place. An own message still on its way is no such record: the service numbers it.
    // Takes the cache mutex (and so the pinned messages' lock): never called with either held.
    Message *heldGivingWay(const QString &chat, const QString &uid, const QString &sender,
                           int seqNo, Message **putAside = nullptr);
    // The message of `chat` a uid names, asked for a message of that chat and uid arriving
    // from `sender` with the sequence number `seqNo` (0: none): messageIn() when the held one
    // is that sender's and that entry (Message::isEntryNumbered); the sender's entry of
    // another number is a copy (`*copy` set, the held one returned, unchanged). Within a
    // chat a uid is one message: another sender's message under it is a copy, and the
    // earlier of the two, by the numbers the service gave them, keeps it. A held later copy
    // is removed (not as destroyed) and null returned, so the arriving message takes its
    // place, as does a held record the service never numbered (heldGivingWay); when the
    // arriving one is the later copy, or either has no number to tell, `*copy` is set and the
    // held one returned, unchanged. `*putAside`, when given, is the removed copy's object
    // (alive until clear()) and null otherwise: its views go with it.
    Message *heldFor(const QString &chat, const QString &uid, const QString &sender, int seqNo,
                     bool *copy, Message **putAside = nullptr);
    // Whether a message of another chat than `chat` holds that uid (under the uid itself),
    // or one is being made under it. A uid is its sender's, and no honest sender gives two
    // chats' messages one uid: a message arriving for `chat` with it, which `chat` does not
    // hold (heldFor), is a copy made to stand beside the held one, and is refused, unless a
    // pull proves the held one the later of the two (putAsideLaterElsewhere).
    bool heldElsewhere(const QString &chat, const QString &uid);
    // A copy can only be made of a uid already sent, so of two chats' messages of one uid
    // the later is the copy, by the times the service filed their entries at. Asked for a
    // message of `chat` that a pull brings with its entry's time `time` (ms; 0: none), while
    // another chat holds the uid (heldElsewhere): when the held one, numbered by the service
    // and no tip, has a later time, it is removed (not as destroyed) and returned (alive until
    // clear()), and the uid is free for the arriving one; else null (ties too), and the
    // arriving one is the copy.
    Message *putAsideLaterElsewhere(const QString &chat, const QString &uid, quint64 time);
    // Whether keyForNew may give a new message the chat's key when another chat holds the
    // uid; an arriving message of such a uid is refused.
    enum class OtherChats { Refuse, KeepAside };
    // The key a new message of `chat` with that uid is to be kept under: the uid itself
    // while no other chat's message holds it, else empty (with KeepAside: the chat's key).
    // Empty when the chat holds a message of that uid already, or the uid is no wire uid.
    // The key is set aside for the chat until the registry is cleared, so that two threads
    // making messages of two chats with one uid never share a key.
    QString keyForNew(const QString &chat, const QString &uid,
                      OtherChats otherChats = OtherChats::Refuse);
    // Gives back a key keyForNew set aside, once the message made under it was dropped
    // unstored (refused, gone on the server): another chat's message of that uid may then
    // take it, as it could had the dropped one never come.
    void releaseKey(const QString &key);
    // Registers the object under its uid (the peer plays no other part).
    void addMessage(const QString &peer, Message *message);
    // Registers a message of a valid chat and links it into the chat's chains (a tip also
    // when its peer is unknown, then in no chain); a text records its topic.
    void cacheMessage(const QString &peer, Message *message);
    // Registers a fetched attention message into the group's attention chain only.
    void cacheAttentionMessage(const QString &peer, Message *message);

    void insertPeerHistoryMsg(Peer *peer, Message *message);
    void insertPeerUnreadMsg(Peer *peer, Message *message);
    void insertGroupAttentionMsg(Group *group, Message *message);
    void removePeerHistoryMsg(Peer *peer, Message *message);
    void removePeerUnreadMsg(Peer *peer, Message *message);
    void removeGroupAttentionMsg(Group *group, Message *message);

    // Unlinks the message from every chain, deletes its stored properties and sequence
    // index, records it as destroyed and unpins it. A message of another chat than `peer`
    // is left as it is (logged).
    void removeMessage(const QString &peer, const QString &uid);
    void removeMessageByUid(const QString &peer, const QString &uid) { removeMessage(peer, uid); }
    // Removes a message as removeMessage does, but not as destroyed: another sender's later
    // copy of a uid in its chat, whose place the earlier message it copied takes.
    void removeCopy(const QString &peer, const QString &key);
    // The listed uids, or with an empty list the whole history: then every message counts
    // as destroyed for the 60 s alone, and the account keeps no record of any.
    void removePeerMessages(const QString &peer, const QVector<QString> &uids);
    // The messages of each sender older than before (ms); all bits set: every one.
    void removePeerMessages(const QString &peer, const QStringList &senders, quint64 before);
    // One slice of that removal for one sender, walking the chat's stored chain from the
    // message `from` toward the oldest: looks at no more than `limit` messages, by their
    // stored values (no message is built but those removed), and returns the message to go
    // on from, empty once the chain's oldest end is reached. A message no more stored, or one
    // `seen` holds already (a loop in the stored links), ends the walk: what is older stays.
    QString removeSenderSlice(const QString &peer, const QString &sender, quint64 before,
                              const QString &from, int limit, QSet<QString> *seen);

    // A removed message counts as destroyed in its chat for 60 s by the local clock: a copy
    // of it that was on its way is not taken in again. By chat and uid (from the wire), with
    // the sender it was kept under and its number (0: none), when known. One with a sender is
    // also kept in the account's message database (DestroyedRecords), which a restart and a
    // sign-in keep while they forget the 60 s.
    void cacheDestoryed(const QString &chat, const QString &uid, const QString &sender = QString(),
                        int seqNo = 0);
    bool destoryed(const QString &chat, const QString &uid) const;
    // Whether a message of `chat` arriving under that uid from `sender`, numbered `seqNo` by
    // the service (0: none), is refused for the destroyed message of the uid, by the record
    // of this run or the one the account keeps: any of the sender's while it counts as
    // destroyed (destoryed), and after that any of the sender's but the destroyed entry
    // itself on a pull (`pulled`: its number, or any when the record has none), whose state
    // the service tells; another sender's later copy of its uid for as long as the record is
    // kept, as heldFor refuses one beside a held message. Another sender's message numbered
    // before the destroyed one is the earlier of the two, and the destroyed one was its copy:
    // it is taken. A record that names no sender refuses any message of the uid while it
    // counts as destroyed.
    bool destroyedFor(const QString &chat, const QString &uid, const QString &sender, int seqNo,
                      bool pulled = false) const;
    void clearCachedDestoryed();

    bool cached(const QString &uid) const;
    QVariant messageValueByID(const QString &uid, const QString &name, bool useReadCache);
    // The time of a stored message (Message::timestampUint) without building it: from the
    // registered object, else from the two stored values that loading it would look at. False,
    // time untouched, when no message of that uid is stored.
    bool storedTime(const QString &uid, quint64 *time);
    quint64 messageSeqNoByID(const QString &uid);
    bool messageSecurityByID(const QString &uid);
    QString messagePreByID(const QString &uid);
    QString messageNextByID(const QString &uid);
    Message *messageBySeqno(const QString &peer, int seqNo);
    // The first message with a sequence number from uid on (toward older when backward).
    Message *latestMessageIncludeSeqNo(const QString &uid, bool backward);

    void messageRead(const QString &peer, const QString &uid);
    void updateMsgToRead(Message *message);
    void addToAttention(const QString &uid);
    void removeFromAttention(const QString &uid);

    // Deletes every registered (and retired) object and forgets the keys set aside; the
    // destroyed ids stay.
    void clear();

    // ---- Queries (background threads; no cache mutex)
    QMap<QString, Dialog *> lastDialogs(bool securityMode, bool unused = false);
    // The chats of lastDialogs in pages, read before any of them: the first page holds the
    // `firstPage` chats that come first in the chat list (pinned, then by the last
    // message's time; more where chats share the last place's time), each later page up to
    // `pageSize` of the others, in the order lastDialogs hands them on (by name, from the
    // last); a name without a stored last message is in none, as lastDialogs leaves it out
    // (the own chat aside). Only each chat's last-message id and that message's time are
    // read, so the stored contacts need not be loaded (Peers::loadLists). Empty when the
    // chats fit in the first page or outside the security mode: lastDialogs is as quick then.
    QList<QStringList> dialogPages(bool securityMode, int firstPage, int pageSize);
    // The entries of lastDialogs for the chats named, their stored contacts read first.
    QMap<QString, Dialog *> lastDialogsOf(bool securityMode, const QStringList &names);
    QList<LocalServerSession *> lastLocalSessions();
    QVector<QString> loadMessages(const QString &peer, const QString &fromUid, int offset,
                                  int count, bool securityMode);
    QVector<Message *> searchMessages(const QString &key, const QString &peer,
                                      const QString &fromUid, int count, int &total,
                                      bool securityMode);
    void loadSearchedCache();
    void invalidSearchedCache();
    bool messageFiltered(Message *message, const QString &key);
    QVector<QString> loadTopicMessages(const QString &topic, const QString &fromUid, int count);
    // Writes the topic's messages of a chat to the file the user picked; the path, or
    // empty on failure.
    QString exportTopicHistory(const QString &peer, const QString &topic, const QString &path);
    // The uids of a chat's stored history, oldest first (empty for an unknown peer).
    QVector<QString> historyOldestFirst(const QString &peer);
    QString latestAttentionMsgIncludeSeqNo(const QString &uid, bool backward);
    QStringList loadGroupAttentionMsg(const QString &group, const QString &fromUid, int count);
    QStringList unreadMessageIds(const QString &peer, quint64 upTo);
    Message *findUnRequestStatusBefore(const QString &peer, const QString &fromUid,
                                       const QString &toUid, quint64 since);
    Message *findUnRequestStatusAfter(const QString &peer, const QString &fromUid,
                                      const QString &toUid, quint64 since);

    // ---- What the sign-in found among a chat's newest held messages
    // The sign-in looks back along a chat's history for its unread messages from others
    // (session/traffic/SessionListSync.cpp), which loads every message it passes. What it
    // found is kept in storage until a message of the chat changes in anything the look
    // reads (its content, read state, chat, type, direction, number or older link), so that
    // a chat nothing happened in since is not walked again at the next sign-in.
    struct HeldLook {
        QString head;       // the chat's newest message the look started from
        quint32 needed = 0; // the unread messages it looked for
        int bound = 0;      // the most messages it would look at
        quint32 unread = 0; // those it found
        int lowest = 0;     // the lowest number among the messages it passed (0: none)
    };
    // The look kept for the chat, when it was made from that newest message for that number
    // within that bound.
    std::optional<HeldLook> keptHeldLook(const QString &chat, const QString &head, quint32 needed,
                                         int bound);
    // The chat's changes so far, taken before a look: keepHeldLook keeps it only when no
    // change came while it walked.
    quint64 heldChanges(const QString &chat);
    void keepHeldLook(const QString &chat, const HeldLook &look, quint64 changesBefore);
    // Called before a message of the chat writes or removes a stored value the look reads:
    // the kept look goes (once a chat's kept look is gone, a further change costs no
    // storage).
    void heldChanged(const QString &chat);

    // ---- Tips
    // A tip is kept under a key of its own kind, which no message takes and no other sender
    // can name: it begins with the chat-key mark (no wire uid holds it, and a chat's key
    // begins with its uid) and is built from what told the tip (the road), its chat, the
    // sender as the stanza's origin proves it (a member in whose name a room relays, an
    // account; empty for the service itself: never a name the stanza writes) and the stanza's
    // id. So the same notice or push told twice (live, then in a pull; handled twice) is one
    // tip, and no other sender's stanza, whatever id it carries, reaches it or is kept from
    // the chat by it.
    enum class TipRoad {
        Screenshot, // a member's or the peer's screenshot notice
        GroupPush,  // a group push (settings, membership, an invitation)
        OwnerChange // the owner tip beside a settings push that hands the group over
    };
    // Empty when the id is none a stanza could carry as a uid, or the chat or the sender holds
    // the mark: such a tip is given a fresh key.
    static QString tipKey(TipRoad road, const QString &chat, const QString &sender,
                          const QString &id);
    // The tip of `chat` a tipKey names: kept under it, or, made by an earlier version, under
    // the stanza's id itself (the owner tip: the id with "_owner"), the chat's key of that id,
    // or the key such a tip was moved aside to. Null when the chat holds none.
    Message *heldTip(const QString &chat, const QString &key);
    // A new tip of `peer` under `key` (a tipKey of that chat; empty: a fresh one), stored and
    // in its chat's chains. Null, and nothing stored, when the chat holds that tip already or
    // one is being made under the key, when the key is of another chat or no tip's, and for
    // an empty peer or type None.
    Message *createTipsMessage(const QString &key, const QString &peer, Tips::Type type,
                               const QString &source, const QString &sourceNick,
                               const QString &target, const QString &targetNick, bool sw,
                               const QString &timestamp, const QString &seqNo, const QString &info);
    QString tipsContent(const Message *message);

    // The local clock in ms since the epoch (tests move it).
    using Clock = std::function<quint64()>;
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Told of every tip moved aside (moveTipAside): its chat, the key it stood under and the
    // key it is kept under now (empty: it went as a copy goes, and is kept no more). Called on
    // the thread that moved it, with no lock of the registry held, once the store and the
    // chains name the new key; the views drop what they show of the old key. Returns the
    // listener it replaces; an empty one hears nothing.
    using TipMovedListener =
        std::function<void(const QString &chat, const QString &from, const QString &to)>;
    TipMovedListener setTipMovedListener(TipMovedListener listener);

private:
    bool inCache(const QString &uid) const;
    // A tip an earlier version kept under a key a wire uid reaches (the uid, or its chat's
    // key): it moves to a key of the tips' kind (keptTipKey; when that is taken, it goes as a
    // copy goes, removeCopy), keeping its place in its chat's chains, so that the uid is free
    // for the message the service numbered. False when no tip is kept under the key. Takes the
    // cache mutex: never called with it held.
    bool moveTipAside(const QString &key);
    // The key a tip of `chat` that an earlier version kept under the uid (or the uid's chat
    // key) is moved aside to.
    static QString keptTipKey(const QString &chat, const QString &uid);
    // moveTipAside with the cache mutex held, for the tip object kept under its key: the key
    // it is kept under now, empty when it went as a copy goes.
    QString moveTipLocked(Message *tip);
    // The chat-list entries of the names, each with its last message (lastDialogs).
    QMap<QString, Dialog *> walkDialogs(bool securityMode, const QStringList &names,
                                        const QString &self);
    // message(uid), the object made to live in `home` (null: the calling thread), so that one
    // loaded by a helper thread outlives it.
    Message *messageFor(const QString &uid, QThread *home);
    // Reads the messages of the uids into the cache, half of them on a helper thread.
    void prefetch(const QStringList &uids);
    // Puts the object under its uid; a different object it replaces is retired.
    void registerLocked(Message *message);
    // Registers a message of a valid chat (a tip of any); its peer, null when unknown.
    Peer *registerValidLocked(const QString &peerName, Message *message);
    void retire(Message *message);
    void forget(Message *message);
    // The record of a destroyed message for the account's database (DestroyedRecords), to be
    // written once the registry's lock is let go.
    struct KeptDestroyed {
        QString chat, uid, sender;
        int seqNo = 0;
    };
    // removeMessage; the account keeps the record of the message only with `keepRecord`
    // (else only this run's 60 s do).
    void removeDestroyed(const QString &peer, const QString &uid, bool keepRecord);
    // A destroyed message (`destroyed`) counts as one for 60 s; its record for the account
    // goes to `kept` when given.
    bool removeMessageLocked(const QString &peer, const QString &uid, bool destroyed = true,
                             KeptDestroyed *kept = nullptr);
    // cacheDestoryed for this run alone.
    void noteDestroyed(const QString &chat, const QString &uid, const QString &sender, int seqNo);
    void readLocked(Message *message);
    QVector<QString> historyUids(Peer *peer);
    quint64 now() const;
    Message *statusWindow(const QString &fromUid, const QString &toUid, quint64 since, bool newer);

    QMap<QString, Message *> _cache;
    QMutex _cacheMutex;       // the registry's operations
    mutable QMutex _mapMutex; // the uid map, the search cache and the retired objects
    // Every registered message, newest first and equal times by uid: rebuilt by a search only
    // when an object joined the map or a timestamp was written since it was built (a removal
    // takes its message out in place). Under the map mutex.
    QVector<Message *> _searched;
    bool _searchedValid = false;
    quint64 _searchedAdditions = 0;
    quint64 _searchedTimestamps = 0;
    quint64 _additions = 0; // objects added to the uid map, under the map mutex
    QVector<Message *> _retired;
    mutable QMutex _destroyedMutex;
    struct Destroyed {
        quint64 time = 0;
        QString sender;
        int seqNo = 0;
    };
    QHash<QString, Destroyed> _destroyed; // by destroyedKey(chat, uid)
    // The chat each key given out by keyForNew was set aside for. Its own mutex, taken before
    // the map mutex and the database's and never while either is held.
    QMutex _keyMutex;
    QHash<QString, QString> _keyChats;
    // The tip keys a tip is being made under (createTipsMessage), under the key mutex: the
    // same push on the manager's thread and in a pull's makes one tip.
    QSet<QString> _tipsMaking;
    // The chat of the message a key holds: empty when nothing is kept under it.
    QString chatOfKey(const QString &key) const;
    // Per chat (by peer name), the newest message of its unread chain as this registry last
    // linked it, with the chain's head at that time: a backlog arrives oldest first, and each
    // message would otherwise walk the whole chain to its end. Trusted only while the head is
    // unchanged, the end still has no newer link, no timestamp has changed (the walk would
    // then stop elsewhere) and no uid has been given another object; any unlink in the chain
    // drops it. Under the cache mutex.
    struct UnreadEnd {
        QString first;
        QString last;
        quint64 timestampChanges = 0;
        quint64 replacements = 0;
    };
    UnreadEnd unreadEnd(const QString &first, const QString &last) const;
    QHash<QString, UnreadEnd> _unreadEnds;
    // Per chat, the message the unread insert linked last, with the chain's head then (the
    // walk for an older message starts there, see insertPeerUnreadMsg). Trusted only while
    // the head is unchanged, no timestamp has changed and no uid has been given another
    // object; any unlink in the chain drops it. Under the cache mutex.
    struct UnreadCursor {
        QString first;
        QString last;
        quint64 timestampChanges = 0;
        quint64 replacements = 0;
    };
    QHash<QString, UnreadCursor> _unreadCursors;
    void noteUnreadLinked(Peer *peer, Message *message);
    // Per chat, what the registry knows of the old end of its history, so that older history
    // (a pulled page, which lies below everything held) is linked without walking the chain
    // from its newest end for every message. The chain ends (oldest first) in a run from
    // `oldest` up to `runTop` whose timestamps never decrease toward the newer side; every
    // message newer than `runTop` stands at `upperMin` or above it: a later time, or the same
    // time and a number of at least `upperMinSeqNo` (0 where one of that moment has none). A
    // message with a sequence number below that (an earlier time, or the same with a lower
    // number: messages stamped in one millisecond) would pass all of those in the walk, so
    // its place is found in the run alone, near the run's message linked last. Trusted only
    // while the head is the one recorded, no timestamp has changed since
    // (Message::timestampChanges) and no uid has been given another object; any unlink in the chain
    // drops it. Under the cache mutex.
    struct HistoryEnd {
        QString head;
        QString oldest;
        QString runTop;
        QString last; // the run's message linked last
        quint64 upperMin = 0;
        int upperMinSeqNo = 0;
        quint64 timestampChanges = 0;
        quint64 replacements = 0;
    };
    QHash<QString, HistoryEnd> _historyEnds;
    // Objects replaced under their uid by registerLocked (under the map mutex).
    quint64 _replacements = 0;
    // The chat's trusted history end, else null (an untrusted one is dropped).
    HistoryEnd *historyEnd(Peer *peer);
    // Links a message with a sequence number below the history held by the history end;
    // false when the end does not cover it (nothing is changed then).
    bool insertBelowHistory(Peer *peer, Message *message, quint64 time);
    Clock _clock;
    TipMovedListener _tipMoved;
    QMutex _tipMovedMutex; // the listener, set on one thread and called on any
    // The chats whose kept look is known to be gone from storage, with the account they are
    // of; each chat's count of changes in this run (heldChanged), and the count when this
    // run kept its look. A leaf lock: nothing else is taken under it but the database's.
    QMutex _heldMutex;
    QString _heldAccount;
    QSet<QString> _heldGone;
    QHash<QString, quint64> _heldChanges;
    QHash<QString, quint64> _heldKeptAt;
    // Under the held mutex: starts afresh for another account than the one known.
    void heldAccountLocked();
    struct SearchNames;
    bool messageFiltered(Message *message, SearchNames &names);
};

// The process-wide registry, created on first use and never destroyed.
Messages *messageData();

} // namespace Xmpp
