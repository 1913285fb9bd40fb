/*
 * Exercises the peer registry against a real encrypted local database in a temporary directory.
 * Helpers write users and groups straight to storage through short-lived objects; the tests then
 * look them up, merge, remove or load them through a registry and compare three things: what it
 * returns, what the database now holds, and which announcements it made, in order. The
 * announcement receiver, the own account and the assistant's name are set globally, so a second
 * registry made inside a test logs to the same place as the first. Several tests close the
 * database before a lookup, which proves that the object was already in memory, and open it again
 * afterwards.
 */
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/PeerEvents.h"
#include "session/registry/Peers.h"
#include "storage/localdb.h"

#include "support/StoredValues.h"
#include "support/TempWorkingDir.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

// Decodes to 32 bytes. The same key opens the database in init and is handed to the external
// reader in loadAndExternalReaders, so both must use this constant.
const QByteArray kKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Every announcement, in order, as "name(argument)".
class RecordedEvents : public PeerEvents {
public:
    // Each entry carries the event and its argument as text, so one list comparison checks the
    // kind, the subject and the order together, and an unexpected extra event fails it too.
    QStringList log;
    void peersLoaded() override { log << "loaded"; }
    void peersUserAdded(User *u) override { log << "userAdded(" + u->name() + ")"; }
    void peersUserUpdated(User *u) override { log << "userUpdated(" + u->name() + ")"; }
    void peersPeerRemoved(Peer *p) override { log << "peerRemoved(" + p->name() + ")"; }
    void peersContactsUpdated() override { log << "contactsUpdated"; }
    void peersGroupAdded(Group *g) override { log << "groupAdded(" + g->name() + ")"; }
    void peersGroupsUpdated() override { log << "groupsUpdated"; }
    void peersGroupUpdated(Group *g) override { log << "groupUpdated(" + g->name() + ")"; }
    // Members are joined with commas in the order given: c leaving u1_1 is logged as
    // "membersRemoved(u1_1:c)".
    void peersGroupMembersRemoved(Peer *g, const QStringList &m) override {
        log << "membersRemoved(" + g->name() + ":" + m.join(',') + ")";
    }
    void peersSubscribedChannelsUpdated() override { log << "channelsListUpdated"; }
    void peersChannelsAdded(const QString &n) override { log << "channelAdded(" + n + ")"; }
    void peersChannelsUpdated(const QString &n) override { log << "channelUpdated(" + n + ")"; }
    void peersChannelsRemoved(const QString &n) override { log << "channelRemoved(" + n + ")"; }
    void peersSubscribedBotsUpdated() override { log << "botsListUpdated"; }
    void peersBotsAdded(const QString &n) override { log << "botAdded(" + n + ")"; }
    void peersBotsUpdated(const QString &n) override { log << "botUpdated(" + n + ")"; }
    void peersBotsRemoved(const QString &n) override { log << "botRemoved(" + n + ")"; }
};

// Leaves only a stored record behind: the object saves as its setters run and is gone on return,
// and no registry has seen it. A later lookup of the name therefore has to read it from the
// database.
void storeUser(const QString &name, const QString &nick) {
    User u(name);
    u.setNickname(nick);
}

// Like storeUser, for a group. The nickname is derived from the name, so "u1_1" is stored as "u1_1
// room". The group is not added to the joined list; a test that needs that calls setJoinedGroups.
void storeGroup(const QString &name, const QString &owner, const QStringList &members) {
    Group g(name);
    g.setNickname(name + " room");
    g.setOwner(owner);
    g.setMembers(members);
}

// Reads the database directly, past the registry, to show what was really written. A missing key
// gives an empty list, just as a stored empty one does, so tests that must tell the two apart
// check isValid() on the value instead.
QStringList storedList(const char *key) {
    return Local::DB::valueForKey(QLatin1String(key)).toStringList();
}

} // namespace

