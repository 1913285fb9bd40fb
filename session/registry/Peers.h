#pragma once

// The index of the signed-in user's peers: one object per name and kind, loaded from the
// account database on first use and kept until logout; the own lists (contacts, joined
// groups, subscribed channels and bots, the pinned chats), each stored as one value; the
// merge of peer information from the server; whether a message's chat may be shown; the
// local peer search and the member order by department.
//
// Threads: the user-interface thread, the dialog-load worker (load), the pulled-history
// thread and the query tasks (lookups, hasValidPeer, list copies). Each kind's lock guards
// its map and its lists, lookups that register an object included. Lock order: groups
// before users; a kind before the pinned order; the pinned order before the database.
// Changes are announced (PeerEvents) after every lock is released.

#include "session/registry/PeerFilter.h"

#include "session/peer/PeerEnvironment.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Xmpp {

class Peer;
class User;
class Group;
class Channel;
class Bot;
class Message;

// A subscribed bot known locally, for the bot synchronisation.
class LocalBotInfo {
public:
    LocalBotInfo(const QString &name, quint64 versionCode)
        : _name(name), _versionCode(versionCode) {}
    QString innerID() const { return _name; }
    quint64 versionCode() const { return _versionCode; }

private:
    QString _name;
    quint64 _versionCode;
};

class Peers : public PeerLookup {
public:
    Peers();
    ~Peers() override;
    Peers(const Peers &) = delete;
    Peers &operator=(const Peers &) = delete;

    // ---- Lookups: the registered object, else one loaded from the database and
    // registered; null when the database holds none.
    Peer *peer(const QString &name);
    User *user(const QString &name) override;
    // Every registered group that draws the user's photo into its own draws it again, on
    // the user-interface thread once the current event is handled: a sign-in tells of
    // thousands of photos in a row, and one pass over the groups serves them all.
    void userPhotoChanged(const QString &name) override;
    Group *group(const QString &name);
    Channel *channel(const QString &name);
    Bot *bot(const QString &name);

    // Whether the chat of a message may be shown: the assistant's chats; the own account
    // writing to itself; a contact's single chat from a stored sender; a group chat from a
    // member; the chat of a subscribed bot or channel.
    bool hasValidPeer(const Message *message);
    bool hasValidPeer(const QString &with, const QString &src, int chatType);

    QStringList contacts() const;
    QStringList joinedGroups() const;
    QStringList subsribedChannels() const;
    QStringList subsribedBots() const;
    int contactsCount() const;
    int joinedGroupsCount() const;
    int subsribedChannelsCount() const;
    int subsribedBotsCount() const;
    bool isContact(const QString &name) const;
    bool isChannelSubsribed(const QString &name) const;
    bool isBotSubsribed(const QString &name) const;
    QStringList ownedGroups() const;
    QStringList participatedGroups() const;
    QList<QSharedPointer<LocalBotInfo>> localSubsribedBotsInfo() const;

    // A member's name in a group: the alias, else the group nickname (each after the
    // organisation prefix), else the display name.
    QString groupMemberNick(const QString &group, const QString &member);
    // The same, and for a member the registry holds no user for (no friend, or not yet
    // known) the nickname the group's record gives him; empty when neither names him.
    QString groupMemberName(const QString &group, const QString &member);
    // The same without prefix, ending with the nickname.
    QString groupMemberSimpleNick(const QString &group, const QString &member);
    // The search key of the member's name in the group.
    QString groupMemberNickChars(const QString &group, const QString &member);

    // 10 for a pinned chat, else 0.
    int getDialogTopOrder(const QString &name) const;
    QString toString() const;

    // ---- Changes; signal false changes and stores without announcing.
    // Reads everything from the database (the first fill after login, on the chat list's
    // worker): the lists anew, and the stored objects not registered yet. An object
    // registered before stays the registry's, as it is: other threads may hold it.
    void load();
    // The same, but the stored contacts' own objects are left to be read later: by
    // loadStoredUsers, or by the first lookup of each name. The lists are all there.
    void loadLists();
    // Reads up to `count` of the stored contacts still left by loadLists (the given names
    // first, then the rest in the list's order); true while some are left. The reading
    // holds no lock: a name looked up or merged meanwhile keeps the object found first, and
    // after clear() nothing read joins the registry.
    bool loadStoredUsers(const QStringList &first, int count);
    // The stored value of a contact's last-message property, read alone when the contact is
    // not loaded yet (the chat list's order is known before its chats are read).
    QString storedLastMessage(const QString &name);
    // Deletes every object and empties the lists (logout); nothing stored changes.
    void clear();

