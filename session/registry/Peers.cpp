/*
 * Keeps one in-memory object for each user, group, channel and bot looked up so far, read from the
 * local store on first lookup, beside the account's own lists of contacts, joined groups,
 * subscriptions and pinned chats. Each kind has its own map and lock, and functions ending in
 * Locked expect the caller to hold it. A list change edits under the lock, then stores a copy and
 * announces after releasing it; only the pinned order is written under its lock. Where both are
 * needed, _groupsLock is taken before _usersLock. Objects handed out stay owned by the registry
 * until clear() or its destructor deletes them.
 */
#include "session/registry/Peers.h"

#include "core/logs.h"
#include "protocol/XmppUtils.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/PeerEvents.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <future>
#include <memory>
#include <utility>

#include <type_traits>

namespace Xmpp {
namespace {

// An invalid QVariant converts to an empty list, so a caller gets a usable list either way.
QStringList readList(const char *key) {
    return Local::DB::valueForKey(QLatin1String(key)).toStringList();
}

// A failed write keeps the list in memory; the next change of it stores it again.
void storeList(const char *key, const QStringList &list) {
    (void)Local::DB::setValueForKey(QLatin1String(key), list);
}

// Call it with no registry lock held, as the callers here do: a handler may look up peers again,
// which takes those locks.
template <typename F>
void announce(F f) {
    f(peerEvents());
}

bool valid(const QString &text) { return !text.isEmpty(); }

} // namespace

// The registry is made on the first call and never deleted. A function-local static is initialised
// once even when several threads arrive together, and nothing run inside the initialiser may call
// peerData() again.
Peers *peerData() {
    static Peers *instance = [] {
        auto *peers = new Peers();
        // Done inside the initialiser, so no caller can get the registry before it is set as the
        // peer lookup.
        setPeerLookup(peers);
        return peers;
    }();
    return instance;
}

Peers::Peers() = default;

Peers::~Peers() {
    qDeleteAll(_users);
    qDeleteAll(_groups);
    qDeleteAll(_channelMap);
    qDeleteAll(_botMap);
}

// A set _clock replaces the system time. It has to count in milliseconds, since groupIsToCreate()
// compares differences of these values with 3000.
quint64 Peers::now() const {
    return _clock ? _clock() : quint64(QDateTime::currentMSecsSinceEpoch());
}

// ---- Lookups ------------------------------------------------------------------------------

template <typename Map>
typename Map::mapped_type Peers::lookupLocked(Map &map, const QString &name) {
    using Kind = std::remove_pointer_t<typename Map::mapped_type>;
    // The map's lock must be held. A hit returns the registered object; otherwise one is made and
    // kept only if the store has a record for it. A failed load is not remembered, so the next
    // lookup of that name asks the store again.
    if (name.isEmpty()) return nullptr;
    if (Kind *found = map.value(name, nullptr)) return found;
    auto *object = new Kind(name);
    if (!object->load()) {
        delete object;
        return nullptr;
    }
    map.insert(name, object);
    return object;
}

// Reads with _usersLock held throughout. User::load() may therefore not take that lock: on the
// helper thread of readUsers() it would wait for this thread, which is itself waiting for the
// helper.
void Peers::loadUsersLocked(const QStringList &names) { joinUsersLocked(names, readUsers(names)); }

// Takes over all objects in read, which runs parallel to names: read[i] belongs to names[i], and
// null means nothing was loaded for it. Each one ends up either registered or deleted.
void Peers::joinUsersLocked(const QStringList &names, const std::vector<User *> &read) {
    for (int i = 0; i < names.size(); ++i) {
        User *user = read[size_t(i)];
        if (!user) continue;
        // A name listed twice, or looked up meanwhile, keeps the object found first.
        if (_users.contains(names.at(i))) delete user;
        else _users.insert(names.at(i), user);
    }
}

// Touches no registry state, so it can run without _usersLock. The result has one slot per name,
// null where the name is empty or its load failed, and the caller owns the objects.
std::vector<User *> Peers::readUsers(const QStringList &names) {
    // An organisation's contacts, each read and decrypted with its key bundle, are most of
    // the time before the stored chats show: half are read on a helper. Below this a second
    // thread costs more than it saves.
    constexpr int kSplitFrom = 64;
    QThread *home = QThread::currentThread();
    std::vector<User *> read(size_t(names.size()), nullptr);
    // Each index is written by one thread only and the vector is never resized, so the two ranges
    // need no lock between them.
    const auto readRange = [&names, &read, home](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (names.at(i).isEmpty()) continue;
            auto user = std::make_unique<User>(names.at(i));
            // A QObject belongs to the thread that made it, and only that thread may move it away.
            // The helper therefore hands its users to the calling thread itself, before it ends.
            if (QThread::currentThread() != home) user->moveToThread(home);
            // A user that fails to load is freed by the unique_ptr and its slot stays null.
            if (user->load()) read[size_t(i)] = user.release();
        }
    };
    // With 63 names half is 63 and everything is read here; with 100 names this thread reads 0 to
    // 49 and the helper 50 to 99.
    const int half = names.size() >= kSplitFrom ? names.size() / 2 : names.size();
    std::future<void> helper;
    if (half < names.size())
        helper = std::async(std::launch::async, readRange, half, int(names.size()));
    readRange(0, half);
    // The helper refers to locals of this function, so it must have finished before the return;
    // the wait also makes its writes to read visible here.
    if (helper.valid()) helper.wait();
    return read;
}

// Finds a user that is registered, or whose stored record is known to be waiting in _pendingUsers.
// Any other name gives null without asking the store, unlike user(), so merges and removals do not
// read the store for strangers.
User *Peers::registeredUserLocked(const QString &name) {
    if (User *found = _users.value(name, nullptr)) return found;
    if (!_pendingUsers.contains(name)) return nullptr;
    return lookupLocked(_users, name);
}