// Qt Test runs init before and cleanup after every test function, and for every data row of one,
// so no test sees peers or records left by another.
class PeersTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The directory comes first because the database is created inside it, and the database is
        // open before the registry that reads from it is made.
        _dir.reset(new TestSupport::TempWorkingDir());
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
        setSelf(QStringLiteral("u1"));
        // The assistant's name outlives a test, as cleanup does not reset it. Without this, the
        // "cs" set by validPeer would still hold in the tests after it.
        setCustomerServer(QString());
        _peers.reset(new Peers());
        // The recorder is one object reused by all tests, so its log is emptied before it is
        // installed as the receiver.
        _events.log.clear();
        setPeerEvents(&_events);
    }
    void cleanup() {
        // Undoes init from the end: the receiver is detached first, so nothing is logged while the
        // registry goes, the registry goes while its database is still open, and the directory is
        // removed once the database in it is closed.
        setPeerEvents(nullptr);
        _peers.reset();
        Local::DB::closeDB();
        setSelf(QString());
        _dir.reset();
    }

    // Lookups read a stored peer on first demand and then keep returning the same object. Unknown
    // names and an empty name give null.
    void lookups() {
        storeUser("u2", "Two");
        {
            Channel c("news");
            c.setNickname("News");
        }
        User *u = _peers->user("u2");
        QVERIFY(u);
        QCOMPARE(u->nickname(), QStringLiteral("Two"));
        QCOMPARE(_peers->user("u2"), u);
        QCOMPARE(_peers->peer("u2"), static_cast<Peer *>(u));
        QVERIFY(_peers->peer("news") && _peers->peer("news")->isChannel());
        QVERIFY(!_peers->user("u404"));
        QVERIFY(!_peers->group("u1_404"));
        QVERIFY(!_peers->bot("bot_x"));
        QVERIFY(!_peers->peer(QString()));
        // Reading a peer from storage is not a change, so none of the lookups above is announced.
        QVERIFY(_events.log.isEmpty());
    }

    // The rows read against the peers validPeer stores: u2 is the only contact, u3 is stored but
    // no contact, u1_1 has the members u1 and u2, and of the bots and channels only bot_a and news
    // are subscribed. In the valid rows chat type 0 goes with a user, 1 with a group, 2 with a
    // channel and 3 with a bot.
    void validPeer_data() {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("src");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<bool>("valid");
        QTest::newRow("assistant chat") << "cs"
                                        << "cs" << 0 << true;
        QTest::newRow("assistant as sender") << "u3"
                                             << "cs" << 0 << true;
        // The assistant's name is compared with its case: "CS" is not "cs", and no contact has
        // that name either.
        QTest::newRow("assistant, other case") << "CS"
                                               << "u2" << 0 << false;
        // The own account is neither stored nor a contact in this test, yet a chat with itself is
        // valid.
        QTest::newRow("own account to itself") << "u1"
                                               << "u1" << 0 << true;
        QTest::newRow("contact") << "u2"
                                 << "u2" << 0 << true;
        QTest::newRow("contact, group type") << "u2"
                                             << "u2" << 1 << false;
        QTest::newRow("not a contact") << "u3"
                                       << "u3" << 0 << false;
        // Being a contact is not enough: the sender must be known as well, and u404 is stored
        // nowhere.
        QTest::newRow("contact, unknown sender") << "u2"
                                                 << "u404" << 0 << false;
        QTest::newRow("group member") << "u1_1"
                                      << "u2" << 1 << true;
        // u3 is a stored user, but membership of the group decides, not whether the sender exists.
        QTest::newRow("group, not a member") << "u1_1"
                                             << "u3" << 1 << false;
        QTest::newRow("group, single type") << "u1_1"
                                            << "u2" << 0 << false;
        QTest::newRow("unstored group") << "u1_9"
                                        << "u2" << 1 << false;
        QTest::newRow("subscribed bot") << "bot_a"
                                        << "bot_a" << 3 << true;
        QTest::newRow("unsubscribed bot") << "bot_b"
                                          << "bot_b" << 3 << false;
        QTest::newRow("subscribed channel") << "news"
                                            << "news" << 2 << true;
        QTest::newRow("unsubscribed channel") << "old"
                                              << "old" << 2 << false;
        QTest::newRow("channel, bot type") << "news"
                                           << "news" << 3 << false;
    }
    void validPeer() {
        QFETCH(QString, with);
        QFETCH(QString, src);
        QFETCH(int, chatType);
        QFETCH(bool, valid);
        // Has to be set here rather than relied on from init, which clears it before every row.
        setCustomerServer(QStringLiteral("cs"));
        for (const char *name : {"u2", "u3", "cs"}) storeUser(name, name);
        storeGroup("u1_1", "u1", {"u1", "u2"});
        for (const char *name : {"bot_a", "bot_b"}) {
            Bot b(name);
            b.setNickname(name);
        }
        for (const char *name : {"news", "old"}) {
            Channel c(name);
            c.setNickname(name);
        }
        // The second argument says whether to announce the change. It is false here because only
        // the verdict of hasValidPeer matters.
        _peers->setContacts({"u2"}, false);
        _peers->setSubscribedBots({"bot_a"}, false);
        _peers->setSubscribedChannels({"news"}, false);
        QCOMPARE(_peers->hasValidPeer(with, src, chatType), valid);
    }

    // The registry copies what the caller passes into an object of its own, so the caller keeps
    // its object. The first call announces an added user; the second finds the name taken, updates
    // the same object and announces an update.
    void addUserMerges() {
        User passed("u2");
        // Saving is off so that the passed object writes nothing itself; otherwise the registry
        // could find the nickname in storage and the merge would prove nothing.
        passed.setAutoSave(false);
        passed.setNickname("First");
        User *registered = _peers->addUser(&passed, true);
        QVERIFY(registered && registered != &passed);
        QCOMPARE(registered->nickname(), QStringLiteral("First"));
        User again("u2");
        again.setAutoSave(false);
        again.setNickname("Second");
        QCOMPARE(_peers->addUser(&again, true), registered);
        QCOMPARE(registered->nickname(), QStringLiteral("Second"));
        QCOMPARE(_events.log, (QStringList{"userAdded(u2)", "userUpdated(u2)"}));
        QVERIFY(!_peers->addUser(nullptr, true));
    }

    // A user made by the caller becomes the registry's own object; one of a name the registry
    // holds by then (registered, or stored and not read yet) is merged into that one instead,
    // which stays the one found.
    void adoptUserTakesOrMerges() {
        auto made = std::make_unique<User>("u2");
        made->setNickname("First");
        // The address is taken before the move, which empties the pointer, so that the test can
        // tell whether the registry took this very object.
        User *const address = made.get();
        QCOMPARE(_peers->adoptUser(std::move(made), true), address);
        QCOMPARE(_peers->user("u2"), address);
        auto again = std::make_unique<User>("u2");
        again->setAutoSave(false);
        again->setNickname("Second");
        QCOMPARE(_peers->adoptUser(std::move(again), true), address);
        QCOMPARE(address->nickname(), QStringLiteral("Second"));

        storeUser("u3", "Stored");
        _peers->setContacts({"u3"}, false);
        // A registry that knows u3 is a contact but has not read its object: loadLists fills the
        // lists and leaves the contacts in storage.
        Peers fresh;
        fresh.loadLists();
        auto late = std::make_unique<User>("u3");
        late->setAutoSave(false);
        // Only the duty is set, so the merged user must show the stored nickname beside it: an
        // empty nickname in the incoming data does not wipe the stored one.
        late->setDuty("Duty");
        User *merged = fresh.adoptUser(std::move(late), false);
        QVERIFY(merged);
        QCOMPARE(merged->nickname(), QStringLiteral("Stored"));
        QCOMPARE(merged->duty(), QStringLiteral("Duty"));
        QCOMPARE(fresh.user("u3"), merged);
        // "loaded" comes from the second registry, which shares the receiver. Its adoptUser was
        // called with false and so adds no entry.
        QCOMPARE(_events.log, (QStringList{"userAdded(u2)", "userUpdated(u2)", "loaded"}));
        QVERIFY(!_peers->adoptUser(nullptr, true));
    }

    void addGroup() {
        // A new group without the own user: registered, not joined.
        Group other("u2_1");
        other.setAutoSave(false);
        other.setOwner("u2");
        other.setMembers({"u2", "u3"});
        // The own user u1 is not among the members u2 and u3, so the group can be looked up but
        // does not enter the joined list. It is not announced either, although the argument asks
        // for it: u2_1 does not appear in the log compared below.
        _peers->addGroup(&other, true);
        QVERIFY(_peers->joinedGroups().isEmpty());
        QVERIFY(_peers->group("u2_1"));

        // A new group of the own user: joined and stored.
        Group mine("u1_1");
        mine.setAutoSave(false);
        mine.setOwner("u1");
        mine.setMembers({"u1", "a", "b", "c"});
        Group *registered = _peers->addGroup(&mine, true);
        QCOMPARE(_peers->joinedGroups(), QStringList{"u1_1"});
        QCOMPARE(storedList("groups"), QStringList{"u1_1"});

        // Members leave: announced before the update.
        Group fewer("u1_1");
        fewer.setAutoSave(false);
        fewer.setMembers({"u1", "a", "b"});
        QCOMPARE(_peers->addGroup(&fewer, true), registered);

        // A group from a search result carries no members: nobody is reported removed.
        Group partial("u1_1");
        partial.setAutoSave(false);
        partial.setNickname("Renamed");
        // An empty member list means "not given" rather than "nobody left": the three members
        // stay, the new nickname is taken over, and only groupUpdated follows.
        _peers->addGroup(&partial, true);
        QCOMPARE(registered->members(), (QStringList{"u1", "a", "b"}));
        QCOMPARE(registered->nickname(), QStringLiteral("Renamed"));

        QCOMPARE(_events.log,
                 (QStringList{"groupsUpdated", "groupAdded(u1_1)", "membersRemoved(u1_1:c)",
                              "groupUpdated(u1_1)", "groupUpdated(u1_1)"}));
        // The owner decides between these two lists, not joining: u2_1 counts as participated
        // although u1 neither owns it nor is listed as a member.
        QCOMPARE(_peers->ownedGroups(), QStringList{"u1_1"});
        QCOMPARE(_peers->participatedGroups(), QStringList{"u2_1"});
    }

    // Leaving a group removes its record and writes nothing back under its keys.
    void removeGroup() {
        storeGroup("u1_2", "u9", {"u1", "u9"});
        _peers->setJoinedGroups({"u1_2"}, false);
        // Pinned as well, to show that leaving the group also takes it off the pinned chats.
        _peers->addDialogToTop("u1_2", true);
        Group *g = _peers->group("u1_2");
        QVERIFY(g);
        _peers->removeGroup("u1_2", true);
        // The object outlives the removal, so a pointer held elsewhere stays usable; only the own
        // user is taken out of its members. That change must not be saved, or the member key
        // checked below would come back after the record was deleted.
        QCOMPARE(g->members(), QStringList{"u9"});
        QCOMPARE(_peers->group("u1_2"), g);
        QVERIFY(!Local::DB::valueForKey("group:u1_2:members").isValid());
        QVERIFY(!Local::DB::valueForKey("group:u1_2:nickname").isValid());
        QVERIFY(_peers->joinedGroups().isEmpty());
        QVERIFY(storedList("groups").isEmpty());
        QCOMPARE(_peers->getDialogTopOrder("u1_2"), 0);
        QCOMPARE(_events.log, QStringList{"peerRemoved(u1_2)"});
    }

    void contacts() {
        // The own account u1 is dropped from the given list, both in memory and in storage.
        _peers->setContacts({"u2", "u1", "u3"}, true);
        QCOMPARE(_peers->contacts(), (QStringList{"u2", "u3"}));
        QCOMPARE(storedList("contacts"), (QStringList{"u2", "u3"}));
        // False means nothing changed: u1 is the own account and u2 is already listed.
        QVERIFY(!_peers->addContact("u1", true));
        QVERIFY(!_peers->addContact("u2", true));
        QVERIFY(_peers->addContact("u4", true));
        QCOMPARE(storedList("contacts"), (QStringList{"u2", "u3", "u4"}));

        // Removing a stored user who is not a contact: a stranger now, no list update.
        storeUser("u5", "Five");
        User *five = _peers->user("u5");
        five->setType(User::Friend);
        _events.log.clear();
        // u5 is not on the contact list, so the list stays as it is and only peerRemoved is sent,
        // while the type still falls from Friend to Stranger.
        _peers->removeContact("u5", true);
        QCOMPARE(five->type(), User::Stranger);
        QCOMPARE(_events.log, QStringList{"peerRemoved(u5)"});
        _events.log.clear();
        // The opposite case: u3 is on the list but was never stored as a user, so the list update
        // is announced and there is no peerRemoved.
        _peers->removeContact("u3", true);
        QCOMPARE(storedList("contacts"), (QStringList{"u2", "u4"}));
        QCOMPARE(_events.log, QStringList{"contactsUpdated"});
    }

    // While held, the own lists change and are announced at once but are stored once, as
    // they stand when the last hold ends; a list not changed meanwhile is not written.
    void listStoresHeld() {
        // Stored although not announced: the false argument silences the event, not the write, as
        // the check of the stored list inside the hold shows.
        _peers->setContacts({"u2"}, false);
        {
            const Peers::ListStoreHold outer(_peers.get());
            {
                const Peers::ListStoreHold inner(_peers.get());
                QVERIFY(_peers->addContact("u3", true));
                QVERIFY(_peers->addContact("u4", true));
                _peers->removeContact("u2", true);
                QVERIFY(_peers->addSubscribedChannel("news", true));
            }
            // The inner hold has ended but the outer one has not, so storage still has the old
            // list while memory already has the new one.
            QCOMPARE(storedList("contacts"), QStringList{"u2"});
            QCOMPARE(_peers->contacts(), (QStringList{"u3", "u4"}));
            QVERIFY(_peers->isContact("u4") && !_peers->isContact("u2"));
            QVERIFY(storedList("channels").isEmpty());
            // Written behind the registry's back as a marker. The joined groups do not change
            // during the hold, so if the registry wrote them anyway, its empty list would replace
            // "kept".
            QVERIFY(Local::DB::setValueForKey("groups", QStringList{"kept"}));
        }
        QCOMPARE(storedList("contacts"), (QStringList{"u3", "u4"}));
        QCOMPARE(storedList("channels"), QStringList{"news"});
        QCOMPARE(storedList("groups"), QStringList{"kept"});
        QCOMPARE(_events.log, (QStringList{"contactsUpdated", "contactsUpdated", "contactsUpdated",
                                           "channelsListUpdated"}));
        // With no hold left, a change is stored at once again.
        QVERIFY(_peers->addContact("u5", false));
        QCOMPARE(storedList("contacts"), (QStringList{"u3", "u4", "u5"}));
    }

    void channelsAndBots() {
        // A subscription needs no stored channel or bot: only the name is recorded. A second
        // subscription to the same name returns false and is not announced.
        QVERIFY(_peers->addSubscribedChannel("news", true));
        QVERIFY(!_peers->addSubscribedChannel("news", true));
        QVERIFY(_peers->addSubscribedBot("bot_a", true));
        QCOMPARE(storedList("channels"), QStringList{"news"});
        QCOMPARE(storedList("bots"), QStringList{"bot_a"});
        Channel passed("news");
        passed.setAutoSave(false);
        passed.setNickname("News");
        Channel *registered = _peers->addChannel(&passed, true);
        _peers->removeChannel("news", true);
        // As with groups, the removed channel's object can still be looked up and is the same one.
        QCOMPARE(_peers->channel("news"), registered);
        // A name the registry does not know leaves no entry in the log.
        _peers->removeChannel("unknown", true);
        Bot bot("bot_a");
        bot.setAutoSave(false);
        bot.setNickname("A");
        bot.setVersioncode(7);
        _peers->addBot(&bot, true);
        // The bot was subscribed by name before its data arrived through addBot; the info joins
        // both and carries the version 7 given there.
        const auto infos = _peers->localSubsribedBotsInfo();
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos.at(0)->innerID(), QStringLiteral("bot_a"));
        QCOMPARE(infos.at(0)->versionCode(), quint64(7));
        // Ending the subscription announces the list change only; no botRemoved is sent.
        _peers->removeSubscribedBot("bot_a", true);
        QVERIFY(storedList("bots").isEmpty());
        QCOMPARE(_events.log,
                 (QStringList{"channelsListUpdated", "botsListUpdated", "channelAdded(news)",
                              "channelRemoved(news)", "botAdded(bot_a)", "botsListUpdated"}));
    }

    // A, B pinned, A unpinned: an empty place, then B; only B is stored. An unchanged order
    // is not written again.
    void pinnedOrder() {
        _peers->addDialogToTop("A", true);
        _peers->addDialogToTop("B", true);
        _peers->removeDialogFromTop("A", true);
        QCOMPARE(storedList("peer:sorted"), QStringList{"B"});
        QCOMPARE(_peers->getDialogTopOrder("A"), 0);
        // B reads 10 with the empty place before it, and again at the end, when it is loaded from
        // a list holding nothing else. An unpinned chat reads 0.
        QCOMPARE(_peers->getDialogTopOrder("B"), 10);
        // The key is deleted directly so that any write shows. Saving the unchanged order and
        // unpinning A once more must leave it missing; pinning B again writes it.
        QVERIFY(Local::DB::removeKey("peer:sorted"));
        _peers->saveDialogToTop();
        _peers->removeDialogFromTop("A", true);
        QVERIFY(!Local::DB::valueForKey("peer:sorted").isValid());
        _peers->addDialogToTop("B", true);
        QCOMPARE(storedList("peer:sorted"), QStringList{"B"});
        _peers->load();
        QCOMPARE(_peers->getDialogTopOrder("B"), 10);
    }

    void groupsToCreate() {
        quint64 now = 1000000;
        // The clock reads the local variable by reference, so changing the variable moves the
        // registry's time without waiting.
        _peers->setClock([&now] { return now; });
        QVERIFY(!_peers->groupIsToCreate("u1_5"));
        _peers->addGroupToCreate("u1_5");
        QVERIFY(_peers->groupIsToCreate("u1_5"));
        // The mark lasts less than 3000 clock units: at an age of 2999 it still holds, one more
        // unit ends it.
        now += 2999;
        QVERIFY(_peers->groupIsToCreate("u1_5"));
        now += 1;
        QVERIFY(!_peers->groupIsToCreate("u1_5"));
        // The current time is now before the time of marking. With unsigned values the plain
        // difference would wrap to a huge number, and in any case the mark must not count as
        // fresh.
        now = 10; // a clock set back
        QVERIFY(!_peers->groupIsToCreate("u1_5"));
        // Back at the moment of marking, where the age is 0, so that age alone would not explain
        // the refusal after the clear.
        now = 1000000;
        _peers->clearGroupToCreate();
        QVERIFY(!_peers->groupIsToCreate("u1_5"));
    }

    // What load reads back, and the stored lists read by plyvel and decrypted by Python's
    // SM4, independently of our database code.
    void loadAndExternalReaders() {
        storeUser("u2", "Two");
        storeUser("u3", "Three");
        storeGroup("u1_1", "u1", {"u1", "u3"});
        // u404 and u1_9 are never stored. Their names survive the load in the lists, while a
        // lookup of the group finds no object.
        _peers->setContacts({"u2", "u404"}, false);
        _peers->setJoinedGroups({"u1_1", "u1_9"}, false);
        _peers->addDialogToTop("u2", true);
        Peers fresh;
        fresh.load();
        QCOMPARE(fresh.contacts(), (QStringList{"u2", "u404"}));
        QCOMPARE(fresh.joinedGroups(), (QStringList{"u1_1", "u1_9"}));
        QVERIFY(!fresh.group("u1_9"));
        QCOMPARE(fresh.getDialogTopOrder("u2"), 10);
        QCOMPARE(_events.log.last(), QStringLiteral("loaded"));
        // Empties the registry in memory only: the stored lists read further down are still
        // complete.
        fresh.clear();
        QVERIFY(fresh.contacts().isEmpty());

        const QString path = Local::DB::infoDBPath(QStringLiteral("u1@example.org"));
        // The outside reader needs the database to itself, as LevelDB lets one process at a time
        // hold it open. It is opened again at the end for cleanup.
        Local::DB::closeDB();
        QString error;
        const auto values = TestSupport::readStoredValues(
            path, kKey, {"contacts", "groups", "peer:sorted"}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto list = [&](const char *key) { return values.value(key).toStringList(); };
        QCOMPARE(list("contacts"), (QStringList{"u2", "u404"}));
        QCOMPARE(list("groups"), (QStringList{"u1_1", "u1_9"}));
        QCOMPARE(list("peer:sorted"), QStringList{"u2"});
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
    }

    // An organisation's contact list: every stored contact is in the registry once loaded,
    // with its properties and living on the loading thread, whichever half of the list it
    // is in; a name listed twice is one object, an unstored one none. The database is closed
    // before the lookups, so that only what the load put in the registry is found.
    void loadManyContacts() {
        QStringList names;
        for (int i = 0; i < 150; ++i) {
            names << QStringLiteral("u%1").arg(500 + i);
            storeUser(names.last(), QStringLiteral("Contact %1").arg(i));
        }
        QStringList listed = names;
        // The list has 152 entries: the 150 stored names u500 to u649, the unstored u404 at index
        // 120, and u630 a second time at the end. contacts() returns it just so, repeat included.
        listed.insert(120, QStringLiteral("u404"));
        listed.append(names.at(130));
        _peers->setContacts(listed, false);
        Peers fresh;
        fresh.load();
        Local::DB::closeDB();
        QCOMPARE(fresh.contacts(), listed);
        for (int i = 0; i < names.size(); ++i) {
            User *user = fresh.user(names.at(i));
            QVERIFY2(user, qPrintable(names.at(i)));
            QCOMPARE(user->nickname(), QStringLiteral("Contact %1").arg(i));
            // A QObject belongs to the thread that created it, so users read on another thread
            // must be handed to the loading one before use.
            QCOMPARE(user->thread(), QThread::currentThread());
        }
        QVERIFY(!fresh.user(QStringLiteral("u404")));
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
    }

    // The lists without the contacts' objects (the chat list shows first): each contact is
    // still its stored self when looked up, merged with the server's data or removed before
    // its turn; the reading in parts takes the names asked for first, then the list's order,
    // and ends; an emptied registry takes nothing more.
    void loadListsLeavesContacts() {
        QStringList names;
        for (int i = 0; i < 150; ++i) {
            names << QStringLiteral("u%1").arg(500 + i);
            User u(names.last());
            u.setNickname(QStringLiteral("Contact %1").arg(i));
            u.setType(User::Friend);
            u.setLastMessage(QStringLiteral("m%1").arg(i));
        }
        QStringList listed = names;
        listed.insert(120, QStringLiteral("u404"));
        _peers->setContacts(listed, false);
        Peers fresh;
        fresh.loadLists();
        QCOMPARE(fresh.contacts(), listed);
        // The last message can be had without loading the contact's object.
        QCOMPARE(fresh.storedLastMessage("u510"), QStringLiteral("m10"));
        QVERIFY(fresh.storedLastMessage("u404").isEmpty());

        // The server's data of a contact not read yet joins its stored object.
        User passed(QStringLiteral("u500"));
        passed.setAutoSave(false);
        passed.setNickname(QStringLiteral("Renamed"));
        User *merged = fresh.addUser(&passed, false);
        QCOMPARE(merged->nickname(), QStringLiteral("Renamed"));
        // The passed user has no last message, so "m0" can only come from the stored record: the
        // registry read that first and merged the new nickname into it.
        QCOMPARE(merged->lastMessage(), QStringLiteral("m0"));
        // A removal before its turn reaches the stored contact.
        fresh.removeUser(QStringLiteral("u501"), false);
        {
            // Read through a separate object, so this checks the record in storage and not the
            // registry's copy.
            User stored(QStringLiteral("u501"));
            QVERIFY(stored.load());
            QCOMPARE(stored.type(), User::Stranger);
        }

        // Ten are read: u649, asked for by name, then nine in list order, u502 to u510, since u500
        // and u501 are registered already. True means that more are waiting.
        QVERIFY(fresh.loadStoredUsers({QStringLiteral("u649")}, 10));
        Local::DB::closeDB();
        QVERIFY(fresh.user(QStringLiteral("u649")));
        QVERIFY(fresh.user(QStringLiteral("u510")));
        QVERIFY(!fresh.user(QStringLiteral("u511"))); // not read yet
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
        // Of 151 listed, 2 were registered and 10 read, so 139 wait, u404 among them. These 100
        // leave 39, which the next call finishes, returning false; a further call has nothing to
        // do and returns false again.
        QVERIFY(fresh.loadStoredUsers({}, 100)); // on two threads
        QVERIFY(!fresh.loadStoredUsers({}, 40)); // the last 39
        QVERIFY(!fresh.loadStoredUsers({}, 40));
        Local::DB::closeDB();
        for (int i = 0; i < names.size(); ++i) {
            User *user = fresh.user(names.at(i));
            QVERIFY2(user, qPrintable(names.at(i)));
            QCOMPARE(user->thread(), QThread::currentThread());
            // The first two are left out because u500 was renamed and u501 removed above.
            if (i > 1) QCOMPARE(user->nickname(), QStringLiteral("Contact %1").arg(i));
        }
        QCOMPARE(fresh.user(QStringLiteral("u500")), merged);
        QVERIFY(!fresh.user(QStringLiteral("u404")));
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));

        // After clear nothing waits to be read, whatever the limit, and u510, found a moment ago,
        // is gone from memory as well.
        fresh.loadLists();
        fresh.clear();
        QVERIFY(!fresh.loadStoredUsers({}, 1000));
        Local::DB::closeDB();
        QVERIFY(!fresh.user(QStringLiteral("u510")));
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
    }

    // Both ways of filling must keep the objects already handed out.
    void loadKeepsRegistered_data() {
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole load") << true;
        QTest::newRow("lists, contacts later") << false;
    }

    // The first fill runs on the chat list's worker while the window already holds the peers
    // it looked up since the sign-in (the own account for the tray's tip): each stays the
    // registry's object through the fill, with what it holds in memory, and the stored ones
    // not looked up yet join beside it.
    void loadKeepsRegistered() {
        QFETCH(bool, whole);
        storeUser("u1", "Me");
        storeUser("u2", "Two");
        storeUser("u3", "Three");
        storeGroup("u1_1", "u1", {"u1", "u3"});
        {
            Channel c("news");
            c.setNickname("News");
            Bot b("bot_a");
            b.setNickname("A");
        }
        _peers->setContacts({"u2", "u3"}, false);
        _peers->setJoinedGroups({"u1_1"}, false);
        _peers->setSubscribedChannels({"news"}, false);
        _peers->setSubscribedBots({"bot_a"}, false);

        Peers fresh;
        // These pointers are taken before the fill and compared after it. Replacing an object
        // would leave whoever looked it up early with a stale one.
        User *own = fresh.user("u1");
        User *two = fresh.user("u2");
        Group *group = fresh.group("u1_1");
        Channel *channel = fresh.channel("news");
        Bot *bot = fresh.bot("bot_a");
        QVERIFY(own && two && group && channel && bot);
        // Saving is switched off first so that the alias never reaches storage.
        two->setAutoSave(false);
        two->setAlias("Shown"); // in memory only: a reload from storage would lose it
        if (whole) fresh.load();
        else fresh.loadLists();

        QCOMPARE(own->nickname(), QStringLiteral("Me"));
        QCOMPARE(fresh.user("u1"), own);
        QCOMPARE(fresh.user("u2"), two);
        QCOMPARE(two->alias(), QStringLiteral("Shown"));
        QCOMPARE(fresh.group("u1_1"), group);
        QCOMPARE(group->members(), (QStringList{"u1", "u3"}));
        QCOMPARE(fresh.channel("news"), channel);
        QCOMPARE(fresh.bot("bot_a"), bot);
        QCOMPARE(fresh.contacts(), (QStringList{"u2", "u3"}));
        // Only u3 is still waiting, as u2 was looked up before, so a limit of 10 finishes the list
        // and returns false.
        if (!whole) QVERIFY(!fresh.loadStoredUsers({}, 10));
        Local::DB::closeDB();
        QCOMPARE(fresh.user("u2"), two);
        QVERIFY(fresh.user("u3")); // read by the fill, not by this lookup
        QCOMPARE(fresh.user("u3")->nickname(), QStringLiteral("Three"));
        QVERIFY(Local::DB::initDB(QStringLiteral("u1@example.org"), kKey));
    }

    // Without a receiver of their own the changes reach the session manager's signals.
    void managerSignals() {
        // Removes the recorder that init installed; with no receiver set, announcements go to the
        // manager.
        setPeerEvents(nullptr);
        XmppManager manager;
        QSignalSpy contacts(&manager, &XmppManager::peersContactsUpdated);
        QSignalSpy added(&manager, &XmppManager::peersUserAdded);
        _peers->setContacts({"u2"}, true);
        User passed("u2");
        passed.setAutoSave(false);
        _peers->addUser(&passed, true);
        // A silent change, so the count of contact signals stays at 1.
        _peers->setContacts({"u3"}, false);
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(added.size(), 1);
    }

    void memberNames() {
        storeUser("u2", "Two");
        {
            User alias("u3");
            alias.setNickname("Three");
            alias.setAlias("Tri");
        }
        storeUser("u4", "Four");
        {
            Group g("u1_1");
            g.setNickname("room");
            g.setOwner("u1");
            g.setMembers({"u1", "u2", "u3", "u4"});
            // Sets up the order of preference: u4 shows the nickname given in the group, "Quad",
            // before its own "Four"; u3 shows its alias "Tri" before "Three"; u2 has neither and
            // shows "Two".
            g.setMemberNicks({{"u4", QStringLiteral("Quad")}});
        }
        QCOMPARE(_peers->groupMemberSimpleNick("u1_1", "u2"), QStringLiteral("Two"));
        QCOMPARE(_peers->groupMemberSimpleNick("u1_1", "u3"), QStringLiteral("Tri"));
        QCOMPARE(_peers->groupMemberSimpleNick("u1_1", "u4"), QStringLiteral("Quad"));
        // An unknown member, an unknown group and a user outside the group all give an empty
        // string.
        QVERIFY(_peers->groupMemberNick("u1_1", "u404").isEmpty());
        QVERIFY(_peers->groupMemberNick("u1_404", "u2").isEmpty());
        QVERIFY(_peers->groupMemberNickChars("u1_1", "u5").isEmpty());
        // The characters are derived from the name shown in the group and are lower case: "Quad"
        // gives "quad".
        QCOMPARE(_peers->groupMemberNickChars("u1_1", "u4"), QStringLiteral("quad"));
    }

private:
    QScopedPointer<TestSupport::TempWorkingDir> _dir;
    // Set only between init and cleanup; tests that need a registry with nothing loaded make their
    // own beside it.
    QScopedPointer<Peers> _peers;
    RecordedEvents _events;
};

// Runs the tests with a core application and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(PeersTest)
#include "tst_peers.moc"
