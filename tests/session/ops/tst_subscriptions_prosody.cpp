// Friend subscriptions through a real XMPP server (Prosody on 127.0.0.1): the session
// manager's client signed in as u100, a contact on another account driven by slixmpp, which
// reports every subscription presence it gets, in order. What each answer sends reaches the
// other side as the right presences; the roster's pending "ask" and the contact's own
// requests come back from the server; the server answers a last-activity query.

#include "protocol/XmppIqManager.h"
#include "servers/ProsodyServer.h"
#include "session/login/XmppManager.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "support/ContactPeer.h"
#include "support/LogCapture.h"
#include "support/ProsodyLogin.h"
#include "support/SessionFixture.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxRosterManager.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

using namespace Xmpp;
using TestServers::ProsodyServer;
using TestSupport::ContactPeer;

namespace {

const int kWait = 60000;
const QString kSelf = QStringLiteral("u100@im.test");

QString password(const QString &user) { return QStringLiteral("secret-") + user; }

// The fixture's manager (own account u100 of im.test) with its own client signed in to the
// server and the roster fetched; the custom IQs stay in the fixture's list.
struct SignedIn {
    InitOpenSSL openssl;
    TestSupport::SessionFixture f;

    bool signIn(const ProsodyServer &server) {
        JxConfiguration config = TestSupport::prosodyConfig(server, QStringLiteral("u100"),
                                                            password(QStringLiteral("u100")));
        // Subscription requests reach only a resource that is available.
        config.setSendInitialPresence(true);
        if (!TestSupport::signIn(*client(), config)) return false;
        client()->rosterManager()->fetchRoster();
        QSignalSpy received(client()->rosterManager(), &JxRosterManager::rosterReceived);
        return client()->rosterManager()->isRosterReceived() || received.wait(kWait);
    }
    ~SignedIn() { client()->disconnectFromServer(); }

    JxClient *client() { return f.manager->client(); }
    XmppManager &m() { return *f.manager; }
    JxRosterIq::Item entry(const QString &user) {
        return client()->rosterManager()->getRosterEntry(user + QStringLiteral("@im.test"));
    }
};

QJsonObject presence(const char *type, const QString &status = QString()) {
    return {{"presence", QLatin1String(type)}, {"to", kSelf}, {"status", status}};
}

bool got(ContactPeer &peer, const QString &type) {
    return peer.waitFor([type](const QJsonObject &line) { return line.value("got") == type; });
}

} // namespace

class TestSubscriptionsProsody : public QObject {
    Q_OBJECT