// Reads up to count pending contacts, those in first before the rest, and tells whether names are
// still pending afterwards. The work has three steps: pick names under the lock, read them without
// it so that lookups go on meanwhile, then register them under the lock again.
bool Peers::loadStoredUsers(const QStringList &first, int count) {
    QStringList names;
    quint64 epoch = 0;
    {
        QMutexLocker locker(&_usersLock);
        if (_pendingUsers.isEmpty()) return false;
        // Remembered to notice a clear() or a new load while the lock is released; both raise
        // _usersEpoch.
        epoch = _usersEpoch;
        // A name stays pending while it is read, so that a merge meanwhile still reads
        // the stored object rather than making a fresh one.
        QSet<QString> taken;
        const auto take = [this, &names, &taken, count](const QString &name) {
            // A chosen name is still pending, so taken is what stops a contact listed in first
            // from being picked again from _contacts.
            if (names.size() >= count || !_pendingUsers.contains(name) || taken.contains(name))
                return;
            taken.insert(name);
            // Only a contact without a registered object needs reading. A name already looked up,
            // or no longer a contact, just leaves the pending set and uses up none of count.
            if (!_users.contains(name) && _contactSet.contains(name)) names.append(name);
            else _pendingUsers.remove(name);
        };
        for (const QString &name : first) take(name);
        for (const QString &name : qAsConst(_contacts)) {
            if (names.size() >= count) break;
            take(name);
        }
        // Nothing to read in this batch, though the picking above may have dropped pending names.
        if (names.isEmpty()) return !_pendingUsers.isEmpty();
    }
    const std::vector<User *> read = readUsers(names);
    QMutexLocker locker(&_usersLock);
    // A registry emptied meanwhile takes nothing of the account it belonged to.
    if (_usersEpoch != epoch) {
        // These objects were never registered, so nobody else would free them.
        for (User *user : read) delete user;
        return false;
    }
    // Removed in the same locked section that registers the objects, so no other thread sees a
    // name that is neither pending nor registered. A name whose load failed leaves the set too and
    // is not retried here.
    for (const QString &name : names) _pendingUsers.remove(name);
    joinUsersLocked(names, read);
    return !_pendingUsers.isEmpty();
}

// Gets one property without making or registering a User. A registered object goes first, since it
// holds the current value; otherwise the single key is read from the store, outside the lock.
QString Peers::storedLastMessage(const QString &name) {
    {
        QMutexLocker locker(&_usersLock);
        if (const User *found = _users.value(name, nullptr)) return found->lastMessage();
    }
    const QString key =
        QLatin1String(Local::DB::Key::UserGenericKey).arg(name, QLatin1String("lastMessage"));
    return Local::DB::valueForKey(key, false).toString();
}

// The lock is held while a missing user is read from the store, so two threads asking for the same
// name get the same object.
User *Peers::user(const QString &name) {
    QMutexLocker locker(&_usersLock);
    return lookupLocked(_users, name);
}

Group *Peers::group(const QString &name) {
    QMutexLocker locker(&_groupsLock);
    return lookupLocked(_groups, name);
}

// Gathers changes into one redraw: ten photos changed before the event loop gets to it cost a
// single queued call. May be called from any thread, as the redraw itself is queued to the
// application object.
void Peers::userPhotoChanged(const QString &name) {
    bool first = false;
    {
        QMutexLocker locker(&_photoLock);
        // Must be read before the insert: only the change that finds the set empty queues the
        // redraw.
        first = _changedPhotos.isEmpty();
        _changedPhotos.insert(name);
    }
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the redraw runs at once
    // on the calling thread.
    if (!app) {
        redrawChangedPhotos();
        return;
    }
    if (!first) return; // a redraw is queued already
    // The queued call may run after the registry is gone. It holds only a weak reference, so it
    // keeps nothing alive and does nothing once _alive has been released.
    std::weak_ptr<int> alive = _alive;
    QMetaObject::invokeMethod(
        app,
        [this, alive] {
            if (alive.lock()) redrawChangedPhotos();
        },
        Qt::QueuedConnection);
}

// Works in three steps, each lock released before the next: take the changed names, find the
// groups that draw one of them, then tell those groups.
void Peers::redrawChangedPhotos() {
    QSet<QString> changed;
    {
        QMutexLocker locker(&_photoLock);
        // Leaves the set empty, so a photo that changes during the drawing counts as a first
        // change again and queues another redraw.
        changed.swap(_changedPhotos);
    }
    if (changed.isEmpty()) return;
    QVector<QPair<Group *, QString>> drawing;
    {
        QMutexLocker locker(&_groupsLock);
        // At most five names of each group.
        for (Group *group : qAsConst(_groups)) {
            if (!group) continue;
            // Only members who appear in the group's picture matter; a new photo of any other
            // member leaves it as it is.
            const QStringList drawn = group->drawnMembers();
            for (const QString &member : drawn)
                if (changed.contains(member)) {
                    drawing.append({group, member});
                    break; // one drawing shows every member's new photo
                }
        }
    }
    // Outside the lock: drawing a picture looks up the other members.
    for (const auto &entry : qAsConst(drawing)) (void)entry.first->memberPhotoChanged(entry.second);
}

Channel *Peers::channel(const QString &name) {
    QMutexLocker locker(&_channelsLock);
    return lookupLocked(_channelMap, name);
}

Bot *Peers::bot(const QString &name) {
    QMutexLocker locker(&_botsLock);
    return lookupLocked(_botMap, name);
}

