/*
 * Runs the request engine against a locally started Prosody server and checks what the server's
 * replies turn into. initTestCase() registers three accounts, starts the server and logs in one
 * client that carries the engine, and the tests share that connection. Each test hands the engine
 * a request with a Recorder callback, then spins the event loop until a result is recorded. The
 * forged-answer test logs in two more clients, one that holds the request open and one that
 * answers it under a false claim. cleanupTestCase() disconnects and deletes every client.
 */
#include <QtTest>

#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufBaseIQ.h"
#include "protocol/SessionServices.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppResultHandler.h"
#include "servers/ProsodyServer.h"
#include "support/fakes/FakeSessionServices.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxConfiguration.h"

using namespace Xmpp;

namespace {

// An XMPP ping (urn:xmpp:ping), which every server answers.
class PingProbe : public XmppIq {
public:
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override {
        writer->writeStartElement(QStringLiteral("ping"));
        writer->writeDefaultNamespace(QStringLiteral("urn:xmpp:ping"));
        writer->writeEndElement();
    }
};

class Recorder : public QObject, public XmppCallBack {
public:
    QList<int> results;
    QList<int> iqTypes;
    // Both lists grow by one per call, so their sizes also count the calls. A null stanza, or one
    // that is no iq, fails the cast and is recorded as -1.
    void onResult(XmppResult result, JxStanza *stanza) {
        results << int(result);
        auto *iq = dynamic_cast<JxIq *>(stanza);
        iqTypes << (iq ? int(iq->type()) : -1);
    }
};

// Takes the test's held requests and keeps them unanswered until told to answer.
class Holder : public JxClientExtension {
public:
    QStringList ids;
    QStringList senders;
    // Returning true claims the stanza, so nothing else answers it on this client. An iq without a
    // child element yields a null element with an empty namespace and is passed on.
    bool handleStanza(const QDomElement &element) override {
        if (element.tagName() != QLatin1String("iq") ||
            element.firstChildElement().namespaceURI() != QLatin1String("urn:test:hold"))
            return false;
        ids << element.attribute(QStringLiteral("id"));
        senders << element.attribute(QStringLiteral("from"));
        return true;
    }
};

// A result stanza with a given id and addressee, nothing else.
class BareResult : public JxIq {
public:
    // The id comes from the caller so that it can equal that of a request still pending elsewhere,
    // which is what makes the stanza look like its answer.
    BareResult(const QString &id, const QString &to) : JxIq(JxIq::Result) {
        setId(id);
        setTo(to);
    }
};

class HoldProbe : public XmppIq {
public:
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override {
        writer->writeStartElement(QStringLiteral("hold"));
        writer->writeDefaultNamespace(QStringLiteral("urn:test:hold"));
        writer->writeEndElement();
    }
};

} // namespace

