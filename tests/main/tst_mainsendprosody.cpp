// Sending from the main content through a real XMPP server (Prosody on 127.0.0.1) into the
// customer-service chat, read on the other side by slixmpp as the external component the
// service addresses that account at: a text, a 9,000-character text in three parts in order,
// and a card whose JSON is what Python's json.dumps writes; none of them end-to-end encrypted,
// and the debug log of the whole run, read by Python, holds no text, card or key.

#include "../history/HistoryWorld.h"

#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "main/mainwidget.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/XmppProperties.h"
#include "session/registry/RegistryFixture.h"
#include "support/LogCapture.h"
#include "support/ProsodyLogin.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest/QtTest>

using namespace TestSupport;

namespace {

const QString kCustomerService = QStringLiteral("u9");
const QString kSecret = QStringLiteral("cs-component-secret");

// Port 0 lets the system pick an unused port. The probe socket closes on return, so the port can
// be bound again by Prosody. A failed listen gives 0, which initTestCase rejects.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// One server and one widget environment are set up once for the class. Account objects, histories
// and the peer process belong to the test function, which sends through the widget and judges the
// result only by what the peer prints and how it exits.
class MainSendProsodyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    TestServers::ProsodyServer _server;
    quint16 _componentPort = 0;
    QString _peerScript;

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        // Importing the module in the interpreter that will run the peer is the check itself. A
        // skip here skips the test function too and leaves _env null, which cleanupTestCase can
        // still reset.
        if (!runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        _env = std::make_unique<WidgetTestEnv>();
        QVERIFY(_server.addAccount(QStringLiteral("u1"), QStringLiteral("secret-u1"),
                                   QStringLiteral("sess-u1")));
        _componentPort = freePort();
        QVERIFY(_componentPort);
        // The customer-service account's host, served by the peer as a component.
        _server.setExtraConfig(QStringLiteral("component_ports = { %1 }\n"
                                              "component_interfaces = { \"127.0.0.1\" }\n"
                                              "Component \"%2.%3\"\n"
                                              "    component_secret = \"%4\"\n")
                                   .arg(_componentPort)
                                   .arg(kCustomerService, _server.domain(), kSecret));
        // The account and the component section are handed over before the start. The component's
        // host is the account name, a dot and the server's domain, and the peer must later be
        // given the same host, port and secret. The numeric port fills %1 first, then the three
        // strings fill %2 to %4 in one pass.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _peerScript =
            QFileInfo(sourceDir() + QStringLiteral("/tests/main/customer_service_peer.py"))
                .absoluteFilePath();
    }
    void cleanupTestCase() { _env.reset(); }

    void textsAndCardReachTheCustomerService() {
        // Declared before everything else in the test so that the capture spans sign-in, sending
        // and disconnecting.
        LogCapture capture;
        RegistryTest::Account account;
        FakeClientIdentity identity;
        ScopedClientIdentity useIdentity(&identity);
        HistoryWorld::TestFactory factory;
        CallLog log;
        HistoryWorld::RecordingServices services{&log};
        HistoryWorld::ScopedServices useServices{&services};
        // Each scoped helper is declared after the object it points to, so on any early return it
        // is destroyed while that object still exists.
        HistoryWorld::ScopedFactory useFactory{&factory};
        // Held by pointer, like the registry scope below, so that the end of the test can release
        // the two in a chosen order.
        auto histories = std::make_unique<Histories>();
        auto useRegistry = std::make_unique<HistoryWorld::ScopedHistoryRegistry>(histories.get());
        cSetSecurityMode(false);
        Xmpp::server().xmppDomain = _server.domain();
        Xmpp::setCustomerServer(kCustomerService);
        {
            Xmpp::User cs(kCustomerService);
            Xmpp::peerData()->addUser(&cs, false);
        }
        // This nickname comes back as the card's 'nickname' value, and the peer id u1_1 as its
        // 'name'.
        Xmpp::peerData()->peer("u1_1")->asGroup()->setNickname(QStringLiteral("Ops room"));

        QProcess peer;
        // The argument 5 equals the number of bodies checked below: one short text, three parts
        // and one card (1 + 3 + 1).
        peer.start(systemPython(),
                   {_peerScript, QStringLiteral("5"), QString::number(_componentPort),
                    kCustomerService + QLatin1Char('.') + _server.domain(), kSecret,
                    Xmpp::XmppProperties::xmlns()});
        QVERIFY(peer.waitForStarted());
        // Waiting also ends when the process exits, so a peer that dies early fails at once on the
        // next line, with its error output, instead of after 60 seconds. Nothing is sent until the
        // peer has printed "ready".
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine() || peer.state() == QProcess::NotRunning, 60000);
        QVERIFY2(peer.readLine().trimmed() == "ready", peer.readAllStandardError().constData());