// Gives the peers of names in the same order, null where none was found, and rebuilds only after a
// change. Qt containers share their data until one copy is written to. Since order keeps copies of
// both, any write to the list or the map detaches it, and isSharedWith() then reports the change
// without a version counter.
template <typename Map>
Peers::SearchPeers<Map> Peers::searchOrderLocked(SearchOrder<Map> &order, const QStringList &names,
                                                 Map &map, QStringList &namesOut) {
    using Kind = std::remove_pointer_t<typename Map::mapped_type>;
    // With list and map unchanged, only the names not found last time are asked for again. If one
    // is found now, lookupLocked() inserts it, the map detaches from order.map, and the next test
    // rebuilds.
    if (order.valid && order.names.isSharedWith(names) && order.map.isSharedWith(map)) {
        // A lookup that now finds a stored object registers it, which changes the map.
        for (const int i : order.missing) (void)lookupLocked(map, names.at(i));
    }
    if (!order.valid || !order.names.isSharedWith(names) || !order.map.isSharedWith(map)) {
        std::vector<Kind *> peers;
        std::vector<int> missing;
        peers.reserve(size_t(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            Kind *found = lookupLocked(map, names.at(i));
            // The null is kept in peers as well, so that an index means the same name in both
            // lists.
            if (!found) missing.push_back(i);
            peers.push_back(found);
        }
        // A repeated name keeps its first place only.
        std::vector<std::pair<Kind *, int>> sorted;
        // Sorting pairs of pointer and index puts equal pointers side by side with the lowest
        // index first. For names a, b, a the pairs (A,0) and (A,2) become neighbours, slot 2 is
        // cleared and the result is A, B, null.
        sorted.reserve(peers.size());
        for (int i = 0; i < int(peers.size()); ++i)
            if (peers[size_t(i)]) sorted.emplace_back(peers[size_t(i)], i);
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i].first == sorted[i - 1].first) peers[size_t(sorted[i].second)] = nullptr;
        // The copies are taken after all lookups, since these may have inserted into the map; an
        // earlier copy would look changed on the next call.
        order.names = names;
        order.map = map;
        // A new vector is made instead of changing the old one, so a search still walking the
        // previous result is not disturbed.
        order.peers = std::make_shared<const std::vector<Kind *>>(std::move(peers));
        order.missing = std::move(missing);
        order.valid = true;
    }
    // Handed out together with the peers, so the caller's indexes fit even if the registry's list
    // changes right after the lock is released.
    namesOut = order.names;
    return order.peers;
}

// names is output only: it is overwritten with the contacts that the returned peers belong to,
// index by index. The shared pointer keeps the vector alive, not the users in it, which clear()
// deletes.
std::shared_ptr<const std::vector<User *>> Peers::searchUsers(QStringList &names) {
    QMutexLocker locker(&_usersLock);
    return searchOrderLocked(_userOrder, _contacts, _users, names);
}

std::shared_ptr<const std::vector<Group *>> Peers::searchGroups(QStringList &names) {
    QMutexLocker locker(&_groupsLock);
    return searchOrderLocked(_groupOrder, _joinedGroups, _groups, names);
}

// One lock for the whole batch. The result has an entry for every name, null where no channel was
// found.
std::vector<Channel *> Peers::channelsFor(const QStringList &names) {
    std::vector<Channel *> found;
    found.reserve(size_t(names.size()));
    QMutexLocker locker(&_channelsLock);
    for (const QString &name : names) found.push_back(lookupLocked(_channelMap, name));
    return found;
}

// The kind is decided from the name alone, so a name of no known kind returns null without a store
// read. The customer server is kept among the users even when its name does not pass
// checkNameIsUser().
Peer *Peers::peer(const QString &name) {
    if (Peer::checkNameIsUser(name)) return user(name);
    if (Peer::checkNameIsGroup(name)) return group(name);
    if (name == customerServer()) return user(name);
    if (Peer::checkNameIsBot(name)) return bot(name);
    if (Peer::checkNameIsChannel(name)) return channel(name);
    return nullptr;
}

bool Peers::hasValidPeer(const Message *message) {
    return message && hasValidPeer(message->with(), message->src(), int(message->chatType()));
}

// Decides whether a chat partner, sender and chat type fit together. Types 0, 1, 2 and 3 go with
// users, groups, channels and bots. For example, a group name with type 0 is refused at once, and
// with type 1 it is accepted only if src is a member.
bool Peers::hasValidPeer(const QString &with, const QString &src, int chatType) {
    // Exact names only: the sender was taken from the stanza's bare address.
    const QString assistant = customerServer();
    // The customer server passes on either side, whatever the type and without being a contact.
    // The check for an empty name keeps an unset server from matching an empty with or src.
    if (valid(assistant) && (with == assistant || src == assistant)) return true;
    const QString self = selfName();
    if (valid(self) && src == self && with == self) return true;
    // Being a contact is asked of the partner, while the sender only has to be a user that is
    // registered or stored.
    if (Peer::checkNameIsUser(with)) return chatType == 0 && isContact(with) && user(src);
    if (Peer::checkNameIsGroup(with)) {
        if (chatType != 1) return false;
        Group *g = group(with);
        return g && g->containsMember(src);
    }
    if (chatType == 3 && Peer::checkNameIsBot(with)) return bot(with) && isBotSubsribed(with);
    if (chatType == 2 && Peer::checkNameIsChannel(with))
        return channel(with) && isChannelSubsribed(with);
    return false;
}

// The returned list shares its data with _contacts until either is changed, so the copy is cheap
// and the caller can walk it without the lock. The other list getters work the same way.
QStringList Peers::contacts() const {
    QMutexLocker locker(&_usersLock);
    return _contacts;
}

QStringList Peers::joinedGroups() const {
    QMutexLocker locker(&_groupsLock);
    return _joinedGroups;
}

QStringList Peers::subsribedChannels() const {
    QMutexLocker locker(&_channelsLock);
    return _channels;
}

QStringList Peers::subsribedBots() const {
    QMutexLocker locker(&_botsLock);
    return _bots;
}

