// The sections of the synchronisation applied one by one: friends (announced even when
// listed already), profiles, groups and the members who are no friends, the own private
// settings with the per-peer lists and their resets, the assistant account, channels and
// the server's global parameters.

#include "SyncTestSupport.h"

#include "crypto/keybundle.h"
#include "crypto/messagecrypt.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/sessionstate.h"
#include "session/peer/Channel.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace SyncTest;

namespace {

QVariant stored(const char *kind, const QString &name, const char *property) {
    return Local::DB::valueForKey(
        QStringLiteral("%1:%2:%3").arg(QLatin1String(kind), name, QLatin1String(property)));
}

// Registered without writing; the registry's object then writes through when `autoSave`.
User *registeredUser(const QString &name, const QString &nickname = QString(),
                     bool autoSave = true) {
    User u(name);
    u.setAutoSave(false);
    u.setNickname(nickname.isEmpty() ? name.toUpper() : nickname);
    User *user = peerData()->addUser(&u, false);
    user->setAutoSave(autoSave);
    return user;
}

Group *registeredGroup(const QString &name) {
    Group g(name);
    g.setAutoSave(false);
    g.setOwner(QStringLiteral("u100"));
    g.setMembers({QStringLiteral("u100"), QStringLiteral("u5")});
    Group *group = peerData()->addGroup(&g, false);
    group->setAutoSave(true);
    return group;
}

wire::UserPublicSyncResponse profile(const char *name, const char *nickname) {
    wire::UserPublicSyncResponse p;
    p.set_username(name);
    p.set_versioncode(1);
    p.set_nickname(nickname);
    return p;
}

void setPublicBundle(wire::E2EKeysPublicBundle *to, const TestSupport::E2EKeyBundle &from) {
    const auto std = [](const QByteArray &b) { return b.toStdString(); };
    to->mutable_identitykey()->set_publickey(std(from.identity.second));
    to->mutable_signedkey()->set_publickey(std(from.sign.second));
    for (const SMKeyPair &pair : from.onetime)
        to->add_onetimeprekeys()->set_publickey(std(pair.second));
}

// A text encrypted by the own account to the peer, as the peer reads it with the bundle
// given (its private keys, the own account's public ones).
QString readByPeer(const TestSupport::E2EKeyBundle &own, const TestSupport::E2EKeyBundle &peer,
                   const QString &text) {
    Orvo::encryptHead head;
    const QByteArray cipher = Orvo::messageEncryption(own.name, peer.name, text, head);
    if (cipher.isEmpty()) return QStringLiteral("(not encrypted)");
    KeyBundleManager theirs;
    peer.loadEntire(theirs);
    own.loadPublic(theirs);
    TestSupport::ScopedKeyBundleManager useTheirs(&theirs);
    return Orvo::messageReceivedDecryption(peer.name, own.name, head, cipher);
}

using Fill = std::function<void(wire::GlobalParamsSyncResponse &)>;

} // namespace

Q_DECLARE_METATYPE(Fill)

class TestSyncSections : public QObject {
    Q_OBJECT

private slots:
    void nullSectionsChangeNothing() {
        Session s;
        Journal journal(s.m());
        XmppManager *m = s.m();
        QVERIFY(!m->onFriendsInfoSync(nullptr));
        QVERIFY(!m->onGroupsInfoSync(nullptr));
        QVERIFY(!m->onPublicInfoSync(nullptr));
        QVERIFY(!m->onPrivateInfoSync(nullptr));
        QVERIFY(!m->onCustomerServerSync(nullptr));
        QVERIFY(!m->onChannelInfoSync(nullptr));
        QVERIFY(!m->onGlobalParamSync(nullptr));
        QVERIFY(journal.lines.isEmpty());
    }

