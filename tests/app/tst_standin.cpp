// The road of a newcomer: scripts/with-service, which scripts/run ends in after its build,
// started here exactly so. Its deployment files first, with a program that only reports what
// it was given: a deployment file it did not write is left alone, --service links the user's
// file, and the stand-in run writes its own and starts and stops the service. Then the real
// program against the real stand-in service without a display: the script's own X server,
// the demo accounts it prints, the start page left with Return, the account's digits, a wrong
// password and then the right one typed into the account step with xdotool, the debug log through
// login, bootstrap and online, and neither the passwords nor the session's access token in the
// debug log or the XMPP trace. Skipped when the X tools, Prosody or the programs are missing.

#include "servers/ProsodyServer.h"
#include "support/ProgramBundle.h"
#include "support/ProgramWindows.h"
#include "support/WidgetShots.h"
#include "support/XServer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 120000;

QString serviceProgram() { return binaryDir() + QStringLiteral("/tests/servers/tessaly-service"); }
QString scriptPath() { return sourceDir() + QStringLiteral("/scripts/with-service"); }

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bundle whose program writes down its deployment file and its arguments, then ends.
struct ReportingBundle {
    QTemporaryDir root;
    QString program() const {
        return root.path() + QStringLiteral("/Tessaly.app/Contents/MacOS/Tessaly");
    }
    QString deployment() const {
        return root.path() + QStringLiteral("/Tessaly.app/Contents/Resources/deployment.ini");
    }
    QString seen(const char *what) const {
        return QString::fromUtf8(readAll(root.path() + QLatin1Char('/') + QLatin1String(what)));
    }
    bool create() {
        if (!QDir().mkpath(QFileInfo(program()).path())) return false;
        if (!writeFile(program(), "#!/bin/sh\nroot=$(dirname \"$0\")/../../..\n"
                                  "cat \"$root/Tessaly.app/Contents/Resources/deployment.ini\" "
                                  "> \"$root/deployment\"\nprintf '%s\\n' \"$@\" > "
                                  "\"$root/arguments\"\n")) {
            return false;
        }
        return QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }
    // Runs the script with these arguments before the program; its exit code.
    int run(const QStringList &args, QString *said = nullptr) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":reported")); // no X server
        env.insert(QStringLiteral("TESSALY_SERVICE_PROGRAM"), serviceProgram());
        script.setProcessEnvironment(env);
        script.start(scriptPath(), args + QStringList{program(), QStringLiteral("-debug")});
        if (!script.waitForFinished(kWaitMs)) {
            script.kill();
            script.waitForFinished();
            return -1;
        }
        if (said) *said = QString::fromLocal8Bit(script.readAllStandardError());
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    }
};

// What the script printed for the person: the demo accounts as account -> password.
QMap<QString, QString> printedAccounts(const QString &said) {
    QMap<QString, QString> accounts;
    static const QRegularExpression line(QStringLiteral("^    (u\\d+) (\\S+) \\S+"),
                                         QRegularExpression::MultilineOption);
    auto it = line.globalMatch(said);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        accounts.insert(m.captured(1), m.captured(2));
    }
    return accounts;
}

// Every file of the data folder's debug-log folder (the debug log and the XMPP trace).
QByteArray allLogs(const QString &workdir) {
    QByteArray all;
    const QDir logs(workdir + QStringLiteral("DebugLogs"));
    for (const QString &name : logs.entryList(QDir::Files)) all += readAll(logs.filePath(name));
    return all;
}

// Waits until the program's debug log holds the line, or the script ended.
bool waitForLog(const ProgramBundle &bundle, QProcess &script, const QString &line) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kWaitMs) {
        if (bundle.log().contains(line)) return true;
        if (script.state() == QProcess::NotRunning) return false;
        script.waitForFinished(100);
    }
    return false;
}

class Tools {
public:
    explicit Tools(const QString &display) {
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("DISPLAY"), display);
    }
    QString run(const QString &tool, const QStringList &args) const {
        QProcess process;
        process.setProcessEnvironment(_env);
        process.start(tool, args);
        if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) return QString();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    QString window() const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            const QStringList ids = run(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("^Tessaly( |$)")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!ids.isEmpty()) return ids.last();
            QThread::msleep(100);
        }
        return QString();
    }
    void type(const QString &text) const {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString &key) const {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    }
    void picture(const QString &name) const {
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                       testOutputDir() + QLatin1Char('/') + name});
    }

private:
    QProcessEnvironment _env;
};

} // namespace

class StandInTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        if (!QFile::exists(serviceProgram())) QSKIP("tessaly-service is not built");
    }

    // The deployment file of the bundle: one the script did not write stays as it is; a
    // --service file is linked; the stand-in run writes its own over its own link, starts
    // the service for the program and stops it after.
    void deploymentFiles() {
        ReportingBundle bundle;
        QVERIFY(bundle.create());
        QDir().mkpath(QFileInfo(bundle.deployment()).path());
        const QByteArray placed = "[login]\ndiscoveryHost = im.example.com\n";
        QVERIFY(writeFile(bundle.deployment(), placed));
        QString said;
        QCOMPARE(bundle.run({}, &said), 2);
        QVERIFY2(said.contains(QStringLiteral("was not written by scripts/run")), qPrintable(said));
        const QString own = bundle.root.path() + QStringLiteral("/mine.ini");
        const QByteArray mine = "[login]\nxmppCaFile = ca.pem\n";
        QVERIFY(writeFile(own, mine));
        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 2);
        QCOMPARE(readAll(bundle.deployment()), placed);
        QVERIFY(bundle.seen("arguments").isEmpty()); // the program never ran

        // The placed file, named itself, runs as it is.
        QCOMPARE(bundle.run({QStringLiteral("--service"), bundle.deployment()}), 0);
        QCOMPARE(bundle.seen("deployment").toUtf8(), placed);
        QVERIFY(QFile::remove(bundle.deployment()));

        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 0);
        QCOMPARE(QFileInfo(bundle.deployment()).symLinkTarget(),
                 QFileInfo(own).canonicalFilePath());
        QCOMPARE(bundle.seen("deployment").toUtf8(), mine);
        QCOMPARE(bundle.seen("arguments"), QStringLiteral("-debug\n"));

        QCOMPARE(bundle.run({}, &said), 0);
        QVERIFY(!QFileInfo(bundle.deployment()).isSymLink());
        QVERIFY(QFileInfo::exists(own));
        const QString written = bundle.seen("deployment");
        QVERIFY(written.startsWith(QStringLiteral("; Written by scripts/run")));
        const QRegularExpressionMatch discovery =
            QRegularExpression(QStringLiteral("\ndiscoveryHost = 127\\.0\\.0\\.1:\\d+\n"))
                .match(written);
        QVERIFY2(discovery.hasMatch(), qPrintable(written));
        QVERIFY(written.contains(QStringLiteral("\nprobeHost = localhost\n")));
        const QRegularExpressionMatch ca =
            QRegularExpression(QStringLiteral("\nxmppCaFile = (\\S+)\n")).match(written);
        QVERIFY(ca.hasMatch());
        QVERIFY(written.contains(QStringLiteral("\nappServerCaFile = ") + ca.captured(1)));
        // The service and its temporary folder are gone with the run.
        QVERIFY(!QFileInfo::exists(ca.captured(1)));
        QCOMPARE(printedAccounts(said).keys(), (QStringList{"u1001", "u1002", "u1003"}));
        QVERIFY(bundle.seen("arguments").startsWith(QStringLiteral("-workdir\n")));
        QVERIFY(bundle.seen("arguments").endsWith(QStringLiteral("-debug\n")));

        // Its own file is its to write again; named with --service it runs as it is.
        QCOMPARE(bundle.run({QStringLiteral("--service"), own}), 0);
        QVERIFY(QFileInfo(bundle.deployment()).isSymLink());
    }

    // A newcomer's sign-in through the window against the stand-in service.
    void signInThroughTheWindow() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xdotool"), QStringLiteral("import"));
        ProgramBundle bundle;
        if (!bundle.create()) QSKIP("the program is not built");
        const QString deployment =
            bundle.root() + QStringLiteral("/Tessaly.app/Contents/Resources/deployment.ini");
        QVERIFY(QFile::remove(deployment)); // the bundle's own: the script writes its own
        QProcessEnvironment env = bundle.environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // As on an X server of the tests.
        XServer::addSanitizerOptions(env);
        addProgramOnXSanitizerOptions(env);
        env.insert(QStringLiteral("TESSALY_SERVICE_PROGRAM"), serviceProgram());
        QDir().mkpath(bundle.workdir());
        QProcess script;
        // A failing check ends the script as `timeout` would, so that it takes its X server
        // and the program along (killed, it would leave them behind).
        struct EndScript {
            QProcess &script;
            ~EndScript() {
                if (script.state() == QProcess::NotRunning) return;
                ::kill(pid_t(script.processId()), SIGTERM);
                script.waitForFinished(kWaitMs);
            }
        } endScript{script};
        script.setProcessEnvironment(env);
        // Read from a file: the pipe of a process nobody reads while waiting would fill.
        const QString saidFile = bundle.root() + QStringLiteral("/said.txt");
        script.setStandardErrorFile(saidFile);
        script.setStandardOutputFile(bundle.root() + QStringLiteral("/out.txt"));
        script.start(scriptPath(),
                     {bundle.program(), QStringLiteral("-workdir"), bundle.workdir()});
        QVERIFY(script.waitForStarted(kWaitMs));
        QString said;
        const QRegularExpression server(QStringLiteral("server (:\\d+) .*pid (\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (!server.match(said).hasMatch() && waited.elapsed() < kWaitMs &&
               script.state() == QProcess::Running) {
            script.waitForFinished(200);
            said = QString::fromLocal8Bit(readAll(saidFile));
        }
        const QRegularExpressionMatch display = server.match(said);
        QVERIFY2(display.hasMatch(), qPrintable(said));
        const QMap<QString, QString> accounts = printedAccounts(said);
        QVERIFY2(accounts.contains(QStringLiteral("u1001")), qPrintable(said));
        const QString password = accounts.value(QStringLiteral("u1001"));
        const QString wrong = QStringLiteral("not-") + password;
        const QString caFile = QRegularExpression(QStringLiteral("\nxmppCaFile = (\\S+)\n"))
                                   .match(QString::fromUtf8(readAll(deployment)))
                                   .captured(1);
        QVERIFY(!caFile.isEmpty());
        const Tools tools(display.captured(1));

        const QString window = tools.window();
        QVERIFY2(!window.isEmpty(), qPrintable(bundle.log().right(3000)));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("server discovered.")),
                 qPrintable(bundle.log().right(3000)));
        tools.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
        // The start page's LOGIN, then the account step: the account's digits, Return to the
        // password, Return to sign in.
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("Account step: shown")),
                 qPrintable(bundle.log().right(3000)));
        tools.type(QStringLiteral("1001"));
        tools.key(QStringLiteral("Return"));
        tools.type(wrong);
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("Account step: the login failed, code")),
                 qPrintable(bundle.log().right(3000)));
        tools.picture(QStringLiteral("standin_refused.png"));

        // The step selected the refused password: typing replaces it.
        tools.type(password);
        tools.key(QStringLiteral("Return"));
        QVERIFY2(waitForLog(bundle, script, QStringLiteral("online.")),
                 qPrintable(bundle.log().right(3000)));
        tools.picture(QStringLiteral("standin_online.png"));
        const QString log = bundle.log();
        for (const char *line :
             {"Account step: signing in as u1001", "xmpp password login",
              "first login when app "
              "launching.",
              "Account step: signed in", "connecting banner: Fetching message..",
              "start to fetch all datas", "Application Info: update check to /app/firmware/upgrade",
              "recv dialogs from local."}) {
            QVERIFY2(log.contains(QLatin1String(line)), line);
        }

        // Neither password nor any access token the server handed out was written down.
        const QByteArray logs = allLogs(bundle.workdir());
        QVERIFY(logs.contains("xmpp"));
        QVERIFY(QDir(bundle.workdir() + QStringLiteral("DebugLogs"))
                    .entryList({QStringLiteral("xmpp_*.txt")})
                    .size() > 0);
        QVERIFY(!logs.contains(password.toUtf8()));
        QVERIFY(!logs.contains(wrong.toUtf8()));
        const QString prosodyLog =
            QString::fromUtf8(readAll(QFileInfo(caFile).path() + QStringLiteral("/prosody.log")));
        static const QRegularExpression token(
            QStringLiteral("tessaly-login .* access_token=([0-9a-f]+)"));
        int tokens = 0;
        for (auto it = token.globalMatch(prosodyLog); it.hasNext(); ++tokens)
            QVERIFY(!logs.contains(it.next().captured(1).toUtf8()));
        QVERIFY(tokens > 0);

        // As `timeout` does: the program ends, then its X server and the service.
        ::kill(pid_t(script.processId()), SIGTERM);
        QVERIFY(script.waitForFinished(kWaitMs));
        QVERIFY2(script.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(readAll(saidFile)).right(6000)));
        QVERIFY(bundle.log().contains(QStringLiteral("Tessaly done, result: 0")));
        QCOMPARE(::kill(pid_t(display.captured(2).toInt()), 0), -1);
        QVERIFY(!QFileInfo::exists(caFile));
    }
};

QTEST_GUILESS_MAIN(StandInTest)
#include "tst_standin.moc"
