#include "app/AwayPresence.h"
#include "app/ProcessEntry.h"
#include "app/SleepNotice.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "core/logs.h"
#include "files/CloudFileTransmitter.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/FileUploader.h"
#include "files/SessionDataTaskServices.h"
#include "platform/platform.h"
#include "protocol/CloudStoreConfig.h"
#include "protocol/xmppHeader.h"
#include "session/login/LoginSettings.h"
#include "session/registry/AccountManager.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/sync/SecurityModeSwitch.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeMediaResources.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/windowlevel.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using TestSupport::FakeCloudSessionServices;
using namespace TestSupport;

namespace {

// The presence road of a test: the connection state it is told, and the reports it sends (or
// refuses to send).
class RecordingRoad : public AwayPresence::Road {
public:
    quint32 state = 10;
    bool sends = true;
    QStringList sent;

    quint32 connectState() override { return state; }
    QString sendAway() override { return send(QStringLiteral("away")); }
    QString sendBack() override { return send(QStringLiteral("back")); }

private:
    QString send(const QString &what) {
        if (!sends) return QString();
        sent.push_back(what);
        return QStringLiteral("id%1").arg(sent.size());
    }
};

QString testLocaleCountry;
QString testLocaleLanguage;
PsLocale testLocale() { return {testLocaleCountry, testLocaleLanguage}; }

} // namespace

// The application object: the interface scale and language it chooses at construction, the
// away presence, the test mode, what it installs below itself, and its start and teardown; and
// as the cloud layer's listener: a transmitter that knows nothing of it reaches its signals
// when the server refuses an upload.
class ApplicationTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;