int Peers::contactsCount() const { return contacts().size(); }
int Peers::joinedGroupsCount() const { return joinedGroups().size(); }
int Peers::subsribedChannelsCount() const { return subsribedChannels().size(); }
int Peers::subsribedBotsCount() const { return subsribedBots().size(); }
// Answers from the set, so the cost does not grow with the number of contacts. _contactSet must
// hold the same names as _contacts, so every change updates both under _usersLock.
bool Peers::isContact(const QString &name) const {
    QMutexLocker locker(&_usersLock);
    return _contactSet.contains(name);
}
bool Peers::isChannelSubsribed(const QString &name) const {
    return subsribedChannels().contains(name);
}
bool Peers::isBotSubsribed(const QString &name) const { return subsribedBots().contains(name); }

// Walks the registered group objects, not _joinedGroups, so it also covers groups that were only
// looked up or merged in. participatedGroups() walks the same map for the groups with another
// owner.
QStringList Peers::ownedGroups() const {
    const QString self = selfName();
    QMutexLocker locker(&_groupsLock);
    QStringList result;
    for (auto it = _groups.constBegin(); it != _groups.constEnd(); ++it)
        if ((*it)->owner() == self) result.append(it.key());
    return result;
}

QStringList Peers::participatedGroups() const {
    const QString self = selfName();
    QMutexLocker locker(&_groupsLock);
    QStringList result;
    for (auto it = _groups.constBegin(); it != _groups.constEnd(); ++it)
        if ((*it)->owner() != self) result.append(it.key());
    return result;
}

QList<QSharedPointer<LocalBotInfo>> Peers::localSubsribedBotsInfo() const {
    QMutexLocker locker(&_botsLock);
    QList<QSharedPointer<LocalBotInfo>> result;
    for (const QString &name : _bots) {
        // Uses registered bots only and loads none; a subscribed name without an object is left
        // out, so the result can be shorter than _bots.
        if (const Bot *b = _botMap.value(name, nullptr))
            result.append(QSharedPointer<LocalBotInfo>::create(name, b->versioncode()));
    }
    return result;
}

// The account's own alias for the user wins, then the nick set in the group, then the user's
// display name. The first two get the organisation prefix here. An unknown group or user gives an
// empty string.
QString Peers::groupMemberNick(const QString &groupName, const QString &member) {
    Group *g = group(groupName);
    User *u = g ? user(member) : nullptr;
    if (!g || !u) return QString();
    if (valid(u->alias())) return u->organizationPrefix() + u->alias();
    const QString nick = g->memberNicks().value(member).toString();
    if (valid(nick)) return u->organizationPrefix() + nick;
    return u->displayName();
}

QString Peers::groupMemberName(const QString &groupName, const QString &member) {
    const QString nick = groupMemberNick(groupName, member);
    // An empty result can mean that the member has no stored user. The group may still know a
    // nick, so it is used alone, without the prefix that only a User can supply.
    if (!nick.isEmpty() || member.isEmpty()) return nick;
    Group *g = group(groupName);
    return g ? g->memberNicks().value(member).toString() : QString();
}

// Same order of choice as groupMemberNick(), but without the organisation prefix and ending in the
// plain nickname.
QString Peers::groupMemberSimpleNick(const QString &groupName, const QString &member) {
    Group *g = group(groupName);
    User *u = g ? user(member) : nullptr;
    if (!g || !u) return QString();
    if (valid(u->alias())) return u->alias();
    const QString nick = g->memberNicks().value(member).toString();
    if (valid(nick)) return nick;
    return u->nickname();
}

QString Peers::groupMemberNickChars(const QString &groupName, const QString &member) {
    Group *g = group(groupName);
    // Stricter than the other nick getters: someone who is not in the member list gets an empty
    // string, even if the user is known.
    if (!g || !g->members().contains(member)) return QString();
    User *u = user(member);
    if (!u) return QString();
    // With an alias set, the characters must come from the user, because the shown name is the
    // alias and not the group nick.
    if (valid(u->alias())) return u->displayNameChars();
    const QString chars = g->memberNickChars(member);
    return valid(chars) ? chars : u->displayNameChars();
}

// Tells only pinned from not pinned: every pinned chat gets 10, whatever its place in the order.
int Peers::getDialogTopOrder(const QString &name) const {
    QMutexLocker locker(&_topLock);
    return _topOrder.contains(name) ? 10 : 0;
}

// Prints what is registered and loads nothing, so a listed name without an object shows up in the
// list line only.
QString Peers::toString() const {
    QString out;
    {
        QMutexLocker locker(&_usersLock);
        out += QStringLiteral("contacts: %1\n ").arg(Utils::stringByList(_contacts));
        for (const QString &name : _contacts)
            if (const User *u = _users.value(name, nullptr))
                out += QStringLiteral("contact user: %1\n").arg(u->toString());
    }
    {
        QMutexLocker groups(&_groupsLock);
        out += QStringLiteral("\ngroups: %1\n ").arg(Utils::stringByList(_joinedGroups));
        for (const QString &name : _joinedGroups) {
            const Group *g = _groups.value(name, nullptr);
            if (!g) continue;
            out += QStringLiteral("group %1: %2\n").arg(name, g->toString());
            // Taken while _groupsLock is held, in the same order as in loadFromStore(). Taking the
            // two the other way round anywhere could deadlock.
            QMutexLocker users(&_usersLock);
            for (const QString &member : g->members())
                if (const User *u = _users.value(member, nullptr))
                    out += QStringLiteral("group %1 user: %2\n").arg(name, u->toString());
        }
    }
    {
        QMutexLocker locker(&_channelsLock);
        out += QStringLiteral("\nchannels: %1\n ").arg(Utils::stringByList(_channels));
        for (const QString &name : _channels)
            if (const Channel *c = _channelMap.value(name, nullptr))
                out += QStringLiteral("channel %1: %2\n").arg(name, c->toString());
    }
    {
        QMutexLocker locker(&_botsLock);
        out += QStringLiteral("\nbots: %1\n ").arg(Utils::stringByList(_bots));
        for (const QString &name : _bots)
            if (const Bot *b = _botMap.value(name, nullptr))
                out += QStringLiteral("bot %1: %2\n").arg(name, b->toString());
    }
    QMutexLocker locker(&_topLock);
    out += QStringLiteral("\ntop order: %1\n ").arg(Utils::stringByList(_topOrder));
    return out;
}

