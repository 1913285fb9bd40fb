// Pushes over a real stream from the scripted server, in the sender forms the service uses:
// account pushes from the domain, the private settings from the own bare account, a group's
// settings from its room with the acting occupant as resource, a profile from its user.
// Each is read from the stream and applied.

#include "PushFixture.h"

#include "protocol/wire/configSync.pb.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/Server.h"
#include "session/sync/UserSettings.h"
#include "support/ScriptedClientConfig.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using TestServers::FakeXmppServer;
using TestServers::TestCertificates;
using namespace Xmpp;
using namespace PushTest;

namespace {

const int kWait = 15000;

class Catcher : public JxClientExtension {
public:
    bool handleStanza(const QDomElement &element) override {
        if (element.attribute(QStringLiteral("id")) == QLatin1String("end")) done = true;
        return false;
    }
    bool done = false;
};

QString props(const char *name, const QString &value) {
    return properties(QLatin1String(name), value);
}

} // namespace

class TestPushScripted : public QObject {
    Q_OBJECT

private slots:
    void serverPushesApply() {
        PushFixture p;
        QVERIFY(p.f.databasesOpen);
        Xmpp::server().xmppDomain = QStringLiteral("localhost");
        PushFixture::storeUser("u5");
        PushFixture::storeUser("u7");
        PushFixture::storeGroup("u1_2", "u7", {"u100", "u7", "u5"});

        const TestCertificates certs = TestCertificates::generate(QStringLiteral("localhost"));
        FakeXmppServer fake;
        JxClient client;
        auto *pushes = new XmppInfoSyncManager;
        client.addExtension(pushes);
        pushes->attachManager(p.f.manager.get(), &client);
        pushes->setSectionSyncs(&p.follow);
        pushes->setFriendRequests(&p.follow);
        auto *catcher = new Catcher;
        client.addExtension(catcher);
        QVERIFY(TestSupport::signInToScripted(fake, certs, client,
                                              QStringLiteral("u100@localhost/desk")));

        wire::SubscribedMessage friendship;
        friendship.set_type(wire::Subscribed);
        friendship.set_subscriber("u9");
        friendship.set_authorizer("u100");
        friendship.set_authorizerfulljid("u100@localhost/desk");
        friendship.set_friendsversioncode(1);
        wire::MucRoomUpdatePresenceMessage settings;
        settings.mutable_update_fields()->set_mucroommname("u1_2");
        settings.mutable_update_fields()->set_subject("Renamed");
        settings.set_versioncode(1);
        settings.set_listversioncode(1);
        wire::UserPrivateSyncResponse privateSettings;
        privateSettings.set_username("u100");
        privateSettings.set_versioncode(1);
        privateSettings.set_phonesearch(false);
        wire::UserPublicPresenceMessage profile;
        profile.set_username("u5");
        profile.set_userversioncode(1);
        profile.set_friendsversioncode(1);
        profile.mutable_update_fields()->set_duty("Chief");

        const QString to = QStringLiteral(" to='u100@localhost/desk'");
        QString stream;
        stream += QStringLiteral("<presence from='localhost'%1><x xmlns='%2'/></presence>")
                      .arg(to, own("/protocol/xmpp/presence/"
                                   "cleanmessage#cleanallmessageincludetavok"));
        stream += QStringLiteral("<presence from='localhost'%1><x xmlns='%2'>%3</x></presence>")
                      .arg(to, muc("newsubscribe"), b64(friendship));
        stream += QStringLiteral("<message from='u1_2@conference.localhost/u7' id='g1'%1><x "
                                 "xmlns='%2'><roominfo>{\"name\":\"u1_2\",\"protoinfo\":\"%3\"}"
                                 "</roominfo></x></message>")
                      .arg(to, muc("muc#roomupdate"), b64(settings));
        stream += QStringLiteral("<presence from='u100@localhost'%1>%2</presence>")
                      .arg(to, props("presence.privateprop.update.info", b64(privateSettings)));
        stream += QStringLiteral("<presence from='u5@localhost/pc'%1>%2</presence>")
                      .arg(to, props("presence.prop.update.info", b64(profile)));
        stream += QStringLiteral("<message from='localhost' id='end' type='chat'%1><body>done"
                                 "</body></message>")
                      .arg(to);
        fake.send(stream.toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(catcher->done, kWait);

        QCOMPARE(p.events, (QStringList{"deleteAllDialog", "sync:friends", "sync:groups",
                                        "groupUpdated:u1_2", "tip:41", "peersSelfUpdated",
                                        "sync:private", "userUpdated:u5", "sync:public"}));
        QCOMPARE(pushes->newFriends(), QStringList{"u9"});
        QCOMPARE(p.tips[0].source, QString("u7"));
        QCOMPARE(peerData()->group("u1_2")->nickname(), QString("Renamed"));
        QCOMPARE(peerData()->user("u5")->duty(), QString("Chief"));
        QVERIFY(!userSettings(userSettingsName(), true).phoneSearchable);
        client.disconnectFromServer();
    }
};

QTEST_GUILESS_MAIN(TestPushScripted)
#include "tst_pushscripted.moc"