// The request engine against a real server: what the server's answers become.
class TestEngineProsody : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;
    JxClient *m_client = nullptr;
    QList<JxClient *> m_others;
    XmppIqManager *m_engine = nullptr;
    TestSupport::FakeSessionServices m_session;

    // The password and session id are built from the user name with the same prefixes that
    // initTestCase() uses for the accounts. Change one place without the other and the login
    // fails. The resource set here is also part of the full addresses that the forged-answer test
    // spells out.
    JxConfiguration configFor(const QString &user) const {
        JxConfiguration config;
        config.setHost(m_server.host());
        config.setPort(m_server.port());
        config.setDomain(m_server.domain());
        config.setUser(user);
        config.setPassword(QStringLiteral("secret-") + user);
        config.setZIRASessionID(QStringLiteral("sess-") + user);
        config.setResource(QStringLiteral("desktop"));
        config.setCaCertificates({m_server.certificates().ca.certificate()});
        config.setAutoReconnectionEnabled(false);
        config.setSendRosterRequest(false);
        return config;
    }

    bool connectClient(JxClient *client, const QString &user) {
        // The spy must exist before the connection starts, or an early signal would be lost. The
        // count is checked first because wait() returns true just for a signal that arrives during
        // the wait.
        QSignalSpy connected(client, &JxClient::connected);
        client->connectToServer(configFor(user));
        return connected.count() > 0 || connected.wait(20000);
    }

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        // u1001 sends the requests, u1002 receives the held one and u1003 plays the forger.
        for (const char *user : {"u1001", "u1002", "u1003"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, QStringLiteral("secret-") + name,
                                        QStringLiteral("sess-") + name));
        }
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));

        m_session.name = QStringLiteral("u1001");
        m_session.domain = m_server.domain();
        // The address of a member is registered here, so cleanupTestCase() clears it while the
        // member still exists.
        setSessionServices(&m_session);

        m_client = new JxClient;
        m_engine = new XmppIqManager;
        QVERIFY(m_client->addExtension(m_engine));
        QVERIFY2(connectClient(m_client, QStringLiteral("u1001")),
                 qPrintable(m_server.log().right(2000)));
    }

    void cleanupTestCase() {
        setSessionServices(nullptr);
        for (JxClient *other : qAsConst(m_others)) {
            other->disconnectFromServer();
            delete other;
        }
        // The pointer is still null when setup was skipped or failed before the client was
        // created.
        if (m_client) m_client->disconnectFromServer();
        delete m_client; // owns the engine
    }

    void answers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("iqType");
        // "domain" in the address column is a marker that answers() replaces with the server's
        // real domain; an empty address leaves the request without one.
        QTest::newRow("ping the server") << "ping"
                                         << "domain" << 0 << int(JxIq::Result);
        QTest::newRow("ping, no address") << "ping"
                                          << "" << 0 << int(JxIq::Result);
        QTest::newRow("unknown namespace") << "custom"
                                           << "" << 1 << int(JxIq::Error);
        QTest::newRow("unknown namespace to the server") << "custom"
                                                         << "domain" << 1 << int(JxIq::Error);
    }
    void answers() {
        QFETCH(QString, kind);
        QFETCH(QString, to);
        QFETCH(int, result);
        QFETCH(int, iqType);
        XmppIq *iq = nullptr;
        if (kind == QLatin1String("ping")) {
            iq = new PingProbe;
        } else {
            auto *custom = new ProtoBufBaseIQ;
            custom->setEle(QStringLiteral("nosuchquery"));
            custom->setXmlns(iqNamespace(QStringLiteral("nosuchquery")));
            custom->setContent(QStringLiteral("AAEC"));
            iq = custom;
        }
        iq->setRequestType(JxIq::Get);
        if (to == QLatin1String("domain")) iq->setTo(m_server.domain());

        Recorder rec;
        QVERIFY(m_engine->iqRequest(iq, rec.resultCallback(&Recorder::onResult), 10, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.results.isEmpty(), 20000);
        // Comparing the whole list also fails if the callback has run more than once by now.
        QCOMPARE(rec.results, QList<int>{result});
        QCOMPARE(rec.iqTypes, QList<int>{iqType});
        // A completed request must leave no entry behind in the engine.
        QCOMPARE(m_engine->taskCount(), 0);
    }

    // Another account learns the id of a pending request and sends a "result" for it: the
    // server stamps its real address on it, and the engine leaves it alone. The genuine
    // answer of the addressee still completes the request.
    void forgedAnswerFromAnotherAccount() {
        auto *addressee = new JxClient;
        auto *forger = new JxClient;
        // Registered before the first check, because a failing check returns from the test at once
        // and cleanupTestCase() still has to find both clients.
        m_others << addressee << forger;
        auto *holder = new Holder;
        QVERIFY(addressee->addExtension(holder));
        QVERIFY(connectClient(addressee, QStringLiteral("u1002")));
        QVERIFY(connectClient(forger, QStringLiteral("u1003")));

        // The full address, resource included, makes the server deliver the iq to that client. A
        // get sent to the bare account address would be answered by the server itself.
        const QString target = QStringLiteral("u1002@%1/desktop").arg(m_server.domain());
        const QString own = QStringLiteral("u1001@%1/desktop").arg(m_server.domain());
        auto *iq = new HoldProbe;
        iq->setRequestType(JxIq::Get);
        iq->setTo(target);
        const QString id = iq->id();
        Recorder rec;
        // Shows when the forged stanza has reached the client without being claimed by the engine.
        QSignalSpy unclaimed(m_client, &JxClient::iqReceived);
        QVERIFY(m_engine->iqRequest(iq, rec.resultCallback(&Recorder::onResult), 30, 1));
        // Once the holder has this id, the request is known to be delivered and unanswered, so the
        // forgery arrives while it is pending.
        QTRY_COMPARE_WITH_TIMEOUT(holder->ids, QStringList{id}, 20000);
        QCOMPARE(holder->senders, QStringList{own});

        QVERIFY(forger->sendPacket(BareResult(id, own)));
        // Without this wait, the empty result list below could just mean that the forgery is still
        // on its way.
        QTRY_VERIFY_WITH_TIMEOUT(unclaimed.count() > 0, 20000);
        QVERIFY(rec.results.isEmpty());
        QVERIFY(m_engine->hasTask(id));

        // Same id and same addressee as the forgery; the sending account is the one difference,
        // and it decides the outcome.
        QVERIFY(addressee->sendPacket(BareResult(id, own)));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.results.isEmpty(), 20000);
        QCOMPARE(rec.results, QList<int>{0});
        QVERIFY(!m_engine->hasTask(id));
    }
};

QTEST_GUILESS_MAIN(TestEngineProsody)
#include "tst_engine_prosody.moc"