    User *addUser(User *user, bool signal);
    // Registers the user made and filled by the caller as the registry's own object of its
    // name, announced as addUser announces it; where the registry holds one of the name by
    // then (a stored one included), the made one is merged into it instead, as addUser does.
    // Saves the copy addUser makes, which writes every property again.
    User *adoptUser(std::unique_ptr<User> made, bool signal);
    Group *addGroup(Group *group, bool signal);
    Channel *addChannel(Channel *channel, bool signal);
    Bot *addBot(Bot *bot, bool signal);
    void removeUser(const QString &name, bool signal);
    void removeGroup(const QString &name, bool signal);
    void removeChannel(const QString &name, bool signal);
    void removeBot(const QString &name, bool signal);

    void setContacts(const QStringList &list, bool signal);
    void setJoinedGroups(const QStringList &list, bool signal);
    void setSubscribedChannels(const QStringList &list, bool signal);
    void setSubscribedBots(const QStringList &list, bool signal);
    bool addContact(const QString &name, bool signal);
    bool addSubscribedChannel(const QString &name, bool signal);
    bool addSubscribedBot(const QString &name, bool signal);
    void removeContact(const QString &name, bool signal);
    void removeSubscribedChannel(const QString &name, bool signal);
    void removeSubscribedBot(const QString &name, bool signal);

    // While a hold lasts, a change of an own list (contacts, joined groups, subscribed
    // channels and bots) is made and announced at once but not stored: when the last hold
    // ends, each list changed meanwhile is stored once, as it then stands. A synchronisation
    // that applies 10,000 friends one by one so writes the contacts once, not 10,000 growing
    // copies of them. Holds nest; ListStoreHold is the guard.
    void holdListStores();
    void releaseListStores();
    class ListStoreHold {
    public:
        explicit ListStoreHold(Peers *peers) : _peers(peers) { _peers->holdListStores(); }
        ~ListStoreHold() { _peers->releaseListStores(); }
        ListStoreHold(const ListStoreHold &) = delete;
        ListStoreHold &operator=(const ListStoreHold &) = delete;

    private:
        Peers *_peers;
    };

    void addChannleToSubscribe(const QString &name);
    void removeChannleToSubscribe(const QString &name);
    bool isChannleToSubscribe(const QString &name) const;
    void addBotToSubscribe(const QString &name);
    void removeBotToSubscribe(const QString &name);
    bool isBotToSubscribe(const QString &name) const;
    void setDissolutionGroups(const QString &name);
    bool groupIsDissolution(const QString &name) const;

    // A group whose creation result just arrived counts for 3000 ms.
    void addGroupToCreate(const QString &name);
    bool groupIsToCreate(const QString &name) const;
    void clearGroupToCreate();

    void addDialogToTop(const QString &name, bool save);
    void removeDialogFromTop(const QString &name, bool save);
    // Stores "peer:sorted" (without the places of unpinned chats) when the order changed.
    void saveDialogToTop();

    // ---- Search
    QList<QSharedPointer<FilterPeerResult>> filterPeerByKey(const QString &key);
    QList<QSharedPointer<FilterPeerResult>> filterUserByKey(const QString &key);
    QList<QSharedPointer<FilterPeerResult>> filterGroupByKey(const QString &key);
    QList<QSharedPointer<FilterPeerResult>> filterChannelByKey(const QString &key);
    // Users with a department sort number first by number, then the others by display-name
    // key (case ignored); ties keep input order; names without a stored user are left out.
    QStringList sortUsersByNameList(const QStringList &names);