    // A friend already listed keeps one entry, takes the profile and is still announced;
    // an updated friend who is no contact becomes one; a deleted one goes.
    void friends() {
        Session s;
        Journal journal(s.m());
        registeredUser("u5", "Old");
        registeredUser("u9");
        peerData()->setContacts({"u5", "u9"}, false);
        wire::FriendsSyncResponse section;
        section.set_versioncode(3);
        *section.add_addfriends() = profile("u5", "Five");
        *section.add_updatefriends() = profile("u6", "Six");
        section.add_deletefriends("u9");
        QVERIFY(s.m()->onFriendsInfoSync(&section));
        QCOMPARE(peerData()->contacts(), (QStringList{"u5", "u6"}));
        QCOMPARE(peerData()->user("u5")->nickname(), QStringLiteral("Five"));
        QCOMPARE(stored("user", "u5", "nickname").toString(), QStringLiteral("Five"));
        QCOMPARE(peerData()->user("u9")->type(), User::Stranger);
        // u5 held: updated in place, still announced as added; u6 new to the registry.
        QCOMPARE(journal.lines, (QStringList{"user added u5", "user added u6", "peer removed u9"}));
    }

    // Members who are no friends: a registered one kept in memory only becomes stored
    // whole; an unknown one is registered without a signal.
    void strangers() {
        Session s;
        Journal journal(s.m());
        User *held = registeredUser("u8", "Eight", false);
        QVERIFY(!held->autoSave());
        QVERIFY(!stored("user", "u8", "nickname").isValid());
        wire::MucRoomSyncResponse section;
        section.set_versioncode(1);
        for (const char *name : {"u8", "u9"}) {
            wire::StrangerInfo *info = section.add_syncmucstrangers();
            info->set_username(name);
            info->set_nickname(QByteArray(name).toUpper().constData());
            info->set_remark("r");
        }
        QVERIFY(s.m()->onGroupsInfoSync(&section));
        QVERIFY(held->autoSave());
        QCOMPARE(stored("user", "u8", "nickname").toString(), QStringLiteral("U8"));
        QCOMPARE(stored("user", "u8", "remark").toString(), QStringLiteral("r"));
        QVERIFY(peerData()->user("u9"));
        QCOMPARE(peerData()->user("u9")->remark(), QStringLiteral("r"));
        QVERIFY(journal.lines.isEmpty());
        QVERIFY(peerData()->contacts().isEmpty());
    }

    // The members who are no friends are known by the time a group of the same section is
    // announced: what that starts (the "joined" tip of a new group, a held group's tips
    // composed again) names them.
    void strangersBeforeTheirGroups() {
        Session s;
        registeredGroup("u100_1");
        wire::MucRoomSyncResponse section;
        section.set_versioncode(2);
        wire::MucRoomInfo *room = section.add_addmucrooms();
        room->set_mucroommname("u7_2");
        room->set_versioncode(1);
        room->set_subject("S");
        room->set_owner("u7");
        for (const char *name : {"u7", "u100"}) room->add_memberinfolist()->set_username(name);
        wire::MucRoomUpdateInfo *update = section.add_updatemucrooms();
        update->set_mucroommname("u100_1");
        update->set_versioncode(2);
        wire::MucMemberUpdateInfo *batch = update->add_memberinfolist();
        wire::MucMemberInfo *added = batch->add_addmucmembers();
        added->set_username("u8");
        added->set_nickname("Eight");
        for (const char *name : {"u7", "u8"}) {
            wire::StrangerInfo *info = section.add_syncmucstrangers();
            info->set_username(name);
            info->set_nickname(QByteArray(name).toUpper().constData());
        }
        QStringList named;
        const auto note = [&named](Group *g) {
            for (const QString &member : g->members())
                if (member != QLatin1String("u100"))
                    named << QStringLiteral("%1 %2 %3")
                                 .arg(g->name(), member,
                                      peerData()->groupMemberNick(g->name(), member));
        };
        QObject::connect(s.m(), &XmppManager::peersGroupAdded, s.m(), note);
        QObject::connect(s.m(), &XmppManager::peersGroupUpdated, s.m(), note);
        QVERIFY(s.m()->onGroupsInfoSync(&section));
        QCOMPARE(named, (QStringList{"u7_2 u7 U7", "u100_1 u5 ", "u100_1 u8 Eight"}));
    }