        Xmpp::XmppManager manager;
        QVERIFY(signIn(*manager.client(),
                       prosodyConfig(_server, QStringLiteral("u1"), QStringLiteral("secret-u1"))));
        QWidget holder;
        holder.resize(800, 600);
        // Declared after holder and manager, so it is destroyed before both if a check returns
        // early.
        auto main = std::make_unique<MainWidget>(&holder, nullptr);
        main->historyWidget()->showPeerHistory(kCustomerService, QString());
        History *history = App::history(kCustomerService);

        // 4096 + 4096 + 808 = 9000 characters. A different letter in each part makes a shifted
        // boundary or swapped parts show up in the comparison.
        const QString part1(4096, QLatin1Char('x')), part2(4096, QLatin1Char('y')),
            part3(808, QLatin1Char('z'));
        QVERIFY(
            main->sendTextMessage(history, QStringLiteral("first words"), QString(), {}, false));
        QVERIFY(main->sendTextMessage(history, part1 + part2 + part3, QString(), {}, false));
        QVERIFY(main->sendCardMessage(history, Xmpp::peerData()->peer("u1_1"), false));

        // The wait keeps the event loop running, which the client needs to exchange data with the
        // server while the peer collects its messages.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 60000);
        QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());
        QStringList bodies;
        // The "ready" line was consumed earlier, so what remains is one JSON object per line.
        // Empty output or a line that isn't JSON yields an empty object and fails the security
        // check just below.
        for (const QByteArray &line : peer.readAllStandardOutput().trimmed().split('\n')) {
            const QJsonObject m = QJsonDocument::fromJson(line).object();
            const QJsonObject properties = m.value("properties").toObject();
            QCOMPARE(properties.value("message.prop.security").toString(), QString("plain"));
            // The property must say "plain", and in addition no property name may contain "head".
            for (const QString &name : properties.keys())
                QVERIFY2(!name.contains(QLatin1String("head")), qPrintable(name));
            bodies << m.value("body").toString();
        }
        QCOMPARE(bodies.size(), 5);
        // List equality checks content and arrival order together; the fifth body, the card, is
        // compared separately.
        QCOMPARE(bodies.mid(0, 4), (QStringList{"first words", part1, part2, part3}));

        // The card as Python writes the expected object, compact with its keys sorted.
        const PythonResult card = runPython(
            "import json, sys\n"
            "print(json.dumps({'card_type': 'group', 'name': 'u1_1', 'orvoid': '',\n"
            "                  'nickname': 'Ops room', 'photo_thumb_url': ''},\n"
            "                 separators=(',', ':'), sort_keys=True, ensure_ascii=False))\n");
        QVERIFY2(card.ok, qPrintable(card.error));
        // The comparison is on text, not parsed JSON, so key order, spacing and escaping must
        // match as well. Trimming removes the newline that print adds.
        QCOMPARE(bodies.last(), QString::fromUtf8(card.output).trimmed());

        // The whole run's debug log, read by another program.
        main.reset();
        // The widget is gone and the client disconnected before the capture is read, so whatever
        // they log while closing is searched too.
        manager.client()->disconnectFromServer();
        const PythonResult logRead =
            runPython("import sys\n"
                      "log = sys.stdin.read()\n"
                      "found = [w for w in sys.argv[1:] if w in log]\n"
                      "print(','.join(found) if found else 'clean')\n",
                      {QStringLiteral("first words"), QString(64, QLatin1Char('x')),
                       QString(64, QLatin1Char('z')), QStringLiteral("Ops room"),
                       QStringLiteral("card_type"), QStringLiteral("secret-u1"), kSecret},
                      capture.text().toUtf8());
        // The log goes in through standard input and the search words as arguments. A run of 64
        // equal letters also finds a logged fragment of a long part, not just the whole of it. Any
        // hit is printed by name, so a failing comparison shows which word was found.
        QVERIFY2(logRead.ok, qPrintable(logRead.error));
        QCOMPARE(QString::fromUtf8(logRead.output).trimmed(), QString("clean"));

        // The registry scope was built on the raw histories pointer, so it goes first. The
        // customer server and the server settings are global and are cleared last.
        useRegistry.reset();
        histories.reset();
        Xmpp::setCustomerServer(QString());
        Xmpp::server().clear();
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(MainSendProsodyTest)
#include "tst_mainsendprosody.moc"
