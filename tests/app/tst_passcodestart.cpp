// The start of the program over a data folder whose map another process gave a passcode (this
// program run again with --write-passcoded-map): the lock screen comes up, nothing writes the
// map while it is shown, a wrong passcode changes nothing and the right one opens the map and
// brings the sign-in steps.

#include "LockScreens.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/passcodewidget.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/LoginSettings.h"
#include "session/login/XmppManager.h"
#include "session/registry/NetworkMonitoring.h"
#include "storage/localpaths.h"
#include "storage/localstorage.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeMediaResources.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cstring>

using namespace TestSupport;

namespace {

const char kWriteMap[] = "--write-passcoded-map";
const QByteArray kPasscode = "Sesame 42";

// The child's work: a fresh map in the working directory, given the passcode.
int writePasscodedMap(int argc, char **argv, const QString &workingDir) {
    QCoreApplication app(argc, argv);
    InitOpenSSL openssl;
    cForceWorkingDir(workingDir);
    Local::readSettings();
    if (Local::readMap(QByteArray()) != Local::ReadMapFailed) return 2;
    if (!Local::setPasscode(kPasscode)) return 3;
    Local::stop();
    return 0;
}

QStringList mapFiles() {
    return QDir(Local::userBasePath()).entryList({QStringLiteral("map*")}, QDir::Files);
}

} // namespace

class PasscodeStartTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;

private slots:
    void startsLockedAndOpensWithThePasscode() {
        TempWorkingDir dir;
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QString::fromLatin1(kWriteMap), dir.path()}),
                 0);
        LogCapture capture;
        CallLog log;
        LockScreens screens(&log);
        ScopedWindowScreens useScreens(&screens);
        FakeMediaResources media(&log);
        ScopedMediaResources useMedia(&media);
        LoginSettings::setDiscovery(QStringLiteral("127.0.0.1:9"), QStringLiteral(".e.example"),
                                    QStringLiteral(".s.example"), {}, {});
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));

        Local::readSettings();
        QVERIFY(Local::openUserFolder());
        QCOMPARE(mapFiles().size(), 1);
        const QString map = Local::userBasePath() + mapFiles().first();
        const QByteArray before = readFileBytes(map);

        App::app()->startApp();
        TWindow *window = Application::wnd();
        QVERIFY(window);
        auto *lock = qobject_cast<PasscodeWidget *>(window->passcodeWidget());
        QVERIFY(lock);
        QVERIFY(App::passcoded());
        QVERIFY(cHasPasscode());
        QVERIFY(!window->introWidget() && !window->mainWidget());
        QVERIFY(!Local::userFilesWritable());
        // The delayed map writer's longest delay passes: still the same bytes.
        QTest::qWait(1200);
        QCOMPARE(mapFiles(), QStringList{map.section(QLatin1Char('/'), -1)});
        QCOMPARE(readFileBytes(map), before);

        lock->field()->setText(QStringLiteral("Sesame 43"));
        lock->onSubmit();
        QCOMPARE(lock->error(), lang(lng_passcode_wrong));
        QCOMPARE(readFileBytes(map), before);

        lock->field()->setText(QString::fromUtf8(kPasscode));
        lock->onSubmit();
        QVERIFY(!window->passcodeWidget());
        QVERIFY(window->introWidget());
        QVERIFY(Local::userFilesWritable());
        QCOMPARE(Local::readMap(kPasscode), Local::ReadMapDone);
        QVERIFY(!capture.contains(QStringLiteral("Sesame")));

        delete App::app();
        QVERIFY(!App::wnd());
        delete Xmpp::manager();
        LoginSettings::reset();
    }
};

int main(int argc, char **argv) {
    if (argc == 3 && !std::strcmp(argv[1], kWriteMap)) {
        return writePasscodedMap(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    // No window is shown: the minimal platform serves, and unlike the offscreen one it frees
    // its screen at exit, which the leak checker would otherwise report.
    qputenv("QT_QPA_PLATFORM", "minimal");
    // The test destroys the application object itself.
    new Application(argc, argv);
    PasscodeStartTest test;
    const int result = QTest::qExec(&test, argc, argv);
    delete App::app();
    return result;
}

#include "tst_passcodestart.moc"