    // A group is joined only when the own account is a member; updates reach a held group;
    // a deleted group leaves the joined list.
    void groups() {
        Session s;
        Journal journal(s.m());
        registeredGroup("u100_1");
        wire::MucRoomSyncResponse section;
        section.set_versioncode(2);
        for (const char *name : {"u100_2", "u7_3"}) {
            wire::MucRoomInfo *room = section.add_addmucrooms();
            room->set_mucroommname(name);
            room->set_versioncode(1);
            room->set_subject("S");
            room->set_owner("u7");
            room->add_memberinfolist()->set_username("u7");
            if (QByteArray(name) == "u100_2") room->add_memberinfolist()->set_username("u100");
        }
        wire::MucRoomUpdateInfo *update = section.add_updatemucrooms();
        update->set_mucroommname("u100_1");
        update->set_versioncode(2);
        update->set_owner("u100");
        update->set_subject("Renamed");
        section.add_deletemucrooms("u100_1");
        QVERIFY(s.m()->onGroupsInfoSync(&section));
        QCOMPARE(peerData()->joinedGroups(), QStringList{"u100_2"});
        QVERIFY(peerData()->group("u7_3"));
        QCOMPARE(peerData()->group("u7_3")->nickname(), QStringLiteral("S"));
        QCOMPARE(peerData()->group("u100_1")->nickname(), QStringLiteral("Renamed"));
        QCOMPARE(journal.lines, (QStringList{"group added u100_2", "group updated u100_1",
                                             "peer removed u100_1"}));
    }

    // A profile of a user the registry does not hold registers one (announced as added);
    // a held one is only updated.
    void publicProfile() {
        Session s;
        Journal journal(s.m());
        registeredUser("u5", "Old");
        const wire::UserPublicSyncResponse known = profile("u5", "Five");
        const wire::UserPublicSyncResponse unknown = profile("u6", "Six");
        QVERIFY(s.m()->onPublicInfoSync(&known));
        QVERIFY(s.m()->onPublicInfoSync(&unknown));
        QCOMPARE(peerData()->user("u5")->nickname(), QStringLiteral("Five"));
        QCOMPARE(peerData()->user("u6")->nickname(), QStringLiteral("Six"));
        QCOMPARE(journal.lines, QStringList{"user added u6"});
    }

    // A new friend's bundle from the sync reaches the key store through the stored bundle,
    // also once the user made to merge the record is gone: a message encrypts to the friend
    // and the friend reads it. After the friend re-keys, the changed bundle is used.
    void friendBundleServesMessages() {
        Session s;
        KeyBundleManager keys;
        TestSupport::ScopedKeyBundleManager useKeys(&keys);
        const auto own = TestSupport::E2EKeyBundle::generate(QStringLiteral("u100"));
        const auto first = TestSupport::E2EKeyBundle::generate(QStringLiteral("u6"));
        const auto rekeyed = TestSupport::E2EKeyBundle::generate(QStringLiteral("u6"));
        own.loadEntire(keys);
        wire::UserPublicSyncResponse p = profile("u6", "Six");
        setPublicBundle(p.mutable_publickeybundle(), first);
        QVERIFY(s.m()->onPublicInfoSync(&p));
        QVERIFY(s.m()->hasKeyBundle(QStringLiteral("u6")));
        QCOMPARE(readByPeer(own, first, QStringLiteral("one")), QStringLiteral("one"));

        wire::UserPublicSyncResponse changed = profile("u6", "Six");
        changed.set_versioncode(2);
        setPublicBundle(changed.mutable_publickeybundle(), rekeyed);
        QVERIFY(s.m()->onPublicInfoSync(&changed));
        QCOMPARE(readByPeer(own, rekeyed, QStringLiteral("two")), QStringLiteral("two"));
        QVERIFY(readByPeer(own, first, QStringLiteral("three")) != QStringLiteral("three"));

        // The registry loaded again (a cold start) keeps the changed bundle's keys.
        KeyBundleManager restarted;
        TestSupport::ScopedKeyBundleManager useRestarted(&restarted);
        own.loadEntire(restarted);
        peerData()->clear();
        QVERIFY(peerData()->user(QStringLiteral("u6")));
        QCOMPARE(readByPeer(own, rekeyed, QStringLiteral("four")), QStringLiteral("four"));
    }

