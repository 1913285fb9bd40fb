// The account requests that need a live connection, with the session manager's client
// signed in to a real server: away, back, the push registration and the security-key
// query go out only with an own name; joinGroup enters a room of the server's
// multi-user-chat service; the password change reaches the server's in-band registration
// and the next login needs the new password; neither the new password nor the push
// registration's device token reaches a log.

#include "core/settings.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/XmppIqManager.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "support/LogCapture.h"
#include "support/ProsodyLogin.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxPresence.h"

#include <QDateTime>
#include <QDomDocument>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;

using Operation = std::function<QString(XmppManager &)>;
Q_DECLARE_METATYPE(Operation)

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

} // namespace

class TestRequestsProsody : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;

    JxConfiguration configFor(const QString &user, const QString &password,
                              const QString &mechanism) const {
        return TestSupport::prosodyConfig(m_server, user, password, mechanism);
    }

    static bool login(JxClient &client, const JxConfiguration &config) {
        return TestSupport::signIn(client, config);
    }

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        for (const char *user : {"u3001", "u3002"}) {
            const QString name = QLatin1String(user);
            QVERIFY(m_server.addAccount(name, QStringLiteral("secret-") + name,
                                        QStringLiteral("sess-") + name));
        }
        m_server.setExtraModules({QStringLiteral("register")});
        m_server.setExtraConfig(QStringLiteral("Component \"conference.localhost\" \"muc\""));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        DeploymentSettings::setNamespaceBase(QStringLiteral("https://im.live.test"));
    }
    void cleanupTestCase() { DeploymentSettings::reset(); }

    // Connected, each request goes out with the own name and not without it.
    void needOwnName_data() {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("element");
        QTest::newRow("away") << Operation([](XmppManager &m) { return m.sendAway(); })
                              << "pondrapush";
        QTest::newRow("back") << Operation([](XmppManager &m) { return m.sendBack(); })
                              << "pondrapush";
        QTest::newRow("push registration")
            << Operation([](XmppManager &m) { return m.registerPlombPush(); }) << "pondrapush";
        QTest::newRow("security key")
            << Operation([](XmppManager &m) { return m.queryVelsk(QStringLiteral("u3001")); })
            << "queryvelskdata";
    }
    void needOwnName() {
        QFETCH(Operation, op);
        QFETCH(QString, element);
        TestSupport::TempWorkingDir dir;
        server().xmppDomain = m_server.domain();
        XmppManager manager;
        QStringList sent;
        manager.iqManager()->setStanzaWriter([&](const JxStanza &stanza) {
            QByteArray bytes;
            {
                QXmlStreamWriter writer(&bytes);
                stanza.toXml(&writer);
            }
            QDomDocument doc;
            doc.setContent(bytes, true);
            sent << doc.documentElement().firstChildElement().localName();
            return true;
        });
        QVERIFY(login(*manager.client(),
                      configFor(QStringLiteral("u3001"), QStringLiteral("secret-u3001"),
                                QStringLiteral("ZIRA-DESKTOP"))));
        QVERIFY(Xmpp::connected());
        setSelf(QString());
        // The manager's own steps after connecting may send other requests.
        sent.clear();
        QVERIFY(op(manager).isEmpty());
        QVERIFY(!sent.contains(element));
        setSelf(QStringLiteral("u3001"));
        QVERIFY(!op(manager).isEmpty());
        QCOMPARE(sent.count(element), 1);
        setSelf(QString());
        manager.client()->disconnectFromServer();
    }

    // A group room entered with joinGroup on a real multi-user-chat service: the room
    // answers with the own occupant's presence, room/own name.
    void joinGroupEntersRoom() {
        TestSupport::TempWorkingDir dir;
        server().xmppDomain = m_server.domain();
        setSelf(QStringLiteral("u3001"));
        XmppManager manager;
        QStringList froms;
        connect(manager.client(), &JxClient::presenceReceived, this,
                [&froms](const JxPresence &presence) { froms << presence.from(); });
        QVERIFY(login(*manager.client(),
                      configFor(QStringLiteral("u3001"), QStringLiteral("secret-u3001"),
                                QStringLiteral("ZIRA-DESKTOP"))));
        QVERIFY(manager.joinGroup(QStringLiteral("u3001_1700"),
                                  QDateTime::currentDateTimeUtc().addDays(-1)));
        QTRY_VERIFY_WITH_TIMEOUT(
            froms.contains(QStringLiteral("u3001_1700@conference.localhost/u3001")), 20000);
        setSelf(QString());
        manager.client()->disconnectFromServer();
    }

    // The session manager's password change against the server's in-band registration:
    // its answer reaches the password box, the session keeps the new password, and the
    // next login needs it. The password reaches no log.
    void passwordChange() {
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        server().xmppDomain = m_server.domain();
        setSelf(QStringLiteral("u3002"));
        const QString newPassword = QStringLiteral("n3w&<secret>");
        {
            XmppManager manager;
            QVERIFY2(login(*manager.client(),
                           configFor(QStringLiteral("u3002"), QStringLiteral("secret-u3002"),
                                     kPasswordMechanism)),
                     qPrintable(m_server.log().right(2000)));
            QSignalSpy result(&manager, &XmppManager::changePasswordResult);
            QVERIFY(manager.changePassword(newPassword));
            QVERIFY(result.count() || result.wait(20000));
            QCOMPARE(result.first().at(0).toBool(), true);
            QCOMPARE(manager.client()->configuration().password(), newPassword);
            QVERIFY(manager.checkOldPassword(newPassword));
            QVERIFY(!manager.checkOldPassword(QStringLiteral("secret-u3002")));
            manager.client()->disconnectFromServer();
        }
        setSelf(QString());
        JxClient withOld;
        QVERIFY(!login(withOld, configFor(QStringLiteral("u3002"), QStringLiteral("secret-u3002"),
                                          kPasswordMechanism)));
        JxClient withNew;
        QVERIFY(
            login(withNew, configFor(QStringLiteral("u3002"), newPassword, kPasswordMechanism)));
        withNew.disconnectFromServer();
        QVERIFY(!log.contains(newPassword));
        // The XMPP trace file of the session manager, beside the debug log.
        QDir traces(cWorkingDir() + QStringLiteral("DebugLogs"));
        const QStringList files = traces.entryList({QStringLiteral("xmpp_*")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile file(traces.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY(text.contains(QStringLiteral("jabber:iq:register")));
            QVERIFY(!text.contains(newPassword));
            QVERIFY(!text.contains(newPassword.toHtmlEscaped()));
        }
    }

    // The partner platform's device token goes to the server, but neither into the debug
    // log nor into the XMPP trace.
    void pushTokenStaysSecret() {
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        server().xmppDomain = m_server.domain();
        const QString token = QStringLiteral("dev-T0KEN-4711");
        cSetPlombDeviceToken(token);
        {
            XmppManager manager;
            QVERIFY(login(*manager.client(),
                          configFor(QStringLiteral("u3001"), QStringLiteral("secret-u3001"),
                                    QStringLiteral("ZIRA-DESKTOP"))));
            QVERIFY(!manager.registerPlombPush().isEmpty());
            manager.client()->disconnectFromServer();
        }
        cSetPlombDeviceToken(QString());
        setSelf(QString());
        QVERIFY(!log.contains(token));
        // The trace's file lines are written by the logger's own thread.
        JxLogger::getLogger()->flush();
        QDir traces(cWorkingDir() + QStringLiteral("DebugLogs"));
        const QStringList files = traces.entryList({QStringLiteral("xmpp_*")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        bool sawPush = false;
        for (const QString &name : files) {
            QFile file(traces.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            sawPush = sawPush || text.contains(QStringLiteral("pondrapush"));
            QVERIFY(!text.contains(token));
        }
        QVERIFY(sawPush);
    }
};

QTEST_GUILESS_MAIN(TestRequestsProsody)
#include "tst_requests_prosody.moc"
