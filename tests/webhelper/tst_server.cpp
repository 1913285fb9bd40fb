/*
 * Runs a live ChannelWebBroswerProcess on its local socket, with Peer objects or a small python
 * helper at the other end, and checks whom it accepts, what it passes on and how it shuts down.
 * The path given to psSetMainBundlePath is state that the tests share: it decides the socket name
 * and the helper program that gets started. initTestCase points it at a bundle in a temporary
 * folder, and a test that changes it puts it back. Signals are counted with QSignalSpy, and
 * retried checks turn the event loop for at most Wait.
 */
#include "core/settings.h"
#include "platform/platform.h"
#include "webhelper/ChannelWebBroswerProcess.h"

#include "HelperPeer.h"
#include "support/PythonScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using HelperPeer::Peer;
using HelperPeer::Wait;

QByteArray b64(const QByteArray &bytes) { return bytes.toBase64(); }

// Whether the process runs: it is there and has not ended (an ended one waiting to be
// collected has).
bool processRuns(qint64 pid) {
    // A process that has been collected has no /proc entry, so the open fails and it counts as
    // ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or parentheses, hence the search for the last one. In "42 (a) b) S 1" that is index
    // 8, and index 10 gives "S".
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

class ServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;
    QString _bundle;

private slots:
    void initTestCase() {
        // A failed check in initTestCase keeps the tests from running at all, so a missing python
        // shows up here and not as a timeout later.
        QVERIFY(!TestSupport::systemPython().isEmpty());
        // A bundle whose helper is a python3 script: it computes the socket name from its own
        // folder as the real helper does, connects and stays until the server closes.
        _bundle = _root.filePath(QStringLiteral("Tessaly.app"));
        // At the end of the connection recv returns empty bytes, which Python takes as false, so
        // the loop and with it the script end.
        QVERIFY(HelperPeer::writeHelper(_bundle, "while s.recv(65536): pass\n"));
        psSetMainBundlePath(_bundle);
    }

    void socketNameOfTheBundle() {
        psSetMainBundlePath(QStringLiteral("/opt/Tessaly.app"));
        ChannelWebBroswerProcess server;
        server.init();
        // The shared path goes back before the comparison, because a failing QCOMPARE returns from
        // the function at once. It also means that socketName() has to report the name fixed by
        // init(), not one worked out from the present path.
        psSetMainBundlePath(_bundle);
        QCOMPARE(server.socketName(),
                 QStringLiteral("/tmp/a24ec4b89bb4335524fd3ffc5fefbb0f-ChannelWebBroswerProcess-") +
                     cGUIDStr());
    }

    void leftoverSocketIsRemoved() {
        ChannelWebBroswerProcess probe;
        probe.init();
        const QString name = probe.socketName();
        // The probe only serves to learn the name. It has to let go of it before python binds,
        // since binding to an existing path fails.
        probe.destory();
        // A socket file that no server serves any more, left by python.
        QVERIFY(TestSupport::runPython(
                    QStringLiteral("import socket,sys\n"
                                   "socket.socket(socket.AF_UNIX).bind(sys.argv[1])"),
                    {name})
                    .ok);
        // Closing a Unix socket does not unlink its file, so the file outlives the python process
        // that bound it.
        QVERIFY(QFileInfo::exists(name));
        ChannelWebBroswerProcess server;
        server.init();
        QVERIFY(server.isListening());
        Peer peer;
        QCOMPARE(peer.connectTo(name), QByteArray("connected"));
    }

    void foreignFileAtTheNameStays() {
        ChannelWebBroswerProcess probe;
        probe.init();
        const QString name = probe.socketName();
        probe.destory();
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        ChannelWebBroswerProcess server;
        server.init();
        // What lies at the name is a regular file and no socket, so init() has to leave it alone
        // and go without listening.
        QVERIFY(!server.isListening());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
        // Servers of this bundle share one name, so a file left here would keep the servers of the
        // later tests from listening.
        QVERIFY(file.remove());
    }

    void oneClientAtATime() {
        ChannelWebBroswerProcess server;
        server.init();
        QSignalSpy connected(&server, &ChannelWebBroswerProcess::clientConnected);
        QSignalSpy disconnected(&server, &ChannelWebBroswerProcess::clientDisconnected);
        Peer first, second, third;
        QCOMPARE(first.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
        // While the first client holds the place, a further connect fails outright; it is not
        // accepted and then dropped.
        QCOMPARE(second.connectTo(server.socketName()), QByteArray("refused"));
        QCOMPARE(first.command("close"), QByteArray("closed"));
        // The place is free only once the server has noticed the close; the third peer could be
        // refused if it tried before that.
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, Wait);
        QVERIFY(server.isListening());
        QCOMPARE(third.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, Wait);
        // Logging out closes the helper's connection; a new helper is accepted afterwards.
        server.close();
        // The peer answers "eof" when it reads the end of its stream, which shows that close()
        // reached the other side.
        QCOMPARE(third.command("eof"), QByteArray("eof"));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 2, Wait);
        // The peer refused earlier gets in now, so close() ended the client's connection but not
        // the listening.
        QCOMPARE(second.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 3, Wait);
    }

    void peerOfAnotherUserIsRefused() {
        if (::geteuid() != 0) QSKIP("dropping to another user needs root");
        ChannelWebBroswerProcess server;
        server.init();
        QSignalSpy connected(&server, &ChannelWebBroswerProcess::clientConnected);
        // Let the other user reach the socket file, so the uid check is what refuses it.
        QCOMPARE(::chmod(QFile::encodeName(server.socketName()).constData(), 0777), 0);
        Peer stranger;
        // The switch of user comes before the connect, so that the connection is made as the other
        // user.
        QCOMPARE(stranger.command("uid 65534"), QByteArray("ok"));
        QCOMPARE(stranger.connectTo(server.socketName()), QByteArray("connected"));
        QCOMPARE(stranger.command("eof"), QByteArray("eof"));
        // Checked after the peer has seen the end of its stream: by then the server has decided,
        // so a count of 0 is not merely early.
        QCOMPARE(connected.size(), 0);
        QVERIFY(!server.hasClient());
        QVERIFY(server.isListening());
        // The stranger must not have used up the single place for a client.
        Peer own;
        QCOMPARE(own.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
    }

    void showWebBroswer() {
        ChannelWebBroswerProcess server;
        server.init();
        QSignalSpy connected(&server, &ChannelWebBroswerProcess::clientConnected);
        // Without a helper: the helper program starts and connects.
        server.showWebBroswer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
        server.close();
        // The started helper still holds the place until the server sees it go, and the peer below
        // needs that place.
        QTRY_VERIFY_WITH_TIMEOUT(!server.hasClient(), Wait);

        // Writes without a client vanish; with one, "active" and clientConnected again.
        server.writeConfig(QStringLiteral("title"), QStringLiteral("lost"));
        Peer peer;
        QCOMPARE(peer.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, Wait);
        server.showWebBroswer();
        // No retry here: with a client present the signal has to be emitted before
        // showWebBroswer() returns.
        QCOMPARE(connected.size(), 3);
        server.sendEvent(QStringLiteral("updateOpenOutside"), QStringLiteral("true"));
        // Had the earlier config write been kept for the next client, its frame would come first
        // here. Payloads travel as Base64, "true" as dHJ1ZQ==, and an empty one stays empty.
        QCOMPARE(peer.receive(2), QByteArray("event:active:;event:updateOpenOutside:dHJ1ZQ==;"));
    }

    // The program's end lets go of its helper and returns once the helper has ended, and
    // with it what the helper started in its process group (its web engine's processes, which
    // end after it): neither holds the display once the program is gone. The helper, as the
    // real one, ends a moment after its connection.
    void endWaitsForTheHelper() {
        QTemporaryDir root;
        const QString bundle = root.filePath(QStringLiteral("Tessaly.app"));
        // The child closes its copy of the socket, so the connection ends with the parent's. It
        // polls until its parent is gone, then lives 0.3 s more; the parent stays 0.5 s after the
        // connection ends. Together that is over 0.8 s that the server has to wait out. The ids
        // are written under another name and renamed, so a reader finds the file complete or not
        // at all.
        QVERIFY(HelperPeer::writeHelper(
            bundle, "import time\n"
                    "here = os.path.dirname(os.path.abspath(__file__))\n"
                    "parent = os.getpid()\n"
                    "child = os.fork()\n"
                    "if child == 0:\n"
                    "    s.close()\n"
                    "    while os.getppid() == parent: time.sleep(0.05)\n"
                    "    time.sleep(0.3)\n"
                    "    os._exit(0)\n"
                    "with open(here + '/pids.part', 'w') as f: f.write('%d %d' % (parent, child))\n"
                    "os.rename(here + '/pids.part', here + '/pids')\n"
                    "while s.recv(65536): pass\n"
                    "time.sleep(0.5)\n"));
        psSetMainBundlePath(bundle);
        // Restores the path on an early return from a failed check too. Being declared before the
        // server, the guard runs after the server is destroyed.
        const auto restore = qScopeGuard([this] { psSetMainBundlePath(_bundle); });
        ChannelWebBroswerProcess server;
        server.init();
        QSignalSpy connected(&server, &ChannelWebBroswerProcess::clientConnected);
        server.showWebBroswer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
        QFile pids(bundle +
                   QStringLiteral("/Contents/WebBroswer/Lanternix.app/Contents/MacOS/pids"));
        // The script writes the ids after it has connected, so clientConnected alone does not mean
        // that the file is there.
        QTRY_VERIFY_WITH_TIMEOUT(pids.exists(), Wait);
        QVERIFY(pids.open(QIODevice::ReadOnly));
        const QList<QByteArray> started = pids.readAll().split(' ');
        QCOMPARE(started.size(), 2);
        const qint64 helper = started[0].toLongLong(), child = started[1].toLongLong();
        QVERIFY(processRuns(helper) && processRuns(child));

        server.destory();
        // Plain checks without a retry: destory() itself has to block until both processes have
        // ended.
        QVERIFY(!processRuns(helper));
        // The child was started by the helper, not by this process, so its ended entry may linger
        // until its new parent collects it; processRuns counts that as ended.
        QVERIFY(!processRuns(child));
        QVERIFY(!server.hasClient());
        QVERIFY(!server.isListening());
    }

    void dispatchAndAnswers() {
        ChannelWebBroswerProcess server;
        server.init();
        QStringList seen;
        using S = ChannelWebBroswerProcess;
        connect(&server, &S::refresh, this, [&] { seen << "refresh"; });
        connect(&server, &S::shareToFriend, this, [&] { seen << "share"; });
        connect(&server, &S::savePosition, this, [&](QString r) { seen << "position " + r; });
        connect(&server, &S::receiveLog, this, [&](QString l) { seen << "log " + l; });
        // The handlers answer from within the request's signal, so the answers leave in the order
        // of the requests.
        connect(&server, &S::getFileList, this, [&](QString key) {
            seen << "list " + key;
            emit server.onGetFileList(key, R"([{"fileKey":"f"}])");
        });
        // The answer is deliberately not a JSON array; the frame expected below carries an empty
        // "data" list in its place.
        connect(&server, &S::getDownloadOffset, this, [&](QString key, QStringList files) {
            seen << "offset " + key + " " + files.join(',');
            emit server.onGeDownloadOffset(key, "not an array");
        });
        connect(&server, &S::startDownload, this, [&](QString key, QString url, QString name) {
            seen << "start " + key + " " + url + " " + name;
            emit server.onStartDownload(key);
        });
        connect(&server, &S::restartDownload, this, [&](QString key, QString file) {
            seen << "restart " + key + " " + file;
            emit server.onRestartDownload(key, file);
        });
        connect(&server, &S::removeHistory, this, [&](QString key, QString file) {
            seen << "remove " + key + " " + file;
            emit server.onRemoveHistory(key, file);
        });
        connect(&server, &S::removeAllHistory, this, [&](QString key) {
            seen << "removeAll " + key;
            emit server.onRemoveAllHistory(key);
        });
        connect(&server, &S::getCurrentUserInfo, this, [&](QString key) {
            seen << "user " + key;
            emit server.onGetCurrentUserInfo(R"({"key":"u"})");
        });
        connect(&server, &S::openFileFolder, this, [&](QString key) { seen << "open " + key; });

        Peer peer;
        QCOMPARE(peer.connectTo(server.socketName()), QByteArray("connected"));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasClient(), Wait);
        // Mixes valid frames with odd ones. The log text is cut at its zero byte, leaving "line".
        // The category with a leading space, the unknown name and the config and event frames
        // reach no handler. "[1]" is JSON but no object, so startDownload gets three empty
        // strings. The extra ":x" after the last payload is ignored.
        const QByteArray stream =
            "feedback:refresh:;feedback:share:;feedback:savePosition:" + b64("1,2,3,4,0") +
            ";feedback:receiveLog:" + b64(QByteArray("line\0rest", 9)) +
            "; feedback:refresh:;feedback:unknown:;config:title:YWJj;event:active;"
            "webfile:getFileList:" +
            b64("k1") +
            ";webfile:getDownloadOffset:" + b64(R"({"key":"k2","fileList":["a","b"]})") +
            ";webfile:startDownload:" + b64("[1]") +
            ";webfile:restartDownload:" + b64(R"({"key":"k4","fileKey":"f4"})") +
            ";webfile:removeHistory:" + b64(R"({"key":"k5","fileKey":"f5"})") +
            ";webfile:removeAllHistory:" + b64(R"({"key":"k6"})") +
            ";webfile:openFileFolder:" + b64("f7") + ";iq:currentuserinfo:YWJj:x;";
        // Cut in the middle of a frame, so the rest waits for the next read.
        QCOMPARE(peer.send(stream.left(40)), QByteArray("sent"));
        // The first 40 bytes hold two whole frames, of 18 and 16 bytes, and "feedba" of the third.
        QCOMPARE(peer.send(stream.mid(40)), QByteArray("sent"));
        const QByteArray answers = peer.receive(7);
        // Of these twelve calls seven are answered. The last request is one of them, so once seven
        // answers have arrived the list is complete.
        QCOMPARE(seen, (QStringList{"refresh", "share", "position 1,2,3,4,0", "log line", "list k1",
                                    "offset k2 a,b", "start   ", "restart k4 f4", "remove k5 f5",
                                    "removeAll k6", "open f7", "user abc"}));
        const QList<QByteArray> frames = answers.split(';');
        // Each of the seven frames ends with ";", so the split yields an empty eighth part.
        QCOMPARE(frames.size(), 8);
        const QStringList expected{
            R"(webfile:getFileListRes:{"data":[{"fileKey":"f"}],"key":"k1"})",
            R"(webfile:getDownloadOffsetRes:{"data":[],"key":"k2"})",
            R"(webfile:startDownloadRes:{"info":"Start download file","key":""})",
            R"(webfile:restartDownloadRes:{"fileKey":"f4","key":"k4"})",
            R"(webfile:removeHistoryRes:{"fileKey":"f5","key":"k5"})",
            R"(webfile:removeAllHistoryRes:{"key":"k6"})",
            R"(iq:currentuserinfoRes:{"key":"u"})"};
        for (int i = 0; i < expected.size(); ++i) {
            // Base64 has no ":", so a frame splits into exactly category, name and payload. The
            // decoded JSON can be compared as text because QJsonObject keeps its keys sorted.
            const QList<QByteArray> parts = frames[i].split(':');
            QCOMPARE(parts.size(), 3);
            QCOMPARE(QString::fromUtf8(parts[0] + ':' + parts[1] + ':' +
                                       QByteArray::fromBase64(parts[2])),
                     expected[i]);
        }
    }
};

// Needs no display: the application object is a QCoreApplication, whose event loop serves the
// sockets and the waits.
QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