    // The private settings: each switch when present, the lock kinds mapped, the identity
    // card in memory only (neither stored nor logged), the own push state and public switch
    // stored; saved and announced.
    void privateSettings_data() {
        QTest::addColumn<int>("wireLock");
        QTest::addColumn<int>("lock");
        QTest::newRow("dorsk") << int(wire::DORSK_LOCK) << int(AppLockTypeDorsk);
        QTest::newRow("pattern") << int(wire::PATTERN_LOCK) << int(AppLockTypePattern);
        QTest::newRow("touch id") << int(wire::TOUCH_ID_LOCK) << int(AppLockTypeTouchID);
        QTest::newRow("close") << int(wire::CLOSE_LOCK) << int(AppLockTypeNone);
    }
    void privateSettings() {
        QFETCH(int, wireLock);
        QFETCH(int, lock);
        Session s;
        Journal journal(s.m());
        UserSettings &settings = userSettings(ownJid());
        settings.security.appLock = AppLockType((lock + 1) % 4);
        settings.sendRecvReadReceipts = settings.sendDestroyReceipts = true;
        settings.showReceiptsLabel = true;
        settings.publicSwitch = false;
        QSignalSpy readReceipts(s.m(), &XmppManager::readReceiveReceiptsSwitchChanged);
        QSignalSpy burnReceipts(s.m(), &XmppManager::burnReceiptsSwitchChanged);
        QSignalSpy receiptLabels(s.m(), &XmppManager::receiptsShowSwitchChanged);
        QSignalSpy publicSwitch(s.m(), &XmppManager::peersPublicSwitchChanged);
        wire::UserPrivateSyncResponse section;
        section.set_username("u100");
        section.set_versioncode(5);
        section.set_senddestroyreceipts(false);
        section.set_sendrecvreadreceipts(false);
        section.set_showreceiptslabel(false);
        section.set_securitymodeautoclose(true);
        section.set_applock(wire::AppLockType(wireLock));
        section.set_phonesearch(false);
        section.set_orvoidsearch(false);
        section.set_pushsoundswitch(false);
        section.set_secmodeswitchhidden(true);
        section.set_publicswitch(true);
        section.set_id_card("ID-4471-SECRET");
        section.set_applockpattern("not-applied");
        section.set_autoscandorsk(true);
        section.set_passcodeauthtouchid(true);
        TestSupport::LogCapture log;
        QVERIFY(s.m()->onPrivateInfoSync(&section));

        const UserSettings &now = userSettings(ownJid());
        QCOMPARE(int(now.security.appLock), lock);
        QVERIFY(!now.sendDestroyReceipts && !now.sendRecvReadReceipts && !now.showReceiptsLabel);
        QVERIFY(now.security.securityModeAutoClose && now.security.secModeSwitchHidden);
        QVERIFY(!now.phoneSearchable && !now.orvoIdSearchable);
        QVERIFY(now.publicSwitch);
        QCOMPARE(now.idCard, QStringLiteral("ID-4471-SECRET"));
        QCOMPARE(now.security.appLockPattern, QStringLiteral(""));
        QVERIFY(!now.security.autoScanDorsk && !now.security.passcodeAuthTouchID);
        QCOMPARE(stored("user", "u100", "pushState"), QVariant(false));
        QCOMPARE(stored("user", "u100", "publicSwitch"), QVariant(true));
        // Saved: what the database holds reads back the same, without the card.
        const UserSettings reread = userSettings(ownJid(), true);
        QCOMPARE(int(reread.security.appLock), lock);
        QVERIFY(reread.publicSwitch && !reread.phoneSearchable);
        QVERIFY(reread.idCard.isEmpty());
        QVERIFY(!log.text().contains("4471"));
        QCOMPARE(journal.lines, QStringList{"self updated"});
        // Each switch that changed is told once, with its new value; the same section again
        // changes nothing and tells nothing.
        for (const QSignalSpy *spy : {&readReceipts, &burnReceipts, &receiptLabels}) {
            QCOMPARE(spy->size(), 1);
            QCOMPARE(spy->at(0).at(0).toBool(), false);
        }
        QCOMPARE(publicSwitch.size(), 1);
        QCOMPARE(publicSwitch.at(0).at(0).toBool(), true);
        QVERIFY(s.m()->onPrivateInfoSync(&section));
        for (const QSignalSpy *spy : {&readReceipts, &burnReceipts, &receiptLabels, &publicSwitch})
            QCOMPARE(spy->size(), 1);
    }

