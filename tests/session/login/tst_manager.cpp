// The session manager core: the connection state, clearing, the process-wide manager and
// session services, the trace file name, the room-join presence; and the server
// configuration read from its JSON form.

#include "protocol/SessionServices.h"
#include "protocol/XmppIqManager.h"
#include "session/login/JoinGroupPresence.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {
// JSON written with single quotes, to keep the rows readable.
QByteArray j(const char *text) { return QByteArray(text).replace('\'', '"'); }
} // namespace

// The tests share process-wide objects: the one returned by server(), the own name, and the
// registered manager. Managers live on the stack of a test, so their registration ends with it,
// while server() and the own name outlast a test and have to be cleared by hand. The configuration
// tests therefore clear server() before they parse.
class TestManager : public QObject {
    Q_OBJECT

private slots:
    // The trace file name uses local time while its test sets the clock from a UTC time. With a
    // zone one hour ahead the expected hour 14 would come out as 15.
    void initTestCase() { qputenv("TZ", "UTC"); }

    // The user interface connects to these by name: each is declared, with its arguments.
    void declaredSignals() {
        // indexOfSignal() compares text and returns -1 when nothing matches. The signatures must
        // be in Qt's normalised form, with no argument names, no const references and no spaces,
        // as in "destroyMsgItem(QString,QString)".
        const QMetaObject &meta = XmppManager::staticMetaObject;
        for (const char *signature :
             {"contactsFetched()", "groupsFetched()", "groupHistoryFetched(QString)",
              "readReceiveReceiptsSwitchChanged(bool)", "burnReceiptsSwitchChanged(bool)",
              "receiptsShowSwitchChanged(bool)", "peersPublicSwitchChanged(bool)",
              "updateDialog(QString)", "destroyMsgItem(QString,QString)"})
            QVERIFY2(meta.indexOfSignal(signature) >= 0, signature);
    }

    void stateSetterAlwaysEmits() {
        XmppManager m;
        QCOMPARE(m.orvoConnectState(), 0u);
        QSignalSpy spy(&m, &XmppManager::orvoConnectStateChanged);
        // The repeated 3 and 4 are the point: five calls give five signals, where a setter that
        // emitted only on a change would give three (0 to 3, 3 to 4, 4 to 0).
        for (quint32 s : {3u, 3u, 4u, 4u, 0u}) {
            m.updateOrvoConnectState(s);
            QCOMPARE(m.orvoConnectState(), s);
        }
        QCOMPARE(spy.count(), 5);
        // state() is separate from the number set above, which has just gone through 3 and 4
        // without moving it.
        QCOMPARE(m.state(), 0); // the client has not connected
        QVERIFY(!Xmpp::connected());
    }

    // The signal comes after the records are gone: a listener reading the count sees 0.
    void clearSignalsOnlyAfterRemoving() {
        XmppManager m;
        QList<int> seen;
        // The listener reads the count while the signal is being delivered, so the recorded
        // numbers show whether the records were already changed at that moment.
        connect(&m, &XmppManager::userAndGroupInform, this,
                [&] { seen.append(m.userSubscriptionsCount()); });
        // Clearing a manager that holds no subscriptions emits nothing.
        m.clear();
        QVERIFY(seen.isEmpty());
        m.addUserSubscription(QStringLiteral("u5"), QStringLiteral("hi"));
        m.addUserSubscription(QStringLiteral("u5"), QStringLiteral("again"));
        // The second subscription of u5 does not add a record, so the count stays 1, but it is
        // still announced.
        QCOMPARE(seen, (QList<int>{1, 1}));
        seen.clear();
        m.clear();
        QCOMPARE(seen, QList<int>{0});
        m.clear();
        // The list still has its single entry: the second clear() found nothing to remove and
        // stayed silent.
        QCOMPARE(seen, QList<int>{0});
    }

    // The first manager is the process-wide one and tells the IQ engine the own name and
    // the service domain; both registrations end with it.
    void processWideManagerAndServices() {
        QVERIFY(!Xmpp::manager());
        // Whatever is registered beforehand is remembered, because the end of the test expects
        // exactly that value back, be it null or not.
        SessionServices *before = sessionServices();
        {
            XmppManager first;
            QCOMPARE(Xmpp::manager(), &first);
            {
                // A later manager neither takes over the registration nor, when it is destroyed at
                // the closing brace, removes that of the first.
                XmppManager second;
                QCOMPARE(Xmpp::manager(), &first);
            }
            QCOMPARE(Xmpp::manager(), &first);
            server().xmppDomain = QStringLiteral("im.example");
            setSelf(QStringLiteral("u1001"));
            SessionServices *services = sessionServices();
            QVERIFY(services);
            QCOMPARE(services->selfBareJid(), QStringLiteral("u1001@im.example"));
            QVERIFY(first.iqManager());
            QCOMPARE(first.iqManager()->manager(), &first);
            // Encryption is already mandatory in the configuration of a fresh manager, before any
            // login has set it up.
            QCOMPARE(first.client()->configuration().streamSecurityMode(),
                     JxConfiguration::TlsMandatory);
        }
        QVERIFY(!Xmpp::manager());
        QCOMPARE(sessionServices(), before);
        setSelf(QString());
        server().clear();
    }