private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply::NetworkError>(); }
    void cleanup() { cloudFile::resetFactory(); }

    // The layers below reach the application's own uploader and the session's data services.
    void providersInstalled() {
        QVERIFY(App::uploader());
        QCOMPARE(App::uploader(), App::app()->uploader());
        QVERIFY(dynamic_cast<SessionDataTaskServices *>(dataTaskServices()));
        // The multi-line area of the widgets is the inputs layer's flat text area.
        std::unique_ptr<MultilineTextArea> area(
            createMultilineTextArea(nullptr, st::taDefFlat, QString(), QString()));
        QVERIFY(qobject_cast<FlatMultilineTextArea *>(area.get()));
    }

    // The server configuration's reader, below the cloud layer, reaches it through the
    // function the application registered.
    void serverConfigurationChoosesTheStore() {
        QVERIFY(Xmpp::configureCloudStore(QJsonObject{{"cloudfstype", "seaweedfs"}}));
        QCOMPARE(cloudFile::cloudFileTransmitterFactory()->vendor(), QStringLiteral("seaweedfs"));
        QVERIFY(Xmpp::configureCloudStore(QJsonObject{{"cloudfstype", ""}}));
        QCOMPARE(cloudFile::cloudFileTransmitterFactory()->vendor(), QStringLiteral("qiniu"));
    }

    void refusalsReachTheApplication_data() {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("diskFull");
        QTest::addColumn<int>("userError");
        QTest::addColumn<int>("groupError");
        for (const char *vendor : {"qiniu", "seaweedfs"}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", vendor, name) << QString::fromLatin1(vendor);
            };
            row("capacity") << "u1002" << 10103 << int(QNetworkReply::ContentAccessDenied) << 1 << 0
                            << 0;
            row("silent") << "u1002" << 10106 << int(QNetworkReply::ContentAccessDenied) << 0 << 0
                          << 0;
            row("time-out, user") << "u1002" << -2 << int(QNetworkReply::ContentAccessDenied) << 0
                                  << 1 << 0;
            row("time-out, group")
                << "u1002_1700" << -2 << int(QNetworkReply::ContentAccessDenied) << 0 << 0 << 1;
            row("failure") << "u1002_1700" << -1 << int(QNetworkReply::UnknownServerError) << 0 << 0
                           << 0;
        }
    }
    void refusalsReachTheApplication() {
        QFETCH(QString, vendor);
        QFETCH(QString, peer);
        QFETCH(int, code);
        QFETCH(int, failure);
        QFETCH(int, diskFull);
        QFETCH(int, userError);
        QFETCH(int, groupError);
        TestSupport::TempWorkingDir dir;
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("data");
        file.flush();

        FakeCloudSessionServices services;
        TestSupport::ScopedCloudSessionServices use(&services);
        services.tokenAnswer = FakeCloudSessionServices::TokenAnswer{false, QString(), code,
                                                                     QStringLiteral("refused")};
        cloudFile::initByVendor(vendor);
        std::unique_ptr<cloudFile::CloudFileTransmitter> transmitter(cloudFile::cloudTransmitter());

        Application *app = App::app();
        QSignalSpy full(app, &Application::seaweedCloudDiskFull);
        QSignalSpy user(app, &Application::seaweedUploadFileError);
        QSignalSpy group(app, &Application::seaweedGroupUploadFileError);
        QSignalSpy failed(transmitter.get(), &cloudFile::CloudFileTransmitter::failed);
        transmitter->tuploadFile(1, peer, QStringLiteral("key"), file.fileName(), 60);
        if (vendor == QLatin1String("seaweedfs")) {
            QCOMPARE(services.planRequests.size(), 1);
            services.refusePlan(services.planRequests.first().id, code, QStringLiteral("refused"));
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<QNetworkReply::NetworkError>(),
                 QNetworkReply::NetworkError(failure));
        QCOMPARE(full.size(), diskFull);
        QCOMPARE(user.size(), userError);
        QCOMPARE(group.size(), groupError);
        if (userError) QCOMPARE(user.first().first().toString(), QStringLiteral("refused"));
        if (groupError) QCOMPARE(group.first().first().toString(), QStringLiteral("refused"));
    }

    void screenScale_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("scale");
        QTest::newRow("96") << 96.0 << int(dbisOne);
        QTest::newRow("108") << 108.0 << int(dbisOne);
        QTest::newRow("108.5") << 108.5 << int(dbisOneAndQuarter);
        QTest::newRow("132") << 132.0 << int(dbisOneAndQuarter);
        QTest::newRow("168") << 168.0 << int(dbisOneAndHalf);
        QTest::newRow("169") << 169.0 << int(dbisTwo);
    }
    void screenScale() {
        QFETCH(double, dpi);
        QFETCH(int, scale);
        QCOMPARE(int(Application::screenScaleForDpi(dpi)), scale);
    }

    // On a high-density screen the configured and real scales are 100 %, whatever was saved.
    void devicePixelRatio_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("retina");
        QTest::addColumn<int>("intFactor");
        QTest::addColumn<int>("scale");
        QTest::newRow("1") << 1.0 << false << 1 << int(dbisOneAndHalf);
        QTest::newRow("1.5") << 1.5 << true << 1 << int(dbisOne);
        QTest::newRow("2") << 2.0 << true << 2 << int(dbisOne);
    }
    void devicePixelRatio() {
        QFETCH(double, ratio);
        QFETCH(bool, retina);
        QFETCH(int, intFactor);
        QFETCH(int, scale);
        const bool retinaBefore = cRetina();
        const double factorBefore = cRetinaFactor();
        const int32 intBefore = cIntRetinaFactor();
        const DBIScale configBefore = cConfigScale(), realBefore = cRealScale();
        cSetRetina(false);
        cSetRetinaFactor(1.);
        cSetIntRetinaFactor(1);
        cSetConfigScale(dbisOneAndHalf);
        cSetRealScale(dbisOneAndHalf);
        Application::applyDevicePixelRatio(ratio);
        QCOMPARE(cRetina(), retina);
        QCOMPARE(cIntRetinaFactor(), intFactor);
        QCOMPARE(cRetinaFactor(), retina ? ratio : 1.);
        QCOMPARE(int(cConfigScale()), scale);
        QCOMPARE(int(cRealScale()), scale);
        cSetRetina(retinaBefore);
        cSetRetinaFactor(factorBefore);
        cSetIntRetinaFactor(intBefore);
        cSetConfigScale(configBefore);
        cSetRealScale(realBefore);
    }

    // The program's language from the system's: Chinese by language or by country.
    void languages_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("id");
        QTest::newRow("zh-Hans") << "SG"
                                 << "zh-Hans" << 1;
        QTest::newRow("en-GB") << "GB"
                               << "en-GB" << 0;
        QTest::newRow("de") << "DE"
                            << "de" << 0;
        QTest::newRow("country CN") << "CN"
                                    << "en" << 1;
        QTest::newRow("one letter") << "XX"
                                    << "z" << 0;
    }
    void languages() {
        QFETCH(QString, country);
        QFETCH(QString, language);
        QFETCH(int, id);
        testLocaleCountry = country;
        testLocaleLanguage = language;
        psSetLocaleSource(testLocale);
        QCOMPARE(Application::languageIdFor(psCurrentLanguage()), id);
        psSetLocaleSource(nullptr);
    }

    // A custom language file that is gone: English, and the setting says so.
    void missingLanguageFile() {
        TempWorkingDir dir;
        const int32 before = cLang();
        cSetLang(-1);
        cSetLangFile(dir.path() + QStringLiteral("gone.strings"));
        Application::loadLanguage();
        QCOMPARE(cLang(), 0);
        cSetLang(before);
        cSetLangFile(QString());
    }

    // The automatic road: a stored account that may log in by itself, or a token given.
    void startRoad_data() {
        QTest::addColumn<QString>("account"); // "" none stored; else its mechanism
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("may log in by itself")
            << QString(Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP) << "" << true;
        QTest::newRow("a token") << ""
                                 << "Zm9vYmFy" << true;
        QTest::newRow("password without a saved one")
            << QString(Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD) << ""
            << false;
        QTest::newRow("no stored account") << ""
                                           << "" << false;
    }
    void startRoad() {
        QFETCH(QString, account);
        QFETCH(QString, token);
        QFETCH(bool, automatic);
        TempWorkingDir dir;
        XmppStorage::AccountManager store(dir.path() + QStringLiteral("accounts"));
        if (!account.isEmpty()) {
            store.saveAccount(QStringLiteral("u9"));
            store.updateUserLoginType(QStringLiteral("u9"), account);
            store.setCurrentUser(QStringLiteral("u9"));
        }
        cSetAccessToken(token);
        QCOMPARE(Application::startsWithAutoLogin(store.userCanAutoLogin(store.currentUser())),
                 automatic);
        cSetAccessToken(QString());
    }

    // Ten minutes without activity while online: one away report; the next activity: one
    // back report and a new count. Activity within 3 s of the last handled one is ignored.
    void awayAndBack() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        RecordingRoad road;
        AwayPresence away(&road);
        away.onUpdateStatus();
        QVERIFY(away.timer().isActive());
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
        away.onAwayTimeout();
        QCOMPARE(road.sent, QStringList{"away"});
        QVERIFY(away.away());
        away.activateApp();
        QCOMPARE(road.sent, (QStringList{"away", "back"}));
        QVERIFY(!away.away());
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
        // Moving on within 3000 ms changes nothing; 3001 ms later restarts the count only.
        clock.advance(3000);
        away.onAwayTimeout(); // a fire goes out as a second away report...
        QCOMPARE(road.sent.size(), 3);
        away.activateApp(); // ...but activity 3000 ms after the last handled one is ignored
        QCOMPARE(road.sent.size(), 3);
        clock.advance(1);
        away.activateApp();
        QCOMPARE(road.sent, (QStringList{"away", "back", "away", "back"}));
        clock.advance(3001);
        away.activateApp();
        QCOMPARE(road.sent.size(), 4);
        QVERIFY(away.timer().isActive());
    }

    // Offline: a fire only sets the flag, activity stops the count; coming online clears the
    // flag without a back report.
    void awayWhileOffline() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        RecordingRoad road;
        AwayPresence away(&road);
        road.state = 10;
        away.onUpdateStatus();
        road.state = 5;
        road.sends = false;
        away.onUpdateStatus();
        QVERIFY(!away.timer().isActive());
        away.onAwayTimeout();
        QVERIFY(away.away());
        QVERIFY(road.sent.isEmpty());
        away.activateApp();
        QVERIFY(!away.timer().isActive());
        road.state = 10;
        road.sends = true;
        away.onUpdateStatus();
        QVERIFY(!away.away());
        QVERIFY(road.sent.isEmpty());
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
    }

    // A fire that cannot report while still online counts again; a back report that cannot
    // go out keeps the flag for the next activity.
    void reportsThatCannotGo() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        RecordingRoad road;
        AwayPresence away(&road);
        away.onUpdateStatus();
        road.sends = false;
        away.onAwayTimeout();
        QVERIFY(!away.away());
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
        road.sends = true;
        away.onAwayTimeout();
        QVERIFY(away.away());
        road.sends = false;
        away.activateApp();
        QVERIFY(away.away());
        QVERIFY(!away.timer().isActive());
        road.sends = true;
        clock.advance(3001);
        away.activateApp();
        QVERIFY(!away.away());
        QCOMPARE(road.sent, (QStringList{"away", "back"}));
    }

    // After a login: a back report at once, and a 1-minute count when none runs.
    void afterLogin() {
        RecordingRoad road;
        AwayPresence away(&road);
        away.activateAppTemporary();
        QCOMPARE(road.sent, QStringList{"back"});
        QCOMPARE(away.timer().interval(), AwayPresence::kAfterLoginMs);
        away.onUpdateStatus();
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
        away.activateAppTemporary();
        QCOMPARE(away.timer().interval(), AwayPresence::kAwayMs);
        road.sends = false;
        away.activateAppTemporary();
        QCOMPARE(road.sent.size(), 2);
    }

    // The session manager's own road: the reports are the away and back requests it writes.
    void awayThroughTheManager() {
        FakeClock clock(100000);
        ScopedClock useClock(&clock);
        SessionFixture session;
        session.clientState = 2;
        session.manager->updateOrvoConnectState(10);
        AwayPresence away;
        away.onUpdateStatus();
        away.onAwayTimeout();
        clock.advance(5000);
        away.activateApp();
        const QList<SentStanza> iqs = session.iqs();
        QCOMPARE(iqs.size(), 2);
        QCOMPARE(iqs[0].element, QStringLiteral("pondrapush"));
        QVERIFY2(iqs[0].req.contains(QLatin1String("\"operation\":\"away\"")),
                 qPrintable(iqs[0].req));
        QVERIFY2(iqs[1].req.contains(QLatin1String("\"operation\":\"chat\"")),
                 qPrintable(iqs[1].req));
        session.clientState = 0;
        clock.advance(5000);
        away.onAwayTimeout();
        QCOMPARE(session.iqs().size(), 2);
    }

    // The organisation's departments are asked for once a sign-in, when it is online, not
    // at the sign-in's success: the server answers in turn, and the directory of a large
    // organisation would hold the roster and the account data behind it.
    void departmentsOnceOnline() {
        SessionFixture session;
        session.clientState = 2;
        session.manager->updateOrvoConnectState(10);
        const auto departmentQueries = [&session] {
            int n = 0;
            for (const SentStanza &iq : session.iqs())
                if (iq.element == QLatin1String("publicuserdepartment")) ++n;
            return n;
        };
        QVERIFY(DepartmentManager::shareInstance()->departments().isEmpty());
        App::app()->onXmppOnline();
        QCOMPARE(departmentQueries(), 0);
        App::app()->onLoginSucceed();
        QCOMPARE(departmentQueries(), 0);
        App::app()->onXmppOnline();
        QCOMPARE(departmentQueries(), 1);
        // Online again after a lost connection: not asked again.
        App::app()->onXmppOnline();
        QCOMPARE(departmentQueries(), 1);
    }

    // The About box switches test mode; twice returns to where it was, each switch told on
    // the window's layer.
    void testModeTwice() {
        CallLog log;
        FakeWindowLayer layer(&log);
        ScopedWindowLayer useLayer(&layer);
        const bool before = cTestMode();
        emit App::app()->changedTestMode(); // no window: switched and logged only
        QCOMPARE(cTestMode(), !before);
        QVERIFY(log.calls().isEmpty());
        TWindow window;
        TWindow *previous = App::setWnd(&window);
        emit App::app()->changedTestMode();
        emit App::app()->changedTestMode();
        App::setWnd(previous);
        QCOMPARE(cTestMode(), !before);
        QCOMPARE(
            log.calls(),
            (QStringList{before ? "layer.tips open test mode" : "layer.tips close test mode",
                         before ? "layer.tips close test mode" : "layer.tips open test mode"}));
        cSetTestMode(before);
    }

    // What the application installs below itself: the switches of security mode the server
    // asks for reach App::securityModeOper, pop-ups get their window levels.
    void installed() {
        QVERIFY(Ui::windowLevel());
        QVERIFY(Xmpp::securityModeSwitch());
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = false;
        cSetSecurityMode(false);
        Xmpp::securityModeSwitch()->securityModeOper(true);
        QVERIFY(cSecurityMode());
        Xmpp::server().dynamicFunctionInfo.supportPlainMode = true;
    }

    // The application is the adjuster of the single-shot timers: a sleep that its poll
    // notices (the wall clock ahead of the monotonic one) reaches a timer of any layer, which
    // fires at once when its due time passed during the sleep; time that both clocks ran
    // through is no sleep.
    void sleepReachesTheTimers() {
        QCOMPARE(singleTimerAdjuster(), static_cast<QObject *>(App::app()));
        FakeClock clock(10000);
        const int64 wall = 1700000000000;
        clock.setUnixMs(wall);
        ScopedClock use(&clock);
        App::app()->onSleepCheck();
        QSignalSpy adjusted(App::app(), &Application::adjustSingleTimers);
        SingleTimer timer;
        QSignalSpy fired(&timer, &QTimer::timeout);
        timer.start(60000);
        clock.setMs(15000);
        clock.setUnixMs(wall + 5000);
        App::app()->onSleepCheck();
        QCOMPARE(adjusted.count(), 0);
        QCOMPARE(timer.interval(), 60000);
        clock.setUnixMs(wall + 5000 + 3600000);
        App::app()->onSleepCheck();
        QCOMPARE(adjusted.count(), 1);
        QCOMPARE(timer.interval(), 0);
        QVERIFY(fired.wait(10000));
        QCOMPARE(fired.count(), 1);
    }

    // No clock ticks to notice a sleep: the kernel's notice of a resume (the wall clock
    // moved against the monotonic one) asks, and only a real sleep reaches the timers.
    void sleepNoticedWithoutPolling() {
        SleepNotice *notice = App::app()->sleepNotice();
        QVERIFY(notice);
        QVERIFY(notice->fromKernel());
        FakeClock clock(10000);
        const int64 wall = 1700000000000;
        clock.setUnixMs(wall);
        ScopedClock use(&clock);
        emit notice->maybeSlept();
        QSignalSpy adjusted(App::app(), &Application::adjustSingleTimers);
        clock.setMs(12000);
        clock.setUnixMs(wall + 2000);
        emit notice->maybeSlept(); // the clock was set, or both ran: no sleep
        QCOMPARE(adjusted.count(), 0);
        clock.setUnixMs(wall + 2000 + 3600000);
        emit notice->maybeSlept();
        QCOMPARE(adjusted.count(), 1);
        emit notice->maybeSlept();
        QCOMPARE(adjusted.count(), 1);
    }

    // The run's result is the event loop's exit code.
    void runReturnsTheLoopCode() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        QCOMPARE(ProcessEntry::run(), 7);
    }

    // The start makes the window and takes the manual road; the teardown ends the media and
    // the browser helper while the application object exists, then the window after it is
    // gone. (Last: the application object is destroyed here.)
    void startAndTeardown() {
        TempWorkingDir dir;
        LogCapture capture;
        CallLog log;
        FakeWindowScreens screens(&log);
        ScopedWindowScreens useScreens(&screens);
        FakeMediaResources media(&log);
        ScopedMediaResources useMedia(&media);
        static CallLog *closerLog = nullptr;
        closerLog = &log;
        Application::setBrowserHelperCloser([] {
            closerLog->add(App::app() ? QStringLiteral("helper.close (app)")
                                      : QStringLiteral("helper.close"));
        });
        // Discovery and the network probe stay on this machine (nothing listens there).
        LoginSettings::setDiscovery(QStringLiteral("127.0.0.1:9"), QStringLiteral(".e.example"),
                                    QStringLiteral(".s.example"), {}, {});
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));

        QVERIFY(!Application::wnd());
        QVERIFY(!App::wnd());
        App::app()->startApp();
        QVERIFY(Application::wnd());
        QVERIFY(Application::wnd()->isVisible());
        QVERIFY(Application::wnd()->introWidget());
        QVERIFY(capture.contains(QStringLiteral("Application manual login.")));
        const QStringList started = log.calls();
        QCOMPARE(started.first(), QStringLiteral("media.init (app)"));
        QVERIFY(started.contains(QStringLiteral("create intro")));

        log.clear();
        delete App::app();
        QVERIFY(!App::app());
        QVERIFY(!Application::wnd());
        QVERIFY(!App::wnd());
        const QStringList calls = log.calls();
        const int deinit = calls.indexOf(QStringLiteral("media.deinit completely (app)"));
        const int helper = calls.indexOf(QStringLiteral("helper.close (app)"));
        const int intro = calls.indexOf(QStringLiteral("intro.destroyed"));
        QVERIFY2(deinit >= 0 && deinit < helper && helper < intro, qPrintable(calls.join(", ")));
        QVERIFY(App::quiting());
        QCOMPARE(ProcessEntry::run(), 0); // quitting: no loop
        Application::setBrowserHelperCloser(nullptr);
        Xmpp::XmppManager *manager = Xmpp::manager();
        delete manager;
        LoginSettings::reset();
    }
};

int main(int argc, char **argv) {
    // No window is shown: the minimal platform serves, and unlike the offscreen one it frees
    // its screen at exit, which the leak checker would otherwise report.
    qputenv("QT_QPA_PLATFORM", "minimal");
    // The last test destroys the application object itself.
    new Application(argc, argv);
    ApplicationTest test;
    const int result = QTest::qExec(&test, argc, argv);
    delete App::app();
    return result;
}

#include "tst_application.moc"
