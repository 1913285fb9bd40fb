// Profile and private-settings pushes: who may send them, what reaches the registry and the
// own settings (stored), which signals follow and what the log says.

#include "PushFixture.h"

#include "protocol/tessaly.pb.h"
#include "session/sync/UserSettings.h"

#include <QtTest/QtTest>

using namespace Xmpp;
using namespace PushTest;

namespace {

// The property name decides how a presence is handled. The last row of refused_data sends a
// different update name, and offer returns false for it.
const char kPrivate[] = "presence.privateprop.update.info";
const char kPublic[] = "presence.prop.update.info";

// The sender and the user name inside the message are set separately, so a row can make them
// disagree.
QString privatePush(const QString &from, const wire::UserPrivateSyncResponse &m) {
    return presence(from, properties(kPrivate, b64(m)));
}

// Only the name and version are filled in. Switches a test does not set stay absent from the
// message, and absent switches must leave the stored settings as they are.
wire::UserPrivateSyncResponse ownSettings(const char *user = "u100") {
    wire::UserPrivateSyncResponse m;
    m.set_username(user);
    m.set_versioncode(4);
    return m;
}

// fill is a plain function pointer, so the lambdas passed here cannot capture anything. It writes
// straight into the nested update fields before the message is encoded.
QString publicPush(const QString &from, const char *user,
                   void (*fill)(wire::UserPublicSetRequest &)) {
    wire::UserPublicPresenceMessage m;
    m.set_username(user);
    m.set_userversioncode(1);
    m.set_friendsversioncode(1);
    fill(*m.mutable_update_fields());
    return presence(from, properties(kPublic, b64(m)));
}

UserSettings &stored() { return userSettings(userSettingsName(), true); }

} // namespace

// Qt Test runs init and cleanup around each data row, so rows share no fixture. The _data
// functions run before init, while m_p is still null, so rows may hold only values built by the
// free helpers.
class TestPushProfiles : public QObject {
    Q_OBJECT

    std::unique_ptr<PushFixture> m_p;

private slots:
    // A failed check here makes Qt Test skip the test function. The users and the group are stored
    // after the fixture exists and its databases are open. u8 and u404 are not stored here,
    // because other tests need peers that are unknown.
    void init() {
        m_p = std::make_unique<PushFixture>();
        QVERIFY(m_p->f.databasesOpen);
        PushFixture::storeUser("u5", "Five");
        PushFixture::storeUser("u6", "Six");
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5"});
        userSettings(userSettingsName(), true);
    }
    // Destroys the old fixture before init builds the next one. Assignment alone would construct
    // the new fixture while the old one was still alive.
    void cleanup() { m_p.reset(); }

    // The switches of the own account, applied, logged as numbers and stored.
    void privateSettings() {
        auto m = ownSettings();
        m.set_phonesearch(false);
        m.set_publicswitch(true);
        m.set_sendrecvreadreceipts(false);
        m.set_secmodeswitchhidden(true);
        TestSupport::LogCapture log;
        XmppManager *manager = m_p->f.manager.get();
        // The spies must exist before the push is offered, since a QSignalSpy records only what is
        // emitted after its construction.
        QSignalSpy readReceipts(manager, &XmppManager::readReceiveReceiptsSwitchChanged);
        QSignalSpy burnReceipts(manager, &XmppManager::burnReceiptsSwitchChanged);
        QSignalSpy publicSwitch(manager, &XmppManager::peersPublicSwitchChanged);
        QVERIFY(m_p->offer(privatePush(userJid("u100"), m)));
        // Told of the switches that changed, with their new values.
        QCOMPARE(readReceipts.size(), 1);
        QCOMPARE(readReceipts.at(0).at(0).toBool(), false);
        QCOMPARE(publicSwitch.size(), 1);
        QCOMPARE(publicSwitch.at(0).at(0).toBool(), true);
        QVERIFY(burnReceipts.isEmpty());
        QCOMPARE(m_p->events, (QStringList{"peersSelfUpdated", "sync:private"}));
        const UserSettings &s = stored();
        // The last two switches were not in the push, so they must still be on.
        QVERIFY(!s.phoneSearchable && s.publicSwitch && !s.sendRecvReadReceipts &&
                s.security.secModeSwitchHidden && s.orvoIdSearchable && s.sendDestroyReceipts);
        const QStringList lines = log.lines().filter("sync info");
        // The count is checked first because a failed QCOMPARE leaves the function, so the
        // indexing below never runs past the list. The expected order is that of the log, not of
        // the setters above: secModeSwitchHidden was set last but is logged first.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].contains("sync info secModeSwitchHidden change to 1"));
        QVERIFY(lines[1].contains("sync info phoneSearchable change to 0"));
        QVERIFY(lines[2].contains("sync info sendRecvReadReceipts change to 0"));
        QVERIFY(lines[3].contains("sync info publicSwitch change to 1"));
    }