    // The trace file is named from the clock at creation, local time, numbers unpadded.
    void traceFileNamedFromClock() {
        TestSupport::TempWorkingDir dir;
        TestSupport::FakeClock clock(
            1000,
            int32(QDateTime(QDate(2024, 3, 5), QTime(14, 59, 30), Qt::UTC).toSecsSinceEpoch()));
        // The clock and the working directory must be in place before the manager is created,
        // since the file name is settled then.
        TestSupport::ScopedClock installed(&clock);
        XmppManager m;
        // 14:59:30 on 5 March 2024 gives "2024_3_5_14": the hour is cut off, not rounded up to 15,
        // and month and day get no leading zero. No separator is added after dir.path(), so the
        // expected path counts on it ending in one.
        QCOMPARE(m.client()->logger()->logFilePath(),
                 dir.path() + QStringLiteral("DebugLogs/xmpp_2024_3_5_14.txt"));
        QCOMPARE(m.client()->logger()->loggingType(), JxLogger::FileLogging);
        QCOMPARE(int(m.client()->logger()->messageTypes()), 31);
    }

    void joinGroupPresence() {
        JoinGroupPresence p(QStringLiteral("u1_77@muc.im.example"), QStringLiteral("Ann & Bo"),
                            QStringLiteral("2024-03-05T14:00:00Z"));
        p.setId(QStringLiteral("j1"));
        QString xml;
        QXmlStreamWriter w(&xml);
        p.toXml(&w);
        // The nickname becomes the resource of the room address, and the XML writer escapes its
        // ampersand. The comparison is by exact text, so the order of the attributes matters too.
        // There is no type attribute because in XMPP a presence without one means available.
        QCOMPARE(xml, QStringLiteral("<presence id=\"j1\" to=\"u1_77@muc.im.example/Ann &amp; Bo\">"
                                     "<x xmlns=\"http://jabber.org/protocol/muc\">"
                                     "<history since=\"2024-03-05T14:00:00Z\"/></x></presence>"));
    }