    ProsodyServer m_server{QStringLiteral("im.test")};

private slots:
    void initTestCase() {
        if (!ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!TestSupport::runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        for (const char *user : {"u100", "u201", "u202", "u203"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, password(name), QStringLiteral("sess-") + name));
        }
        // The contact signs in with its password; the server keeps the last activity.
        m_server.setExtraConfig(QStringLiteral("tessaly_allow_plain = true"));
        m_server.setExtraModules({QStringLiteral("lastactivity")});
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // A stranger's request reaches the push extension (recorded with its text, announced,
    // the user looked up); refusing it sends one unsubscribed presence with the reason.
    void strangerRequestRefused() {
        SignedIn s;
        QVERIFY2(s.signIn(m_server), qPrintable(m_server.log().right(3000)));
        QSignalSpy requested(&s.m(), &XmppManager::userSubscribedReqeust);
        ContactPeer peer(m_server, QStringLiteral("u201"), password(QStringLiteral("u201")));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());

        s.f.sent.clear();
        peer.send(presence("subscribe", QStringLiteral("hello, it's me")));
        QTRY_VERIFY_WITH_TIMEOUT(requested.count() == 1, kWait);
        QCOMPARE(s.m().infoSyncManager()->pendingSubscriptions().value(QStringLiteral("u201")),
                 QStringLiteral("hello, it's me"));
        QCOMPARE(s.f.iqs().size(), 1);
        QCOMPARE(s.f.iqs().first().element, QStringLiteral("userbasic"));

        QVERIFY(s.m().rejectUserSubscription(QStringLiteral("u201"), QStringLiteral("not now")));
        QVERIFY2(got(peer, QStringLiteral("unsubscribed")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot(),
                 QStringList{QStringLiteral("unsubscribed u100@im.test not now")});
    }

    // Accepting with the flag sends the acceptance, then the own request; the roster then
    // shows the own request pending ("ask") until the contact accepts. With both ways
    // subscribed the server answers a last-activity query, and removing the friend sends the
    // unsubscribe presence before the unsubscribed one.
    void acceptBackQueryAndRemove() {
        TestSupport::LogCapture log;
        SignedIn s;
        QVERIFY2(s.signIn(m_server), qPrintable(m_server.log().right(3000)));
        ContactPeer peer(m_server, QStringLiteral("u202"), password(QStringLiteral("u202")));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        const QString contact = QStringLiteral("u202");

        peer.send(presence("subscribe", QStringLiteral("hi")));
        QTRY_VERIFY_WITH_TIMEOUT(s.m().infoSyncManager()->pendingSubscriptions().contains(contact),
                                 kWait);
        QVERIFY(!s.m().userSubscribed(contact));
        QVERIFY(s.m().acceptUserSubscription(contact, QStringLiteral("welcome"), true));
        QVERIFY2(got(peer, QStringLiteral("subscribe")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot(),
                 (QStringList{QStringLiteral("subscribed u100@im.test welcome"),
                              QStringLiteral("subscribe u100@im.test welcome")}));
        QTRY_VERIFY_WITH_TIMEOUT(s.m().userSubscribed(contact), kWait);

        peer.send(presence("subscribed"));
        QTRY_COMPARE_WITH_TIMEOUT(int(s.entry(contact).subscriptionType()),
                                  int(JxRosterIq::Item::Both), kWait);
        QVERIFY(!s.m().userSubscribed(contact));

        // The last-activity query over the stream: answered from the contact's bare JID and
        // taken by the request engine (not timed out, no second try).
        QString queryId;
        s.m().iqManager()->setStanzaWriter([&](const JxStanza &stanza) {
            QByteArray bytes;
            {
                QXmlStreamWriter writer(&bytes);
                stanza.toXml(&writer);
            }
            if (bytes.contains("jabber:iq:last")) {
                QDomDocument doc;
                doc.setContent(bytes);
                queryId = doc.documentElement().attribute(QStringLiteral("id"));
            }
            return s.client()->sendPacket(stanza);
        });
        QStringList received;
        s.client()->logger()->setLoggingType(JxLogger::SignalLogging);
        connect(s.client()->logger(), &JxLogger::message, this,
                [&received](JxLogger::MessageType type, const QString &text) {
                    if (type == JxLogger::ReceivedMessage) received << text;
                });
        QSignalSpy resent(s.m().iqManager(), &XmppIqManager::taskResend);
        QVERIFY(s.m().lastActivity(contact));
        QVERIFY(!queryId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!s.m().iqManager()->hasTask(queryId), kWait);
        QVERIFY(log.contains(QStringLiteral("iq request %1 recv result.").arg(queryId)));
        QCOMPARE(resent.count(), 0);
        const QStringList answer = received.filter(queryId);
        QCOMPARE(answer.size(), 1);
        QDomDocument reply;
        QVERIFY(reply.setContent(answer.first(), true));
        QCOMPARE(reply.documentElement().attribute("type"), QStringLiteral("result"));
        QCOMPARE(reply.documentElement().attribute("from"), QStringLiteral("u202@im.test"));
        const QDomElement query = reply.documentElement().firstChildElement("query");
        QCOMPARE(query.namespaceURI(), QStringLiteral("jabber:iq:last"));
        QVERIFY(query.hasAttribute("seconds"));
        s.m().iqManager()->setStanzaWriter([](const JxStanza &) { return true; });

        QVERIFY(s.m().unsubscribeUser(contact, QStringLiteral("bye")));
        QVERIFY2(got(peer, QStringLiteral("unsubscribed")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot().mid(2),
                 (QStringList{QStringLiteral("unsubscribe u100@im.test bye"),
                              QStringLiteral("unsubscribed u100@im.test bye")}));
    }

    // The own request goes out with its text and shows as pending in the roster; once the
    // contact accepted, the contact's own request is accepted at once (the roster says the
    // own user follows the contact already), without recording a pending request.
    void ownRequestThenContactAsks() {
        SignedIn s;
        QVERIFY2(s.signIn(m_server), qPrintable(m_server.log().right(3000)));
        ContactPeer peer(m_server, QStringLiteral("u203"), password(QStringLiteral("u203")));
        QVERIFY2(peer.waitFor("ready"), peer.failure().constData());
        const QString contact = QStringLiteral("u203");

        QVERIFY(s.m().subscribeUser(contact, QStringLiteral("hi there")));
        QVERIFY2(got(peer, QStringLiteral("subscribe")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot(),
                 QStringList{QStringLiteral("subscribe u100@im.test hi there")});
        QTRY_VERIFY_WITH_TIMEOUT(s.m().userSubscribed(contact), kWait);

        peer.send(presence("subscribed"));
        QTRY_COMPARE_WITH_TIMEOUT(int(s.entry(contact).subscriptionType()),
                                  int(JxRosterIq::Item::To), kWait);
        QVERIFY(!s.m().userSubscribed(contact));

        QSignalSpy requested(&s.m(), &XmppManager::userSubscribedReqeust);
        peer.send(presence("subscribe", QStringLiteral("me too")));
        QVERIFY2(got(peer, QStringLiteral("subscribed")), peer.failure().constData());
        QCOMPARE(peer.subscriptionsGot().mid(1),
                 QStringList{QStringLiteral("subscribed u100@im.test")});
        QCOMPARE(requested.count(), 0);
        QVERIFY(s.m().infoSyncManager()->pendingSubscriptions().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubscriptionsProsody)
#include "tst_subscriptions_prosody.moc"