    // The per-peer lists: push status takes a full JID (the name before "@") for users and
    // groups; alias and follow list take the name as it stands (a JID finds no peer); a
    // follow list that is no JSON array empties the list. The resets: push status back on
    // for users only, aliases and follow lists emptied; unknown names skipped.
    void perPeerLists() {
        Session s;
        User *u5 = registeredUser("u5");
        User *u6 = registeredUser("u6");
        User *u7 = registeredUser("u7");
        User *u8 = registeredUser("u8");
        u6->setAlias("Sixer");
        u7->setAlias("Seven");
        u8->setPushState(false);
        QList<Group *> g;
        for (const char *name : {"u100_1", "u100_2", "u100_3", "u100_4"}) {
            g << registeredGroup(name);
            g.last()->setFocusList({"u5"});
            g.last()->setPushState(false);
        }
        g[1]->setPushState(true);
        wire::UserPrivateSyncResponse section;
        section.set_username("u100");
        section.set_versioncode(1);
        wire::UserPrivateWithProperties *with = section.mutable_with_properties();
        auto flag = [with](const char *id, bool value) {
            wire::UserPrivateWithBoolean *e = with->add_pushstatus();
            e->set_with_id(id);
            e->set_value(value);
        };
        auto text = [](auto *e, const char *id, const char *value) {
            e->set_with_id(id);
            e->set_value(value);
        };
        flag("u5@im.test", false);
        flag("u100_2@conference.im.test", false);
        flag("u404", false);
        text(with->add_alias(), "u5", "Fiver");
        text(with->add_alias(), "u6@im.test", "ignored");
        text(with->add_focuslist(), "u100_1", "[\"u6\",\"u7\"]");
        text(with->add_focuslist(), "u100_2", "{\"u6\":1}");
        text(with->add_focuslist(), "u100_3@conference.im.test", "[\"u9\"]");
        wire::DelUserPrivateWithProperties *del = section.mutable_delwithproperties();
        for (const char *name : {"u8", "u100_3", "u404"}) del->add_delpushstatuswith(name);
        del->add_delaliaswith("u7");
        del->add_delfocuslistwith("u100_4");
        QVERIFY(s.m()->onPrivateInfoSync(&section));

        QVERIFY(!u5->pushState());
        QCOMPARE(stored("user", "u5", "pushState"), QVariant(false));
        QVERIFY(!g[1]->pushState());
        QVERIFY(u8->pushState());
        QVERIFY(!g[2]->pushState()); // a group among the resets stays as it was
        QCOMPARE(u5->alias(), QStringLiteral("Fiver"));
        QCOMPARE(u6->alias(), QStringLiteral("Sixer"));
        QCOMPARE(u7->alias(), QString());
        QCOMPARE(g[0]->focusList(), (QStringList{"u6", "u7"}));
        QVERIFY(g[1]->focusList().isEmpty());
        QCOMPARE(g[2]->focusList(), QStringList{"u5"});
        QVERIFY(g[3]->focusList().isEmpty());
        QVERIFY(!peerData()->user("u404"));
    }

    // The assistant account: every field set (absent ones empty), a contact, registered
    // and named the session's assistant.
    void assistant() {
        Session s;
        Journal journal(s.m());
        wire::OrvoPondraSyncResponse section;
        section.set_username("pondra1");
        section.set_versioncode(1);
        section.set_nickname("Helper");
        section.set_sex(wire::Female);
        section.set_region("Harbour");
        section.set_photo_thumb_url("thumb-key");
        QVERIFY(s.m()->onCustomerServerSync(&section));
        User *u = peerData()->user("pondra1");
        QVERIFY(u);
        QCOMPARE(u->nickname(), QStringLiteral("Helper"));
        QCOMPARE(u->gender(), User::Female);
        QCOMPARE(u->location(), QStringLiteral("Harbour"));
        QCOMPARE(u->avatarThumb(), QStringLiteral("thumb-key"));
        QCOMPARE(u->avatarSrc(), QString());
        QCOMPARE(u->remark(), QString());
        QCOMPARE(peerData()->contacts(), QStringList{"pondra1"});
        QCOMPARE(customerServer(), QStringLiteral("pondra1"));
        QCOMPARE(journal.lines, QStringList{"user added pondra1"});
    }