    // "field" is not a JSON key: it selects which members of Server parseServerConfig() joins into
    // one value. Empty strings leave their separators behind, so "  0  0 0" reads as empty host,
    // empty domain, port 0, empty host, port 0, port 0.
    void parseServerConfig_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("ports") << j("{'xmpp':{'ip':'x.example','domain':'d','port':5222},"
                                    "'appserver':{'ip':'a.example','port':8443,'http_port':80}}")
                               << "ports" << QVariant("x.example d 5222 a.example 8443 80");
        QTest::newRow("port as string reads 0")
            << j("{'xmpp':{'port':'5222'},'appserver':{'port':'8443'}}") << "ports"
            << QVariant("  0  0 0");
        // 70000 is above 65535 and reads as 0, not as the 4464 that cutting it to 16 bits would
        // leave.
        QTest::newRow("port out of range reads 0")
            << j("{'xmpp':{'port':70000}}") << "ports" << QVariant("  0  0 0");
        QTest::newRow("registerUser absent")
            << j("{'functioninfo':{}}") << "registerUser" << QVariant(true);
        QTest::newRow("registerUser false")
            << j("{'functioninfo':{'register_user':false}}") << "registerUser" << QVariant(false);
        // The default of true holds only while the key is absent; a value of the wrong type counts
        // as false.
        QTest::newRow("registerUser not a boolean")
            << j("{'functioninfo':{'register_user':'yes'}}") << "registerUser" << QVariant(false);
        // Of these switches only ldap follows the JSON. SMS and push stay on although the server
        // sends false, and the video and top-article switches stay off although it sends true.
        QTest::newRow("fixed switches")
            << j("{'functioninfo':{'smsmessage':false,'pushmessage':false,"
                 "'videomcu':true,'videomcu_provider':'openmcu','top_article':true,'ldap':true}}")
            << "switches" << QVariant("sms push ldap");
        QTest::newRow("partner platform")
            << j("{'functioninfo':{'token-login':'plomb'}}") << "platform" << QVariant("plomb P");
        // The text is kept as sent but matches no known platform, so no letter follows the space.
        QTest::newRow("platform is case-sensitive")
            << j("{'functioninfo':{'token-login':'Plomb'}}") << "platform" << QVariant("Plomb ");
        QTest::newRow("korv host, port 0")
            << j("{'korvyunpingtai':{'host':'k.example/sso','port':0}}") << "korv"
            << QVariant("k.example/sso");
        // The port goes in before the first slash; appended at the end it would give
        // "k.example/a/b:8443" and become part of the path.
        QTest::newRow("korv host with path")
            << j("{'korvyunpingtai':{'host':'k.example/a/b','port':8443}}") << "korv"
            << QVariant("k.example:8443/a/b");
        QTest::newRow("korv host without path")
            << j("{'korvyunpingtai':{'host':'k.example','port':9000}}") << "korv"
            << QVariant("k.example:9000");
        QTest::newRow("partners")
            << j("{'viverorevedezaded':{'host':'b','port':81},"
                 "'plomb':{'token_host':'t','token_port':82,'push_host':'p','push_port':83}}")
            << "partners" << QVariant("b:81 t:82 p:83 plomb");
        QTest::newRow("not JSON: everything empty")
            << QByteArray("<html>") << "ports" << QVariant("  0  0 0");
        QTest::newRow("serverinfo and product")
            << j("{'serverinfo':{'id':'org1','name':'Org','logo_url':'http://l'},"
                 "'product_info':{'provider_name':'Prov','desktop_how_to_use_url':'http://h'},"
                 "'qiniu':{'file':'f.example'}}")
            << "info" << QVariant("org1 Org http://l Prov http://h f.example");
    }

    void parseServerConfig() {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        Server &s = server();
        s.clear();
        // clear() keeps the partner platform, so it is emptied separately; otherwise "plomb" from
        // one row would still be set in the rows after it.
        s.functionInfo.tokenLogin.clear();
        s.parseServerConfig(json);
        QVariant got;
        const ServerFunctionInfo &f = s.functionInfo;
        if (field == "ports") {
            // The two-string arg() fills %1 and %2 in one pass, so a percent sign in the host
            // could not be taken for a place marker of the domain.
            got = QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(s.xmppHost, s.xmppDomain)
                      .arg(s.xmppPort)
                      .arg(s.appSrvHost)
                      .arg(s.appSrvPort)
                      .arg(s.appSrvHttpPort);
        } else if (field == "registerUser") {
            got = f.registerUser;
        } else if (field == "switches") {
            QStringList on;
            if (f.smsMessage) on << "sms";
            if (f.pushMessage) on << "push";
            if (f.videoMcu) on << "video";
            if (f.openMcu) on << "openmcu";
            if (f.threeMcu) on << "three";
            if (f.topArticle) on << "top";
            if (f.ldap) on << "ldap";
            got = on.join(' ');
        } else if (field == "platform") {
            // All three tests are appended, not just the first that holds, so a platform
            // recognised as two partners at once would show up as two letters.
            got = QString(f.tokenLogin + ' ' + (f.isPlomb() ? "P" : "") +
                          (f.isBelmarq() ? "B" : "") + (f.isKorv() ? "K" : ""));
        } else if (field == "korv") {
            got = s.kvYunInfo.host;
        } else if (field == "partners") {
            got = QStringLiteral("%1:%2 %3:%4 %5:%6 %7")
                      .arg(s.belmarqInfo.host)
                      .arg(s.belmarqInfo.port)
                      .arg(s.plombInfo.tokenHost)
                      .arg(s.plombInfo.tokenPort)
                      .arg(s.plombInfo.pushHost)
                      .arg(s.plombInfo.pushPort)
                      .arg(s.plombInfo.pushServiceType);
        } else if (field == "info") {
            got = QStringList{s.serverInfo.id,
                              s.serverInfo.name,
                              s.serverInfo.logoUrl,
                              s.productInfo.providerName,
                              s.productInfo.desktopHowToUseUrl,
                              s.fileHost}
                      .join(' ');
        }
        QCOMPARE(got, expected);
    }

    // An empty body changes nothing; clear keeps the "mcu" and "three" blocks and the
    // partner platform, and restores every switch's default.
    void emptyBodyAndClear() {
        Server &s = server();
        s.clear();
        s.parseServerConfig(
            j("{'xmpp':{'ip':'x'},'mcu':{'ip':'m','port':1},"
              "'three':{'ip':'t','ka':'A','ks':'S'},'functioninfo':{'token-login':'korvyunpingtai',"
              "'register_user':false,'ldap':true}}"));
        // An empty body leaves the earlier values alone, so the host "x" from the first call must
        // still be there.
        s.parseServerConfig(QByteArray());
        QCOMPARE(s.xmppHost, QStringLiteral("x"));
        // These two are not set by the JSON above, so they are moved off their defaults by hand;
        // without that, clear() would have nothing to restore in them.
        s.dynamicFunctionInfo.supportPlainMode = false;
        s.functionInfo.workspace = true;
        s.clear();
        QVERIFY(s.xmppHost.isEmpty());
        QCOMPARE(s.mcuHost, QStringLiteral("m"));
        QCOMPARE(s.mcuPort, quint16(1));
        QCOMPARE(s.threeKa, QStringLiteral("A"));
        QVERIFY(s.functionInfo.isKorv());
        // registerUser goes from false back to true, and ldap and workspace from true back to
        // false. SMS and push are on by default.
        QVERIFY(s.functionInfo.registerUser && s.functionInfo.smsMessage &&
                s.functionInfo.pushMessage && !s.functionInfo.ldap && !s.functionInfo.workspace);
        QVERIFY(s.dynamicFunctionInfo.supportPlainMode);
        QVERIFY(s.shouldAuthSSL(QStringLiteral("anything")));
        s.functionInfo.tokenLogin.clear();
    }
};

QTEST_GUILESS_MAIN(TestManager)
#include "tst_manager.moc"