// ---- Load and clear -----------------------------------------------------------------------

void Peers::load() { loadFromStore(true); }

// Leaves the contacts pending, to be read in batches by loadStoredUsers() or singly on first
// lookup.
void Peers::loadLists() { loadFromStore(false); }

// Reads the lists from the store and registers the objects behind them. With allUsers the contacts
// are all read here; without it they are only marked as pending. Each list is filled under its own
// lock, and peersLoaded() is announced last, with all of them in place.
void Peers::loadFromStore(bool allUsers) {
    QElapsedTimer timer;
    timer.start();
    int contacts = 0, groups = 0, channels = 0, bots = 0;
    // The objects registered before (since the sign-in: the databases were opened for this
    // account, and clear() emptied the registry at the last sign-out) stay as they are. This
    // runs on the chat list's worker while the window already uses peers it looked up, the
    // own account first (for the tray's tip, right after the chat list asked for its load):
    // deleting them here freed an object the window was reading. The lookups below find them,
    // and the stored ones not registered yet join beside them.
    {
        QMutexLocker locker(&_usersLock);
        _userOrder = {};
        // Makes a loadStoredUsers() batch that is being read right now drop its objects instead of
        // adding them to the new state.
        ++_usersEpoch;
        _contacts = readList(Local::DB::Key::ContactsKey);
        _contactSet = QSet<QString>(_contacts.cbegin(), _contacts.cend());
        if (allUsers) {
            loadUsersLocked(_contacts);
            _pendingUsers.clear();
        } else {
            _pendingUsers = _contactSet;
        }
        contacts = _contacts.size();
    }
    {
        QMutexLocker locker(&_groupsLock);
        _groupOrder = {};
        _joinedGroups = readList(Local::DB::Key::GroupsKey);
        for (const QString &name : qAsConst(_joinedGroups)) {
            Group *g = lookupLocked(_groups, name);
            if (!g) continue;
            // Registers the members of each joined group, whether or not they are contacts, so
            // this happens even when the contacts stay pending. It takes _usersLock inside
            // _groupsLock.
            for (const QString &member : g->members()) user(member);
        }
        groups = _joinedGroups.size();
    }
    {
        QMutexLocker locker(&_channelsLock);
        _channelsToSubscribe.clear();
        _channels = readList(Local::DB::Key::ChannelsKey);
        for (const QString &name : qAsConst(_channels)) lookupLocked(_channelMap, name);
        channels = _channels.size();
    }
    {
        QMutexLocker locker(&_botsLock);
        _botsToSubscribe.clear();
        _bots = readList(Local::DB::Key::BotsKey);
        for (const QString &name : qAsConst(_bots)) lookupLocked(_botMap, name);
        bots = _bots.size();
    }
    {
        QMutexLocker locker(&_topLock);
        _topOrder = readList(Local::DB::Key::PeerSortedKey);
    }
    LOG_I(QStringLiteral("peer data (contacts: %1, groups: %2, channels:%3, bots:%4) loaded on %5")
              .arg(contacts)
              .arg(groups)
              .arg(channels)
              .arg(bots)
              .arg(timer.elapsed()));
    announce([](PeerEvents *e) { e->peersLoaded(); });
}

// Deletes every registered object, so each pointer handed out before is dead afterwards. The kinds
// are emptied one after another under their own locks, so another thread can briefly see some of
// them cleared and others not.
void Peers::clear() {
    {
        QMutexLocker locker(&_groupsLock);
        qDeleteAll(_groups);
        _groups.clear();
        _groupOrder = {};
        _joinedGroups.clear();
        _dissolvedGroups.clear();
    }
    {
        QMutexLocker locker(&_usersLock);
        qDeleteAll(_users);
        _users.clear();
        _userOrder = {};
        _contacts.clear();
        _contactSet.clear();
        _pendingUsers.clear();
        // Makes a loadStoredUsers() batch that is still reading throw its users away rather than
        // register them here.
        ++_usersEpoch;
    }
    {
        QMutexLocker locker(&_channelsLock);
        qDeleteAll(_channelMap);
        _channelMap.clear();
        _channels.clear();
        _channelsToSubscribe.clear();
    }
    {
        QMutexLocker locker(&_botsLock);
        qDeleteAll(_botMap);
        _botMap.clear();
        _bots.clear();
        _botsToSubscribe.clear();
    }
    QMutexLocker locker(&_topLock);
    _topOrder.clear();
}

// ---- Merges -------------------------------------------------------------------------------

// Merges the passed object into the registered one of its name (made when missing, not
// loaded); true in added when it was made.
template <typename Map>
typename Map::mapped_type Peers::mergeLocked(Map &map, typename Map::mapped_type passed,
                                             bool &added) {
    using Kind = std::remove_pointer_t<typename Map::mapped_type>;
    const QString name = passed->name();
    Kind *registered = map.value(name, nullptr);
    added = !registered;
    if (added) {
        registered = new Kind(name);
        map.insert(name, registered);
    }
    // Runs for a newly made object too, which so far has only its name. The map never holds the
    // passed pointer, so the caller still owns that object.
    registered->parse(passed);
    return registered;
}

