// The title bar's security-mode switch on the whole road of a login against the stand-ins:
// discovery by the application server, the password login, the roster and the account
// synchronisation by the scripted XMPP server, whose global parameters carry the server's
// support of plain mode and whose own profile binds a security key with a passcode, then the
// session list that asks for the passcode at the first login. The passcode box is played by
// a double that hands the typed passcode to the real passcode check (the record query
// answered by the scripted server); the XMPP trace and the debug log hold no passcode.

#include "../session/login/LoginFixture.h"
#include "../session/login/OwnSessionParts.h"
#include "TitleWorld.h"
#include "app/application.h"
#include "app/title.h"
#include "app/window.h"
#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "protocol/wire/account.pb.h"
#include "protocol/wire/botChannel.pb.h"
#include "protocol/wire/configSync.pb.h"
#include "servers/AppServerStandIn.h"
#include "servers/FakeXmppServer.h"
#include "servers/TestCertificates.h"
#include "session/login/LoginSettings.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/ops/RezaDuvir.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/sync/ManagerAccountSync.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetShots.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMediaServices.h"
#include "support/fakes/FakeTitleNavigation.h"
#include "ui/style/style_auto.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestServers::AppServerStandIn;
using TestServers::FakeXmppServer;
using TestServers::TestCertificates;

namespace {

const int kWait = 20000;
const QString kUser = QStringLiteral("u1001");
const QString kBareJid = QStringLiteral("u1001@localhost");
const QString kPasscode = QStringLiteral("Quartz-7 passcode");

// A scripted reply carrying a record of the schema as the Base64 text of <result>.
QByteArray protoReply(const char *element, const google::protobuf::MessageLite &record) {
    const QByteArray ns = (Xmpp::DeploymentSettings::namespaceBase() +
                           QStringLiteral("/protocol/xmpp/iq/") + QLatin1String(element))
                              .toUtf8();
    return "<iq type='result' id='{id}'><" + QByteArray(element) + " xmlns='" + ns + "'><result>" +
           QByteArray::fromStdString(record.SerializeAsString()).toBase64() + "</result></" +
           QByteArray(element) + "></iq>";
}

// The account data: the own profile with a security key bound and a passcode set, and the
// global parameters with the server's support of plain mode, and the workspace open when
// `workspace`.
wire::AllSyncResponse accountData(bool plain, bool workspace) {
    wire::AllSyncResponse all;
    all.mutable_result()->set_return_code(0);
    all.mutable_result()->set_description("");
    wire::UserPublicSyncResponse *own = all.mutable_userpublicsyncresponse();
    own->set_username(kUser.toStdString());
    own->set_versioncode(3);
    own->set_nickname("Ada");
    own->set_binding_id("velsk-0001");
    own->set_passcode(true);
    wire::GlobalParamsSyncResponse *global = all.mutable_globalparamssyncresponse();
    global->set_versioncode(22);
    global->set_support_plain_mode(plain);
    if (workspace) global->mutable_workspace()->set_func_open(true);
    return all;
}

// The security key's record with the digest the server keeps of the passcode.
wire::OfVelskDataResponse velskRecord() {
    wire::OfVelskDataResponse response;
    response.mutable_result()->set_return_code(0);
    response.mutable_result()->set_description("ok");
    wire::OfVelskDataRequestForCU *data = response.mutable_velskdata();
    data->set_username(kBareJid.toStdString());
    data->set_sn("SN-61");
    data->set_passcode(QCryptographicHash::hash(kPasscode.toUtf8(), QCryptographicHash::Md5)
                           .toHex()
                           .toStdString());
    data->set_keydata("KEYDATA-61");
    return response;
}

// One login of u1001 through the session layer's own steps and synchronisation, with a
// working directory, a bundle store and a client identity of its own; once logged in it
// does the main window's part (the databases opened, the chat list's first load, the
// fetch).
struct Road {
    TempWorkingDir dir;
    OwnSessionParts parts;
    Xmpp::ManagerAccountSync sync;
    LoginTest::ScopedSync syncInstalled{&sync};
    const QString probeHost = NetworkMonitoring::probeHost();
    const TestSupport::E2EKeyBundle own = TestSupport::E2EKeyBundle::generate(kUser);
    FakeXmppServer xmpp;
    AppServerStandIn app;
    Xmpp::XmppManager *m = nullptr;