    // The wire's lock kinds become the settings' kinds; another value keeps the setting.
    void lockKinds_data() {
        QTest::addColumn<int>("wireKind");
        QTest::addColumn<int>("kind");
        QTest::newRow("security key") << 0 << int(AppLockTypeDorsk);
        QTest::newRow("pattern") << 1 << int(AppLockTypePattern);
        QTest::newRow("touch id") << 2 << int(AppLockTypeTouchID);
        QTest::newRow("closed") << 3 << int(AppLockTypeNone);
        // The expected kind is the pattern lock because lockKinds stores that before the push, and
        // an unknown value must not replace it.
        QTest::newRow("unknown kind 7") << 7 << int(AppLockTypePattern);
    }
    void lockKinds() {
        QFETCH(int, wireKind);
        QFETCH(int, kind);
        // Starts from a known kind and saves it, so a kept setting can be told from an applied
        // one. In the pattern row the push repeats this value and is still expected to be logged
        // and announced.
        userSettings(userSettingsName()).security.appLock = AppLockTypePattern;
        QVERIFY(saveUserSettings(userSettingsName()));
        // Kind 7 is not in the schema: written by hand after the known fields.
        const wire::UserPrivateSyncResponse known = ownSettings();
        QByteArray bytes = protobuf::byteArrayFrom(&known);
        // A protobuf tag byte is the field number times 8 plus the wire type, so 0x38, which is
        // 56, means field 7 as a varint. The values used here are below 128 and so fit in the
        // single byte that follows. A parser accepts fields in any order, so appending works.
        bytes += char(0x38);
        bytes += char(wireKind);
        TestSupport::LogCapture log;
        QVERIFY(m_p->offer(presence(userJid("u100"),
                                    properties(kPrivate, QString::fromLatin1(bytes.toBase64())))));
        QCOMPARE(int(stored().security.appLock), kind);
        // A kind the schema does not know is dropped by the decoder: nothing is applied.
        const bool inSchema = wireKind <= 3;
        QCOMPARE(log.contains(QStringLiteral("sync info applock change to %1").arg(kind)),
                 inSchema);
        const QStringList applied{"peersSelfUpdated", "sync:private"};
        // For kind 7 the push is still accepted and synced, but no update of the own account is
        // announced.
        QCOMPARE(m_p->events, inSchema ? applied : QStringList{"sync:private"});
    }