    // The local clock in ms since the epoch (tests move it).
    using Clock = std::function<quint64()>;
    void setClock(Clock clock) { _clock = std::move(clock); }

private:
    template <typename Map>
    typename Map::mapped_type lookupLocked(Map &map, const QString &name);
    // The stored users of the names into the registry (readUsers, then joinUsersLocked).
    // Under _usersLock.
    void loadUsersLocked(const QStringList &names);
    // Reads the stored users of the names on this thread and a helper, into objects of
    // their own living on this thread (null where none is stored). No lock held.
    static std::vector<User *> readUsers(const QStringList &names);
    // The users read for the names join the registry, in the names' order; a name already
    // registered keeps its object and the one read is deleted. Under _usersLock.
    void joinUsersLocked(const QStringList &names, const std::vector<User *> &read);
    void loadFromStore(bool allUsers);
    // Draws again the registered groups that show a user of _changedPhotos, and empties it.
    void redrawChangedPhotos();
    // The registered user of a name, read from storage while the stored contacts are not
    // all loaded yet, so that a merge or a removal never meets a fresh object in place of
    // a stored one. Under _usersLock.
    User *registeredUserLocked(const QString &name);
    template <typename Map>
    typename Map::mapped_type mergeLocked(Map &map, typename Map::mapped_type passed, bool &added);
    // The lookups of a whole list under one taking of the kind's lock (null: not stored).
    std::vector<Channel *> channelsFor(const QStringList &names);
    // The search's working copy of a kind's list: each name's stored object, a repeated name
    // only at its first place (null: not stored or repeated), made once and reused while the
    // list and the map are the very ones it was made from (the copies kept here share their
    // data until either is changed). A name not stored is looked up again on every search,
    // as it may be stored since. The lookups are handed out shared, never copied: a search
    // runs on every key typed, and a copy of 10,000 of them cost it more than its tests.
    // Emptied with the registry. Under the kind's lock.
    template <typename Map>
    using SearchPeers = std::shared_ptr<const std::vector<typename Map::mapped_type>>;
    template <typename Map>
    struct SearchOrder {
        QStringList names;
        Map map;
        SearchPeers<Map> peers;
        std::vector<int> missing;
        bool valid = false;
    };
    template <typename Map>
    SearchPeers<Map> searchOrderLocked(SearchOrder<Map> &order, const QStringList &names, Map &map,
                                       QStringList &namesOut);
    std::shared_ptr<const std::vector<User *>> searchUsers(QStringList &names);
    std::shared_ptr<const std::vector<Group *>> searchGroups(QStringList &names);
    void saveDialogToTopLocked();
    quint64 now() const;
    enum OwnList : unsigned { ContactsList = 1, GroupsList = 2, ChannelsList = 4, BotsList = 8 };
    // Called under the list's own lock: true (the list noted for the end of the hold) when
    // a hold lasts, so the caller does not store it.
    bool deferStore(OwnList which);

    QStringList _contacts;
    // The same names, for the membership test every shown message makes; written with it.
    QSet<QString> _contactSet;
    QHash<QString, User *> _users; // looked up by every search and member name
    mutable QMutex _usersLock;
    // The stored contacts not read yet (after loadLists); under _usersLock.
    QSet<QString> _pendingUsers;
    // Raised by clear() and load(), so that a reading begun before lets go of its objects.
    quint64 _usersEpoch = 0;
    QStringList _joinedGroups;
    QMap<QString, Group *> _groups;
    QStringList _dissolvedGroups;
    mutable QMutex _groupsLock;
    QStringList _channels;
    QStringList _channelsToSubscribe;
    QMap<QString, Channel *> _channelMap;
    mutable QMutex _channelsLock;
    QStringList _bots;
    QStringList _botsToSubscribe;
    QMap<QString, Bot *> _botMap;
    mutable QMutex _botsLock;
    mutable QMutex _topLock;
    QStringList _topOrder;
    QStringList _savedTopOrder;
    SearchOrder<QHash<QString, User *>> _userOrder;  // under _usersLock
    SearchOrder<QMap<QString, Group *>> _groupOrder; // under _groupsLock
    QMutex _holdLock;                                // after any kind's lock
    int _storeHolds = 0;
    unsigned _heldLists = 0;
    mutable QMutex _createLock;
    QHash<QString, quint64> _toCreate;
    Clock _clock;
    // The users whose photo changed since the groups last drew theirs again.
    QMutex _photoLock; // after any kind's lock
    QSet<QString> _changedPhotos;
    // Held while the registry lives: a redraw queued for a registry gone does nothing.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The process-wide registry, created on first use and never destroyed; it serves the
// peers' own user lookups.
Peers *peerData();

} // namespace Xmpp