    Road() { NetworkMonitoring::setProbeHost(QStringLiteral("localhost")); }
    ~Road() {
        if (m) {
            m->logout(true);
            Xmpp::reset();
            Local::DB::closeDB();
            delete m;
        }
        Xmpp::server().clear();
        Xmpp::server().dynamicFunctionInfo.clear();
        LoginSettings::reset();
        OrvoNetWork::setExtraCaCertificates({});
        NetworkMonitoring::setProbeHost(probeHost);
    }

    // The stand-ins listening with their rows, and the session manager made and its server
    // discovered.
    bool start(const TestCertificates &certs, bool plain, bool workspace = false) {
        xmpp.setIdentity(certs.leaf.certificate(), certs.leaf.key(), {certs.ca.certificate()});
        if (!xmpp.listenLocal() || !app.start()) return false;
        Xmpp::setSelf(QString());
        Xmpp::setLastSelf(QString());
        Local::writeDiscoverServerKey(QString(), false);
        Local::writeServerConfig(QString());
        Xmpp::server().clear();
        Xmpp::server().functionInfo.tokenLogin.clear();
        xmpp.addRow("keysbundlequery",
                    LoginTest::keyBundleIqResult(LoginTest::keyBundleReply(own)));
        xmpp.addRow("jabber:iq:roster",
                    "<iq type='result' id='{id}'><query xmlns='jabber:iq:roster'/></iq>");
        xmpp.addRow("allinfosync", protoReply("allinfosync", accountData(plain, workspace)), 1);
        wire::AllBotsInfoSyncResponse bots;
        bots.mutable_result()->set_return_code(0);
        bots.mutable_result()->set_description("");
        xmpp.addRow("allbotsinfosync", protoReply("allbotsinfosync", bots), 1);
        xmpp.addRow("changedmessagesync", LoginTest::sessionListIqResult(), 1);
        xmpp.addRow("queryvelskdata", protoReply("queryvelskdata", velskRecord()));
        xmpp.setAutoAnswer(true);
        app.serveDiscovery(AppServerStandIn::serverConfig("127.0.0.1", xmpp.port(), "localhost",
                                                          "127.0.0.1", app.port(), {}));
        LoginSettings::setDiscovery(app.hostPort(), ".e.example", ".s.example", {}, {});
        LoginSettings::setXmppCaCertificates({certs.ca.certificate()});
        OrvoNetWork::setExtraCaCertificates({app.caCertificate()});

        Xmpp::initXmpp();
        m = Xmpp::manager();
        if (!m) return false;
        QSignalSpy discovered(m, &Xmpp::XmppManager::serverDiscoverSucceed);
        if (!discovered.wait(kWait)) return false;
        QObject::connect(m, &Xmpp::XmppManager::loginSucceed, m, [this] {
            (void)Local::DB::initDB(kBareJid, parts.bundles.headKey(kUser, kUser));
            Xmpp::loadData();
            m->startFetch();
        });
        return true;
    }

    bool signIn() {
        return m->passwordLogin(kUser, QStringLiteral("secret-pw-61"), QStringLiteral("desktop-1"),
                                false) &&
               xmpp.negotiateTls() && xmpp.negotiateSasl() &&
               xmpp.negotiateBind(kUser + QStringLiteral("@localhost/desktop-1"));
    }

    // Whether any stanza the server received holds the text.
    bool traceHolds(const QString &text) const {
        for (const QByteArray &stanza : xmpp.seenStanzas())
            if (QString::fromUtf8(stanza).contains(text)) return true;
        return false;
    }
};

} // namespace

class TitleSessionTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    TestCertificates _certs = TestCertificates::generate(QStringLiteral("localhost"));
    FakeClock _clock;
    std::unique_ptr<ScopedClock> _useClock;
    std::unique_ptr<FakeMediaServices> _media;
    std::unique_ptr<ScopedMediaServices> _useMedia;

    // The layer's fade runs to its end.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            _clock.advance(50);
            anim::manager()->timeout();
        }
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        _useClock = std::make_unique<ScopedClock>(&_clock);
        _media = std::make_unique<FakeMediaServices>();
        _useMedia = std::make_unique<ScopedMediaServices>(_media.get());
    }
    void cleanupTestCase() {
        _useMedia.reset();
        _useClock.reset();
    }
    void cleanup() { cSetSecurityMode(false); }

    // A server without plain-mode support: the first-login check and the icon stay inert,
    // and the synchronisation has put the mode on.
    void withoutPlainMode() {
        Road road;
        QVERIFY(road.start(_certs, false));
        TitleWorld world;
        world.window->disconnectXmppSignals();
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        QSignalSpy asked(road.m, &Xmpp::XmppManager::verifyPasscodeWhenFirstLogin);
        QVERIFY(road.signIn());
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWait);
        QVERIFY(!Xmpp::server().dynamicFunctionInfo.supportPlainMode);
        QCOMPARE(world.layerBox(), QStringLiteral("none"));
        QVERIFY(cSecurityMode());
        clickButton(world.title()->orvoButton());
        QCOMPARE(world.layerBox(), QStringLiteral("none"));
        QCOMPARE(world.log.calls(QStringLiteral("nav.")), QStringList());
        QVERIFY(cSecurityMode());
    }

    // The workspace that the account's global parameters open shows in the title strip
    // while the account is signed in, and goes with its Log Out: the sign-in page's strip
    // offers no workspace.
    void workspaceGoesWithLogout() {
        Road road;
        QVERIFY(road.start(_certs, true, true));
        TitleWorld world;
        world.window->disconnectXmppSignals();
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        auto *workspace = world.title()->findChild<FlatButton *>(QStringLiteral("workspace"));
        QVERIFY(workspace);
        QVERIFY(workspace->isHidden());
        QVERIFY(road.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(Xmpp::server().functionInfo.workspace, kWait);
        QVERIFY(!workspace->isHidden());
        QCOMPARE(workspace->text(), QString(lang(lng_menu_workspace)));
        (void)road.m->logout(true);
        QVERIFY(!Xmpp::server().functionInfo.workspace);
        QVERIFY(workspace->isHidden());
    }

    // With plain-mode support and a passcode on the key: the first login asks for it; the
    // passcode goes to the check only, and once accepted the mode is on, the bar in the
    // security colour. Neither the trace nor the log hold the passcode.
    void passcodeAtFirstLogin() {
        Road road;
        QVERIFY(road.start(_certs, true));
        TitleWorld world;
        world.window->disconnectXmppSignals();
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        LogCapture log;
        QVERIFY(road.signIn());
        QTRY_COMPARE_WITH_TIMEOUT(world.layerBox(), QStringLiteral("passcode"), kWait);
        QCOMPARE(world.log.calls(QStringLiteral("nav.")), QStringList{"nav.passcode"});
        QVERIFY(!cSecurityMode());
        // The name strip followed the full synchronisation.
        QTRY_COMPARE_WITH_TIMEOUT(world.title()->nameText().plainText(), QStringLiteral("-    Ada"),
                                  kWait);
        settle();

        // The passcode box hands what the user typed to the passcode check.
        Xmpp::RezaDuvir *check = Xmpp::security();
        QSignalSpy accepted(check, &Xmpp::RezaDuvir::authSucceed);
        const QString id = check->authenticate(kBareJid, kPasscode);
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, kWait);
        navigation.acceptPasscode();
        settle();
        QVERIFY(cSecurityMode());
        QCOMPARE(world.layerBox(), QStringLiteral("tips ") + QString(lang(lng_orvo_opened)));
        const QImage shot = saveShot(world.title()->grab(), QStringLiteral("title-session-secure"));
        QCOMPARE(
            shot.pixelColor(shot.width() - int(120 * shot.devicePixelRatio()), shot.height() - 2),
            st::titleSecBG->color);

        QVERIFY(road.xmpp.countSeen("queryvelskdata") >= 1);
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(kPasscode.toUtf8(), QCryptographicHash::Md5).toHex());
        for (const QString &secret : {kPasscode, QString(kPasscode.toUtf8().toBase64())}) {
            QVERIFY2(!road.traceHolds(secret), qPrintable(secret));
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        }
        QVERIFY(!log.contains(digest));
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new Application(argc, argv);
    TitleSessionTest test;
    const int result = QTest::qExec(&test, argc, argv);
    delete App::app();
    return result;
}

#include "tst_titlesession.moc"