    // Per-peer settings alone: applied and synced, the own settings left alone. Peers are
    // named by name or full JID; a focus list keeps numbers as their text.
    void perPeerSettingsOnly() {
        auto m = ownSettings();
        auto *lists = m.mutable_with_properties();
        auto *push = lists->add_pushstatus();
        push->set_with_id("u5@im.test/pc");
        push->set_value(false);
        push = lists->add_pushstatus();
        push->set_with_id("u1_2");
        push->set_value(false);
        push = lists->add_pushstatus();
        // u404 is not stored. Its entry must produce no event and must not stop the entries after
        // it.
        push->set_with_id("u404");
        push->set_value(false);
        auto *alias = lists->add_alias();
        alias->set_with_id("u5@im.test");
        alias->set_value("Buddy");
        auto *focus = lists->add_focuslist();
        focus->set_with_id("u1_2");
        focus->set_value(R"([1, "u2"])");
        TestSupport::LogCapture log;
        QVERIFY(m_p->offer(privatePush(userJid("u100"), m)));
        // One event per applied entry, in list order: push status for u5 and u1_2, then the alias
        // of u5, then the focus list of u1_2. The same peer may be announced twice, and
        // peersSelfUpdated must not appear.
        QCOMPARE(m_p->events, (QStringList{"userUpdated:u5", "groupUpdated:u1_2", "userUpdated:u5",
                                           "groupUpdated:u1_2", "sync:private"}));
        QVERIFY(!peerData()->user("u5")->pushState());
        QVERIFY(!peerData()->group("u1_2")->pushState());
        QCOMPARE(peerData()->user("u5")->alias(), QString("Buddy"));
        QCOMPARE(peerData()->group("u1_2")->focusList(), (QStringList{"1", "u2"}));
        QVERIFY(!log.contains("Buddy"));
    }