    // Channels: a held one and a new one both subscribed and announced; a deleted one
    // unsubscribed and announced.
    void channels() {
        Session s;
        Journal journal(s.m());
        Channel held("chA");
        held.setNickname("Old");
        peerData()->addChannel(&held, false);
        peerData()->addSubscribedChannel("chZ", false);
        wire::ChannelsSyncResponse section;
        section.set_versioncode(1);
        for (const char *id : {"chA", "chB"}) {
            wire::ChannelInfo *c = section.add_addchannels();
            c->set_versioncode(1);
            c->set_inner_id(id);
            c->set_name(QByteArray("Name ").append(id).constData());
            c->set_organization("o");
            c->set_manager("m");
            c->set_create_time(1);
            c->set_update_time(2);
        }
        section.add_deletechannels("chZ");
        QVERIFY(s.m()->onChannelInfoSync(&section));
        QCOMPARE(peerData()->subsribedChannels(), (QStringList{"chA", "chB"}));
        QCOMPARE(peerData()->channel("chA")->nickname(), QStringLiteral("Name chA"));
        QCOMPARE(peerData()->channel("chB")->nickname(), QStringLiteral("Name chB"));
        QCOMPARE(journal.lines, (QStringList{"channel subscribed chA", "channel subscribed chB",
                                             "channel unsubscribed chZ"}));
    }

    // Each switch acts only when present and changed; the workspace is off without its
    // record, whose name and banner are then kept; plain mode withdrawn forces security
    // mode on, plain mode allowed does nothing.
    void globalParameters_data() {
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<bool>("workspaceBefore");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("workspace"); // name|banner afterwards
        QTest::addColumn<QList<bool>>("securityMode");
        QTest::newRow("nothing present, workspace was off")
            << Fill([](wire::GlobalParamsSyncResponse &) {}) << false << QStringList()
            << "Old|old-banner" << QList<bool>();
        QTest::newRow("no workspace record, workspace was on")
            << Fill([](wire::GlobalParamsSyncResponse &) {}) << true << QStringList{"workspace 0"}
            << "Old|old-banner" << QList<bool>();
        QTest::newRow("every switch changed")
            << Fill([](wire::GlobalParamsSyncResponse &g) {
                   g.set_auto_add_friend(true);
                   g.set_forbidden_edit_user_basicinfo(true);
                   g.set_support_plain_mode(false);
                   g.set_support_group_watermark(true);
                   g.mutable_workspace()->set_func_open(true);
                   g.mutable_workspace()->set_name("Desk");
               })
            << false
            << QStringList{"autoAddFriend 1", "forbiddenEdit 1", "watermark 1", "workspace 1"}
            << "Desk|" << QList<bool>{true};
        QTest::newRow("same values again") << Fill([](wire::GlobalParamsSyncResponse &g) {
            g.set_auto_add_friend(false);
            g.set_forbidden_edit_user_basicinfo(false);
            g.set_support_plain_mode(true);
            g.set_support_group_watermark(false);
            g.mutable_workspace()->set_func_open(true);
            g.mutable_workspace()->set_name("Desk");
            g.mutable_workspace()->set_banner_url("b");
        }) << true << QStringList() << "Desk|b"
                                           << QList<bool>();
    }
    void globalParameters() {
        QFETCH(Fill, fill);
        QFETCH(bool, workspaceBefore);
        QFETCH(QStringList, lines);
        QFETCH(QString, workspace);
        QFETCH(QList<bool>, securityMode);
        Session s;
        Journal journal(s.m());
        server().functionInfo.workspace = workspaceBefore;
        server().workspace.name = QStringLiteral("Old");
        server().workspace.bannerUrl = QStringLiteral("old-banner");
        wire::GlobalParamsSyncResponse section;
        section.set_versioncode(1);
        fill(section);
        QVERIFY(s.m()->onGlobalParamSync(&section));
        QCOMPARE(journal.lines, lines);
        QCOMPARE(server().workspace.name + '|' + server().workspace.bannerUrl, workspace);
        QCOMPARE(s.modeSwitch.calls, securityMode);
    }

    // Plain mode allowed again after it was withdrawn: stored, security mode left alone.
    void plainModeAllowedAgain() {
        Session s;
        server().dynamicFunctionInfo.supportPlainMode = false;
        wire::GlobalParamsSyncResponse section;
        section.set_versioncode(1);
        section.set_support_plain_mode(true);
        QVERIFY(s.m()->onGlobalParamSync(&section));
        QVERIFY(server().dynamicFunctionInfo.supportPlainMode);
        QVERIFY(s.modeSwitch.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSyncSections)
#include "tst_syncsections.moc"
