// Two real programs on one data folder. On an X server of the test's own (Xvfb with openbox)
// the second start hands its link and files to the first, exits 0 and brings the first's
// (minimised) window to the front; a Python client reads the first's process id, and the
// socket file is user-only. Under the minimal platform: a second start writes exactly
// "CMD:show;" to whatever answers at the name and leaves without starting anything; a socket
// of another user is neither connected to nor removed. (A socket file left behind is replaced:
// tst_singleinstance.)

#include "app/singleinstance.h"
#include "servers/OwnedProcess.h"
#include "support/BuiltProgram.h"
#include "support/ProgramBundle.h"
#include "support/ProgramWindows.h"
#include "support/PythonScript.h"
#include "support/XServer.h"

#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 120000;

QString peerScript() { return sourceDir() + QStringLiteral("/tests/app/instance_peer.py"); }

// The Python peer as a server at `path` until its input closes (which the destructor does).
class PeerServer {
public:
    bool start(const QString &path, const QString &answer, bool asNobody) {
        QStringList args{peerScript(), QStringLiteral("server"), path, answer};
        if (asNobody) args << QStringLiteral("--as-nobody");
        _process.start(systemPython(), args);
        if (!_process.waitForStarted(kWaitMs)) return false;
        while (!_out.contains("listening") && _process.waitForReadyRead(kWaitMs))
            _out += _process.readAllStandardOutput();
        return _out.contains("listening");
    }
    // What it printed, once its input closed and it ended.
    QString finish() {
        _process.closeWriteChannel();
        _process.waitForFinished(kWaitMs);
        return QString::fromUtf8(_out + _process.readAllStandardOutput());
    }
    ~PeerServer() {
        if (_process.state() != QProcess::NotRunning) finish();
    }

private:
    TestServers::OwnedProcess _process;
    QByteArray _out;
};

// Runs the program once more on `bundle`'s environment with `args`; its exit code, -1 when
// it did not end normally.
int runSecond(ProgramBundle &bundle, const QStringList &args) {
    QProcess second;
    second.setProcessEnvironment(bundle.environment());
    second.start(bundle.program(), args);
    if (!second.waitForFinished(kWaitMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// Whether the active window is the program's main window `id` or a box of it (a window
// transient for it, such as the box that says the server's discovery failed: no server runs
// here).
bool programWindowActive(const XServer &server, const QString &id) {
    const QString active =
        server.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    if (active.isEmpty()) return false;
    if (active == id) return true;
    const QString transient =
        server.run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), active, QStringLiteral("WM_TRANSIENT_FOR")});
    const int hash = transient.indexOf(QLatin1String("# 0x"));
    if (hash < 0) return false;
    bool ok = false;
    const qulonglong owner = transient.mid(hash + 4).trimmed().toULongLong(&ok, 16);
    return ok && owner == id.toULongLong();
}

bool isSocket(const QString &path) {
    QProcess stat;
    stat.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%F"), path});
    stat.waitForFinished(kWaitMs);
    return stat.readAllStandardOutput().trimmed() == "socket";
}

} // namespace

class InstanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TESSALY_REQUIRE_BUILT(ProgramBundle::builtProgram(), "the program");
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
    }

    void secondStartOnDisplay() {
        TESSALY_SKIP_WITHOUT_TOOLS(QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                   QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                   QStringLiteral("xprop"));
        XServer server;
        QVERIFY(server.start());
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        programOnServer(bundle, server);
        // A token takes the automatic road, so the main content is there to open links; the
        // data folder is then the XDG one, which the second start finds as well.
        const QString folder = bundle.xdgData() + QStringLiteral("/Tessaly/");
        QVERIFY(bundle.start({QStringLiteral("dG9rZW4tb2YtdGhlLWZpcnN0")}, false));
        const XWindow window = waitForProgramWindow(server, kWaitMs);
        QVERIFY2(!window.id.isEmpty(), qPrintable(bundle.log(folder)));
        QVERIFY(bundle.waitForLog(QStringLiteral("Application auto login."), folder));
        const QString xdotool = QStringLiteral("xdotool");
        server.run(xdotool, {QStringLiteral("windowminimize"), window.id});
        QTRY_VERIFY_WITH_TIMEOUT(!programWindowActive(server, window.id), kWaitMs);

        const QString link = QStringLiteral("ov://chat?user=u2&k=1;2");
        const QString accented = QString::fromUtf8("/tmp/r\xc3\xa9sum\xc3\xa9.pdf");
        QCOMPARE(runSecond(bundle, {QStringLiteral("--"), link, QStringLiteral("-sendpath"),
                                    QStringLiteral("/tmp/a b.txt"), accented}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(programWindowActive(server, window.id), kWaitMs);
        QVERIFY(bundle.waitForLog(QStringLiteral("paths to send handed over: 2"), folder));
        QVERIFY(bundle.waitForLog(
            QStringLiteral("opening a link of %1 characters").arg(link.size()), folder));
        const QString log = bundle.log(folder);
        QCOMPARE(log.count(QStringLiteral("Application Info: starting app..")), 1);
        QVERIFY(log.contains(
            QStringLiteral("writing commands: SEND:(12 characters);SEND:(%1 characters);OPEN:(%2 "
                           "characters);CMD:show;")
                .arg(SingleInstance::escape(accented).size())
                .arg(SingleInstance::escape(link).size())));

        // Python reads the first program's id; the socket lets only its user in.
        const QString name = SingleInstance::serverName(folder);
        const PythonResult said = runPythonFile(
            peerScript(), {QStringLiteral("client"), name, QStringLiteral("connect:a"),
                           QStringLiteral("send:a:CMD:show;"), QStringLiteral("answer:a")});
        QVERIFY2(said.ok, qPrintable(said.error));
        QCOMPARE(QString::fromUtf8(said.output),
                 QStringLiteral("a RES:%1;\n").arg(bundle.processId()));
        QProcess stat;
        stat.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), name});
        QVERIFY(stat.waitForFinished(kWaitMs));
        QCOMPARE(stat.readAllStandardOutput().trimmed(), QByteArray("700"));

        QCOMPARE(bundle.stop(), 0);
        QVERIFY(!QFileInfo::exists(name));
    }

    // Whatever listens at the name: an instance of this user gets exactly "CMD:show;" and the
    // start leaves with 0, without a window or the session layer; a socket of another user is
    // not connected to, stays, and the start ends with 1 and one log line.
    void secondStartAgainstAPeer_data() {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("instance of this user") << false;
        QTest::newRow("socket of another user") << true;
    }
    void secondStartAgainstAPeer() {
        QFETCH(bool, otherUser);
        if (otherUser && ::geteuid() != 0) QSKIP("a socket of another user needs root");
        ProgramBundle bundle;
        QVERIFY(bundle.create());
        const QString name = SingleInstance::serverName(bundle.workdir());
        PeerServer peer;
        QVERIFY(peer.start(name, otherUser ? QStringLiteral("-") : QStringLiteral("RES:4242;"),
                           otherUser));
        QVERIFY(bundle.start());
        QCOMPARE(bundle.finish(), otherUser ? 1 : 0);
        const QString said = peer.finish();
        const QString log = bundle.log();
        QVERIFY(!log.contains(QStringLiteral("starting app..")));
        if (otherUser) {
            QCOMPARE(said, QStringLiteral("listening\nconnections 0\n"));
            QCOMPARE(log.count(QStringLiteral("is not a socket of this user")), 1);
            QVERIFY(!log.contains(QStringLiteral("connecting local socket")));
        } else {
            QCOMPARE(said, QStringLiteral("listening\nreceived b'CMD:show;'\nconnections 1\n"));
            QVERIFY2(log.contains(QStringLiteral("pid = 4242, activating and quiting..")),
                     qPrintable(log));
        }
        QVERIFY(isSocket(name));
        QVERIFY(QFile::remove(name));
    }
};

QTEST_GUILESS_MAIN(InstanceTest)
#include "tst_instance.moc"