// Copies the passed data into the registered user and returns that one; passed stays with the
// caller.
User *Peers::addUser(User *passed, bool signal) {
    if (!passed) return nullptr;
    bool added = false;
    User *registered = nullptr;
    {
        // The user is looked up before the merge so that a pending contact is first read from the
        // store. Otherwise mergeLocked() would make a fresh object, and the stored properties that
        // passed lacks would be missing from it.
        QMutexLocker locker(&_usersLock);
        (void)registeredUserLocked(passed->name());
        registered = mergeLocked(_users, passed, added);
    }
    if (signal) {
        announce([&](PeerEvents *e) {
            added ? e->peersUserAdded(registered) : e->peersUserUpdated(registered);
        });
    }
    return registered;
}

// Like addUser(), but spares the copy: an unknown user is registered as the very object passed in.
// If the name is known already, its data is merged and made is destroyed on return.
User *Peers::adoptUser(std::unique_ptr<User> made, bool signal) {
    if (!made) return nullptr;
    bool added = false;
    User *registered = nullptr;
    {
        QMutexLocker locker(&_usersLock);
        const QString name = made->name();
        registered = registeredUserLocked(name);
        added = !registered;
        if (added) {
            registered = made.release();
            _users.insert(name, registered);
        } else {
            registered->parse(made.get());
        }
    }
    if (signal) {
        announce([&](PeerEvents *e) {
            added ? e->peersUserAdded(registered) : e->peersUserUpdated(registered);
        });
    }
    return registered;
}

Channel *Peers::addChannel(Channel *passed, bool signal) {
    if (!passed) return nullptr;
    bool added = false;
    Channel *registered = nullptr;
    {
        QMutexLocker locker(&_channelsLock);
        registered = mergeLocked(_channelMap, passed, added);
    }
    const QString name = passed->name();
    if (signal) {
        announce([&](PeerEvents *e) {
            added ? e->peersChannelsAdded(name) : e->peersChannelsUpdated(name);
        });
    }
    return registered;
}

Bot *Peers::addBot(Bot *passed, bool signal) {
    if (!passed) return nullptr;
    bool added = false;
    Bot *registered = nullptr;
    {
        QMutexLocker locker(&_botsLock);
        registered = mergeLocked(_botMap, passed, added);
    }
    const QString name = passed->name();
    if (signal) {
        announce(
            [&](PeerEvents *e) { added ? e->peersBotsAdded(name) : e->peersBotsUpdated(name); });
    }
    return registered;
}

// Does its own merge instead of using mergeLocked(), because it has to compare the members before
// and after and keep _joinedGroups in step. A group counts as joined once the own account is among
// its members.
Group *Peers::addGroup(Group *passed, bool signal) {
    if (!passed) return nullptr;
    const QString name = passed->name();
    const QString self = selfName();
    Group *registered = nullptr;
    bool added = false, joined = false, storeGroups = false;
    QStringList removed;
    QStringList groupsToStore;
    {
        QMutexLocker locker(&_groupsLock);
        registered = _groups.value(name, nullptr);
        if (registered) {
            const QStringList before = registered->members();
            registered->parse(passed);
            // Asks the passed members, not the merged ones, so a group that came without members
            // does not enter the joined list.
            if (passed->members().contains(self) && !_joinedGroups.contains(name)) {
                _joinedGroups.append(name);
                storeGroups = true;
            }
            // Compared with the merged list: a group that came without members (a search
            // result) keeps its members and so reports none removed.
            const QStringList after = registered->members();
            // With a, b, c before and a, b after the merge, removed holds c.
            for (const QString &member : before)
                if (!after.contains(member)) removed.append(member);
        } else {
            registered = new Group(name);
            _groups.insert(name, registered);
            registered->parse(passed);
            added = true;
            if (registered->members().contains(self)) {
                joined = true;
                if (!_joinedGroups.contains(name)) {
                    _joinedGroups.append(name);
                    storeGroups = true;
                }
            }
        }
        // Asked only if the list really changed, so a hold never notes a list that needs no write.
        if (storeGroups && deferStore(GroupsList)) storeGroups = false;
        if (storeGroups) groupsToStore = _joinedGroups;
    }
    if (storeGroups) storeList(Local::DB::Key::GroupsKey, groupsToStore);
    if (signal) {
        announce([&](PeerEvents *e) {
            if (!added) {
                // Removed members are announced before the general update of the group. A new
                // group is announced as added only if the own account is in it; otherwise just the
                // group lists are reported as updated.
                if (!removed.isEmpty()) e->peersGroupMembersRemoved(registered, removed);
                e->peersGroupUpdated(registered);
            } else if (joined) {
                e->peersGroupAdded(registered);
            } else {
                e->peersGroupsUpdated();
            }
        });
    }
    return registered;
}

// ---- Removals -----------------------------------------------------------------------------

void Peers::removeUser(const QString &name, bool signal) {
    User *u = nullptr;
    {
        QMutexLocker locker(&_usersLock);
        u = registeredUserLocked(name);
        if (u) u->changeToStranger();
    }
    if (u && signal) announce([&](PeerEvents *e) { e->peersPeerRemoved(u); });
}

// Takes the user out of the contacts and the pinned chats. Both first steps run even if the name
// is not listed, and the peer's removal is announced whatever signal says; signal governs only the
// contact list's event.
void Peers::removeContact(const QString &name, bool signal) {
    removeUser(name, true);
    removeDialogFromTop(name, true);
    bool listed = false, store = false;
    QStringList list;
    {
        QMutexLocker locker(&_usersLock);
        listed = _contacts.removeAll(name) > 0;
        _contactSet.remove(name);
        store = listed && !deferStore(ContactsList);
        if (store) list = _contacts;
    }
    if (!listed) return;
    if (store) storeList(Local::DB::Key::ContactsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersContactsUpdated(); });
}

