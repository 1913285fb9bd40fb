// Forwarding through a real XMPP server: Prosody on 127.0.0.1 with the session manager's own
// client signed in as u1, and slixmpp serving the customer-service account's own host u9.<domain>
// as an external component (customer_service_peer.py), a chat that is never end-to-end
// encrypted. Three texts selected in another chat and a channel article are forwarded there;
// the peer reads them as they arrive, and protoc reads the article's payload.

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryWorld.h"
#include "mainframeworld.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/message/XmppProperties.h"
#include "session/registry/RegistryFixture.h"
#include "support/ProsodyLogin.h"
#include "support/Protoc.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeClientIdentity.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest/QtTest>

#include <memory>

using namespace TestSupport;
using Xmpp::Message;

// One test function drives the whole path: initTestCase() configures and starts the server and
// remembers how to launch the peer script, then forwardedToCustomerService() runs that script as a
// second process, signs in, fills a chat with u2, forwards from it and reads the peer's output
// line by line. The application's registries, pages and settings are process-wide, so the test
// installs its own at the start and takes them down in a fixed order at the end.
class MainForwardProsodyTest : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;
    std::unique_ptr<WidgetTestEnv> env;
    // Chosen at run time and given both to Prosody's configuration and to the peer's command line,
    // so that the two ends meet on one port.
    quint16 m_componentPort = 0;
    QString m_peerScript;
    // Goes into the component section and to the peer as an argument; the component handshake
    // fails if the two differ.
    const QString kSecret = QStringLiteral("cs-component-secret");

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!runPython(QStringLiteral("import slixmpp")).ok)
            QSKIP("python3-slixmpp is not installed");
        QVERIFY(m_server.addAccount("u1", "secret-u1", "sess-u1"));
        {
            // Listening on port 0 lets the system pick a free port. The probe closes at the end of
            // this block, so the port can be bound again when Prosody starts.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            m_componentPort = probe.serverPort();
        }
        // The customer-service account's host, served by the peer as a component.
        m_server.setExtraConfig(QStringLiteral("component_ports = { %1 }\n"
                                               "component_interfaces = { \"127.0.0.1\" }\n"
                                               "Component \"u9.%2\"\n"
                                               "    component_secret = \"%3\"\n")
                                    .arg(m_componentPort)
                                    .arg(m_server.domain(), kSecret));
        // The account, the port and the component section are all given before this call, because
        // Prosody reads its configuration as it starts.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Absolute, so the peer process finds the script whatever its working directory is.
        m_peerScript =
            QFileInfo(sourceDir() + QStringLiteral("/tests/main/customer_service_peer.py"))
                .absoluteFilePath();
        // Built after the skips: on a skipped run env stays null, and reset() on a null pointer
        // does nothing.
        env = std::make_unique<WidgetTestEnv>();
    }
    void cleanupTestCase() { env.reset(); }

    void forwardedToCustomerService() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        FakeClientIdentity identity;
        ScopedClientIdentity useIdentity(&identity);
        HistoryWorld::TestFactory factory;
        HistoryWorld::ScopedFactory useFactory(&factory);
        CallLog log;
        HistoryWorld::RecordingServices services(&log);
        HistoryWorld::ScopedServices useServices(&services);
        // Held by pointers rather than as plain locals, so that the end of the test can release
        // both at a chosen moment, the registration first.
        auto histories = std::make_unique<Histories>();
        auto useHistories = std::make_unique<HistoryWorld::ScopedHistoryRegistry>(histories.get());
        Pages pages(&log);
        ScopedInstall<MainPages, &setMainPages> usePages(&pages);
        // Security mode is on for the whole client, which gives the check for "plain" below its
        // meaning: the chat with the customer-service account must go unencrypted in spite of the
        // global mode.
        const bool securityBefore = cSecurityMode();
        cSetSecurityMode(true);
        Xmpp::setCustomerServer("u9");
        {
            // The local user ends with this block; later code reaches the account through the peer
            // registry. Autosave is switched off on the local and again on the user that addUser()
            // returns.
            Xmpp::User service(QStringLiteral("u9"));
            service.setAutoSave(false);
            Xmpp::peerData()->addUser(&service, false)->setAutoSave(false);
        }
        Xmpp::server().xmppDomain = m_server.domain();

        QProcess peer;
        // The 4 equals the three texts plus the article, the number of output lines checked after
        // the peer has ended.
        peer.start(systemPython(),
                   {m_peerScript, QStringLiteral("4"), QString::number(m_componentPort),
                    "u9." + m_server.domain(), kSecret, Xmpp::XmppProperties::xmlns()});
        QVERIFY(peer.waitForStarted());
        // Ends on a first line or on an early exit, so a script that fails at once is reported
        // with its error output instead of after the full minute.
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine() || peer.state() == QProcess::NotRunning, 60000);
        // Reading the line also removes it from the output, which leaves nothing but the JSON
        // lines for the loop below.
        QVERIFY2(peer.readLine().trimmed() == "ready", peer.readAllStandardError().constData());

        Xmpp::XmppManager manager;
        QVERIFY(signIn(*manager.client(), prosodyConfig(m_server, "u1", "secret-u1")));
        QCOMPARE(manager.state(), 2);
        QWidget holder;
        holder.resize(1000, 700);
        // The content is a child of holder and is owned here as well. It has to be deleted before
        // holder, which would otherwise delete it a second time.
        auto main = std::make_unique<MainWidget>(&holder, nullptr);

        // Written in this order, though their uids sort otherwise.
        const QList<std::pair<QString, QString>> texts{
            {"z1", "one"}, {"m3", "two"}, {"a2", "three"}};
        // store() adds 1000 before use, so z1, m3, a2 and x9 get the times 2000, 3000, 4000 and
        // 5000. Sorted by uid they would be a2, m3, x9, z1, and the bodies would not arrive as
        // one, two, three and the article.
        quint64 time = 1000;
        auto store = [&](const QString &uid, Message::ChatMessageType type,
                         const QString &content) {
            RegistryTest::Spec s;
            s.uid = uid;
            s.type = type;
            s.time = time += 1000;
            s.content = content;
            App::history("u2")->addNewMessage(RegistryTest::store(s), NewMessageLast);
        };
        for (const auto &[uid, text] : texts) store(uid, Message::Text, text);
        const QString article = QString::fromUtf8(
            R"([{"article_id":"a7","channel_inner_id":"c1","title":"Quarterly","digest":"d",)"
            R"("title_img_key":"k","update_time":1700000000123,"channel_name":"News"}])");
        store("x9", Message::ChannelArticle, article);

        auto *chat = static_cast<ChatScreen *>(main->historyWidget());
        for (const char *uid : {"z1", "m3", "a2", "x9"}) {
            chat->selected.insert(uid, App::histItemById("u2", uid));
        }
        QVERIFY(main->onForward("u9", ForwardSelectedMessages));
        main->finishForwarding(App::history("u9"), false);

        // The client lives in this process and needs the event loop to send; this wait keeps the
        // loop running until the peer exits.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 60000);
        QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());
        QStringList bodies, ids;
        for (const QByteArray &line : peer.readAllStandardOutput().trimmed().split('\n')) {
            const QJsonObject got = QJsonDocument::fromJson(line).object();
            // A prefix is compared because a full XMPP address goes on with a slash and the
            // resource.
            QVERIFY(got.value("from").toString().startsWith("u1@" + m_server.domain()));
            QCOMPARE(got.value("properties").toObject().value("message.prop.security").toString(),
                     QString("plain"));
            ids << got.value("id").toString();
            bodies << got.value("body").toString();
        }
        QCOMPARE(bodies.size(), 4);
        QCOMPARE(bodies.mid(0, 3), (QStringList{"one", "two", "three"}));
        for (const QString &id : ids) {
            QVERIFY(!id.isEmpty());
            // A forwarded message is a new message: it must not carry the uid of the one it was
            // made from.
            QVERIFY(!QStringList({"z1", "m3", "a2", "x9"}).contains(id));
        }
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 4);

        // The article arrives as its own message, its payload as protoc reads it.
        const QString decoded =
            protocDecode("Articles", QByteArray::fromBase64(bodies.at(3).toLatin1()));
        // simplified() turns protoc's line breaks and indentation into single spaces. The update
        // time does not fit in 32 bits, so a narrowed field would show up here.
        QCOMPARE(decoded.simplified(),
                 QString("articles { article_id: \"a7\" channel_inner_id: \"c1\" title: "
                         "\"Quarterly\" digest: \"d\" title_img_key: \"k\" update_time: "
                         "1700000000123 channel_name: \"News\" }"));
        // Stored as the one-article array that Python's JSON writer makes of it.
        const PythonResult expected =
            runPython("import json, sys\n"
                      "a = json.loads(sys.stdin.read())[0]\n"
                      "print(json.dumps([dict(a)], sort_keys=True, separators=(',', ':')))\n",
                      {}, article.toUtf8());
        QVERIFY2(expected.ok, qPrintable(expected.error));
        // The keys are sorted, so channel_name, last in the source text, comes third in the stored
        // one, after article_id and channel_inner_id.
        QCOMPARE(Xmpp::messageData()->message(ids.at(3))->content(),
                 QString::fromUtf8(expected.output).trimmed());

        // The content goes first, while the histories and the connection it works with still
        // exist.
        main.reset();
        manager.client()->disconnectFromServer();
        Xmpp::server().clear();
        // The registration is withdrawn before the histories are deleted, so the registry is not
        // left pointing at a deleted object.
        useHistories.reset();
        histories.reset();
        Xmpp::setCustomerServer(QString());
        cSetSecurityMode(securityBefore);
    }
};

QTEST_MAIN(MainForwardProsodyTest)
#include "tst_mainforward_prosody.moc"