    // Who may speak: private settings only the own account through the server; a public
    // profile only its user or the own account; a sender the registry does not know never.
    void refused_data() {
        // An empty logged or user column switches off the matching check in refused. The private
        // rows all try to turn phone search off, so finding it still on proves that nothing was
        // applied.
        QTest::addColumn<QString>("push");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("user");
        QTest::newRow("private push about another account")
            << privatePush(userJid("u100"),
                           [] {
                               // The lambda is called on the spot, which builds the message inside
                               // the row.
                               auto m = ownSettings("u5");
                               m.set_phonesearch(false);
                               return m;
                           }())
            << "user private sync, ignore it"
            << "";
        QTest::newRow("private push sent by a contact")
            << privatePush(userJid("u5"),
                           [] {
                               auto m = ownSettings();
                               m.set_phonesearch(false);
                               return m;
                           }())
            << "private settings push from another sender ignored"
            << "";
        // The same account is accepted in privateSettings with its bare JID. Here the added
        // resource alone gets the push refused.
        QTest::newRow("private push from another own device")
            << privatePush(userJid("u100") + "/phone",
                           [] {
                               auto m = ownSettings();
                               m.set_phonesearch(false);
                               return m;
                           }())
            << "private settings push from another sender ignored"
            << "";
        QTest::newRow("public push from an unknown sender")
            << publicPush(userJid("u8"), "u100",
                          [](wire::UserPublicSetRequest &f) { f.set_nickname("X"); })
            << "no such contact info update msg"
            << "u100";
        QTest::newRow("public push about another user")
            << publicPush(userJid("u5"), "u6",
                          [](wire::UserPublicSetRequest &f) { f.set_nickname("X"); })
            << "public profile push from another sender ignored"
            << "u6";
        // The user name matches the profile, but the domain differs, so a matching name is not
        // enough.
        QTest::newRow("public push from another domain")
            << publicPush("u6@evil.test", "u6",
                          [](wire::UserPublicSetRequest &f) { f.set_nickname("X"); })
            << "public profile push from another sender ignored"
            << "u6";
        QTest::newRow("other update property")
            << presence(userJid("u5"), properties("presence.prop.update.other", "AAAA")) << ""
            << "";
    }
    void refused() {
        QFETCH(QString, push);
        QFETCH(QString, logged);
        QFETCH(QString, user);
        TestSupport::LogCapture log;
        // A refused push makes offer return false, and it must raise no event either, not even the
        // sync one.
        QVERIFY(!m_p->offer(push));
        QVERIFY(m_p->events.isEmpty());
        QVERIFY(stored().phoneSearchable);
        if (!user.isEmpty()) QVERIFY(peerData()->user(user)->nickname() != "X");
        if (!logged.isEmpty()) QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    // A contact's profile: every field reaches the user, the own settings stay untouched
    // and no profile text reaches the log.
    void contactProfile() {
        TestSupport::LogCapture log;
        // Unlike a private push, a public one may come from a JID with a resource.
        QVERIFY(
            m_p->offer(publicPush(userJid("u5") + "/pc", "u5", [](wire::UserPublicSetRequest &f) {
                f.set_nickname("Neo");
                f.set_sex(wire::Female);
                f.set_region("Lisbon");
                f.set_screenshot_punish(false);
                f.set_departmentid(77);
                f.set_sortnumber(2.5f);
                f.set_duty("Chief");
                f.set_label(R"([1, "u2"])");
            })));
        QCOMPARE(m_p->events, (QStringList{"userUpdated:u5", "sync:public"}));
        User *u = peerData()->user("u5");
        QCOMPARE(u->nickname(), QString("Neo"));
        QCOMPARE(u->gender(), User::Female);
        QCOMPARE(u->location(), QString("Lisbon"));
        QCOMPARE(u->screenshotPunish(), Peer::Off);
        QCOMPARE(u->departmentID(), quint64(77));
        QCOMPARE(u->sortNumber(), 2.5f);
        // The number in the label list becomes an empty string, whereas the focus list in
        // perPeerSettingsOnly turns the same 1 into "1".
        QCOMPARE(u->labels(), (QStringList{"", "u2"}));
        // A default-constructed UserSettings supplies the expected value, so the contact's switch
        // must not have leaked into the own settings.
        QVERIFY(stored().security.screenshotPunish == UserSettings().security.screenshotPunish);
        for (const char *value : {"Neo", "Lisbon", "Chief"}) QVERIFY(!log.contains(value));
    }

    // The own profile: switches also reach the own settings, stored; an emptied binding
    // tells that the security key is gone, after the update.
    void ownProfile_data() {
        QTest::addColumn<QString>("push");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("show phone off")
            << publicPush(userJid("u100"), "u100",
                          [](wire::UserPublicSetRequest &f) { f.set_show_phone_switch(false); })
            << QStringList{"peersSelfUpdated", "sync:public"};
        // An empty nickname is accepted and synced but changes nothing: no update is announced and
        // the name stays "Me".
        QTest::newRow("empty nickname only")
            << publicPush(userJid("u100"), "u100",
                          [](wire::UserPublicSetRequest &f) { f.set_nickname(""); })
            << QStringList{"sync:public"};
        QTest::newRow("binding emptied")
            << publicPush(userJid("u100"), "u100",
                          [](wire::UserPublicSetRequest &f) { f.set_binding_id(""); })
            << QStringList{"peersSelfUpdated", "peersSelfOrvoChanged", "sync:public"};
        // The empty list also means that offer must return false, because ownProfile derives the
        // expected result from it.
        QTest::newRow("sent by the server")
            << publicPush(serverJid(), "u100",
                          [](wire::UserPublicSetRequest &f) { f.set_show_phone_switch(false); })
            << QStringList{};
    }
    void ownProfile() {
        QFETCH(QString, push);
        QFETCH(QStringList, events);
        // Gives the account a binding first, so that the row which empties it makes a real change.
        peerData()->user("u100")->setBindingId("velsk_1");
        QCOMPARE(m_p->offer(push), !events.isEmpty());
        QCOMPARE(m_p->events, events);
        QCOMPARE(peerData()->user("u100")->nickname(), QString("Me"));
        // The row is recognised by its tag, so the text must match the one in ownProfile_data.
        // After a rename phoneOff would be false, and the next check would expect the switch to be
        // on although the push turned it off.
        const bool phoneOff = QTest::currentDataTag() == QLatin1String("show phone off");
        QCOMPARE(stored().showPhoneToContacts, !phoneOff);
        if (phoneOff) QCOMPARE(peerData()->user("u100")->showPhone(), Peer::Off);
    }
};

// Supplies a main function with a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPushProfiles)
#include "tst_pushprofiles.moc"