// The group object stays in _groups with its owner as the only member, so pointers to it remain
// usable. Only its name leaves the joined list and the pinned chats.
void Peers::removeGroup(const QString &name, bool signal) {
    Group *g = nullptr;
    bool listed = false, store = false;
    QStringList list;
    {
        QMutexLocker locker(&_groupsLock);
        g = _groups.value(name, nullptr);
        if (g) {
            g->destroy();
            LOG_W(QStringLiteral("Peers::removeGroup. correct group member.%1").arg(name));
            // The record was just removed: correct the members in memory only, so that no
            // property is written back under the removed group's keys.
            const bool save = g->autoSave();
            g->setAutoSave(false);
            g->setMembers(QStringList{g->owner()});
            g->setAutoSave(save);
        }
        listed = _joinedGroups.removeAll(name) > 0;
        store = listed && !deferStore(GroupsList);
        if (store) list = _joinedGroups;
    }
    if (store) storeList(Local::DB::Key::GroupsKey, list);
    if (g && signal) announce([&](PeerEvents *e) { e->peersPeerRemoved(g); });
    removeDialogFromTop(name, true);
}

// Only announces, and only for a registered channel. The object stays in the map, and the
// subscription list is changed by removeSubscribedChannel().
void Peers::removeChannel(const QString &name, bool signal) {
    bool known = false;
    {
        QMutexLocker locker(&_channelsLock);
        known = _channelMap.contains(name);
    }
    if (known && signal) announce([&](PeerEvents *e) { e->peersChannelsRemoved(name); });
}

void Peers::removeBot(const QString &name, bool signal) {
    bool known = false;
    {
        QMutexLocker locker(&_botsLock);
        known = _botMap.contains(name);
    }
    if (known && signal) announce([&](PeerEvents *e) { e->peersBotsRemoved(name); });
}

// ---- Lists --------------------------------------------------------------------------------

void Peers::setContacts(const QStringList &list, bool signal) {
    QStringList contacts = list;
    // The own account is never its own contact; addContact() refuses it for the same reason.
    contacts.removeAll(selfName());
    bool store = false;
    {
        QMutexLocker locker(&_usersLock);
        _contacts = contacts;
        _contactSet = QSet<QString>(contacts.cbegin(), contacts.cend());
        store = !deferStore(ContactsList);
    }
    if (store) storeList(Local::DB::Key::ContactsKey, contacts);
    if (signal) announce([](PeerEvents *e) { e->peersContactsUpdated(); });
}

void Peers::setJoinedGroups(const QStringList &list, bool signal) {
    bool store = false;
    {
        QMutexLocker locker(&_groupsLock);
        _joinedGroups = list;
        store = !deferStore(GroupsList);
    }
    if (store) storeList(Local::DB::Key::GroupsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersGroupsUpdated(); });
}

void Peers::setSubscribedChannels(const QStringList &list, bool signal) {
    bool store = false;
    {
        QMutexLocker locker(&_channelsLock);
        _channels = list;
        store = !deferStore(ChannelsList);
    }
    if (store) storeList(Local::DB::Key::ChannelsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersSubscribedChannelsUpdated(); });
}

void Peers::setSubscribedBots(const QStringList &list, bool signal) {
    bool store = false;
    {
        QMutexLocker locker(&_botsLock);
        _bots = list;
        store = !deferStore(BotsList);
    }
    if (store) storeList(Local::DB::Key::BotsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersSubscribedBotsUpdated(); });
}

// Returns false, with nothing stored or announced, for a name already listed and for the own
// account. The list is copied under the lock, so the write afterwards does not hold up lookups.
bool Peers::addContact(const QString &name, bool signal) {
    QStringList list;
    bool store = false;
    {
        QMutexLocker locker(&_usersLock);
        if (_contactSet.contains(name) || name == selfName()) return false;
        _contacts.append(name);
        _contactSet.insert(name);
        store = !deferStore(ContactsList);
        if (store) list = _contacts;
    }
    if (store) storeList(Local::DB::Key::ContactsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersContactsUpdated(); });
    return true;
}

bool Peers::addSubscribedChannel(const QString &name, bool signal) {
    QStringList list;
    bool store = false;
    {
        QMutexLocker locker(&_channelsLock);
        if (_channels.contains(name)) return false;
        _channels.append(name);
        store = !deferStore(ChannelsList);
        if (store) list = _channels;
    }
    if (store) storeList(Local::DB::Key::ChannelsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersSubscribedChannelsUpdated(); });
    return true;
}

bool Peers::addSubscribedBot(const QString &name, bool signal) {
    QStringList list;
    bool store = false;
    {
        QMutexLocker locker(&_botsLock);
        if (_bots.contains(name)) return false;
        _bots.append(name);
        store = !deferStore(BotsList);
        if (store) list = _bots;
    }
    if (store) storeList(Local::DB::Key::BotsKey, list);
    if (signal) announce([](PeerEvents *e) { e->peersSubscribedBotsUpdated(); });
    return true;
}

// A name that was not subscribed causes no write of the list and no event, but it is still taken
// from the pinned chats.
void Peers::removeSubscribedChannel(const QString &name, bool signal) {
    bool listed = false, store = false;
    QStringList list;
    {
        QMutexLocker locker(&_channelsLock);
        listed = _channels.removeAll(name) > 0;
        store = listed && !deferStore(ChannelsList);
        if (store) list = _channels;
    }
    if (listed) {
        if (store) storeList(Local::DB::Key::ChannelsKey, list);
        if (signal) announce([](PeerEvents *e) { e->peersSubscribedChannelsUpdated(); });
    }
    removeDialogFromTop(name, true);
}

void Peers::removeSubscribedBot(const QString &name, bool signal) {
    bool listed = false, store = false;
    QStringList list;
    {
        QMutexLocker locker(&_botsLock);
        listed = _bots.removeAll(name) > 0;
        store = listed && !deferStore(BotsList);
        if (store) list = _bots;
    }
    if (listed) {
        if (store) storeList(Local::DB::Key::BotsKey, list);
        if (signal) announce([](PeerEvents *e) { e->peersSubscribedBotsUpdated(); });
    }
    removeDialogFromTop(name, true);
}

// Removing first keeps the name in the list once, at the end, however often it is added.
void Peers::addChannleToSubscribe(const QString &name) {
    QMutexLocker locker(&_channelsLock);
    _channelsToSubscribe.removeAll(name);
    _channelsToSubscribe.append(name);
}

void Peers::removeChannleToSubscribe(const QString &name) {
    QMutexLocker locker(&_channelsLock);
    _channelsToSubscribe.removeAll(name);
}

bool Peers::isChannleToSubscribe(const QString &name) const {
    QMutexLocker locker(&_channelsLock);
    return _channelsToSubscribe.contains(name);
}

void Peers::addBotToSubscribe(const QString &name) {
    QMutexLocker locker(&_botsLock);
    _botsToSubscribe.removeAll(name);
    _botsToSubscribe.append(name);
}

void Peers::removeBotToSubscribe(const QString &name) {
    QMutexLocker locker(&_botsLock);
    _botsToSubscribe.removeAll(name);
}

bool Peers::isBotToSubscribe(const QString &name) const {
    QMutexLocker locker(&_botsLock);
    return _botsToSubscribe.contains(name);
}

void Peers::setDissolutionGroups(const QString &name) {
    QMutexLocker locker(&_groupsLock);
    _dissolvedGroups.append(name);
}

bool Peers::groupIsDissolution(const QString &name) const {
    QMutexLocker locker(&_groupsLock);
    return _dissolvedGroups.contains(name);
}

// Adding the same name again overwrites its time and so starts the period anew.
void Peers::addGroupToCreate(const QString &name) {
    QMutexLocker locker(&_createLock);
    _toCreate.insert(name, now());
}

// True for less than three seconds after addGroupToCreate(): a name added at 10000 counts until
// 12999 and no longer at 13000. An expired entry stays in the map until it is added again or
// clearGroupToCreate() runs.
bool Peers::groupIsToCreate(const QString &name) const {
    QMutexLocker locker(&_createLock);
    const auto it = _toCreate.constFind(name);
    // Unsigned: a clock set back gives a huge difference, so false.
    return it != _toCreate.constEnd() && now() - *it < 3000;
}

void Peers::clearGroupToCreate() {
    QMutexLocker locker(&_createLock);
    _toCreate.clear();
}

// ---- Held list stores ------------------------------------------------------------------

bool Peers::deferStore(OwnList which) {
    QMutexLocker locker(&_holdLock);
    if (_storeHolds == 0) return false;
    _heldLists |= which;
    return true;
}

// Holds nest, and each needs its own releaseListStores(). While one is open, many changes of a
// list cost one write at the end: a hundred addContact() calls store the contacts once.
void Peers::holdListStores() {
    QMutexLocker locker(&_holdLock);
    ++_storeHolds;
}

void Peers::releaseListStores() {
    unsigned held = 0;
    {
        QMutexLocker locker(&_holdLock);
        // Only the last release goes on. After two holds the first release brings the count to 1
        // and returns, and the second brings it to 0 and writes. A release without a hold does
        // nothing and cannot take the count below zero.
        if (_storeHolds == 0 || --_storeHolds > 0) return;
        // Taken and reset in one step, so a change made from here on is written by its own caller.
        // _holdLock is released before the list locks are taken, because deferStore() takes them
        // in the opposite order.
        held = std::exchange(_heldLists, 0u);
    }
    // Each list as it stands now, read under its own lock like every other store of it.
    const auto storeHeld = [held](OwnList which, QMutex &lock, const QStringList &list,
                                  const char *key) {
        // The list comes in by reference and is read only under its lock; lists that did not
        // change during the hold are skipped.
        if (!(held & which)) return;
        QStringList copy;
        {
            QMutexLocker locker(&lock);
            copy = list;
        }
        storeList(key, copy);
    };
    storeHeld(ContactsList, _usersLock, _contacts, Local::DB::Key::ContactsKey);
    storeHeld(GroupsList, _groupsLock, _joinedGroups, Local::DB::Key::GroupsKey);
    storeHeld(ChannelsList, _channelsLock, _channels, Local::DB::Key::ChannelsKey);
    storeHeld(BotsList, _botsLock, _bots, Local::DB::Key::BotsKey);
}

// ---- Pinned chats -------------------------------------------------------------------------

void Peers::addDialogToTop(const QString &name, bool save) {
    // Takes _topLock itself, so it has to come before the lock below. It is told not to save, so
    // the order without the name is not written in between.
    removeDialogFromTop(name, false);
    QMutexLocker locker(&_topLock);
    _topOrder.append(name);
    if (save) saveDialogToTopLocked();
}

void Peers::removeDialogFromTop(const QString &name, bool save) {
    QMutexLocker locker(&_topLock);
    const int at = _topOrder.indexOf(name);
    // The slot is blanked, not taken out, so the others keep their indexes. After b is unpinned,
    // a, b, c becomes a, blank, c in memory, while a, c is stored.
    if (at >= 0) _topOrder[at] = QString();
    // Runs even if the name was not pinned, which also writes an earlier change that was made
    // without saving.
    if (save) saveDialogToTopLocked();
}

void Peers::saveDialogToTop() {
    QMutexLocker locker(&_topLock);
    saveDialogToTopLocked();
}

void Peers::saveDialogToTopLocked() {
    // The order as last written, kept across logins (the registry lives as long as the
    // process): an unchanged order is not written again.
    if (_topOrder == _savedTopOrder) return;
    _savedTopOrder = _topOrder;
    QStringList stored;
    // Blank slots are dropped only in the stored copy, so the gaps are gone after the next load.
    for (const QString &name : qAsConst(_topOrder))
        if (valid(name)) stored.append(name);
    storeList(Local::DB::Key::PeerSortedKey, stored);
}

} // namespace Xmpp
