// The single-instance protocol in one process under the offscreen platform: the socket name,
// the payload escaping, the commands a second start writes, and a first instance that listens
// (user-only) and carries out what Python clients write byte for byte: answers to two clients
// at once, a command split across writes, paths and links that wait, shares, contacts and
// groups (the requests for unknown ones go to the scripted XMPP server); a client of another
// user, or one that never ends its command, is dropped. A stale socket file
// is replaced; anything else at the name is left alone and the start ends.

#include "app/singleinstance.h"

#include "ContentWorld.h"
#include "core/settings.h"
#include "servers/TestCertificates.h"
#include "session/registry/Peers.h"
#include "session/registry/ScriptedSession.h"
#include "support/LogCapture.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryRegistry.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

constexpr int kWaitMs = 60000;

QString peerScript() { return sourceDir() + QStringLiteral("/tests/app/instance_peer.py"); }

// Runs the Python peer while the event loop serves the socket; its standard output.
QString runPeer(const QStringList &args) {
    QProcess peer;
    QSignalSpy done(&peer, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    peer.start(systemPython(), QStringList{peerScript()} + args);
    if (!done.wait(kWaitMs)) {
        peer.kill();
        peer.waitForFinished();
    }
    const QString error = QString::fromUtf8(peer.readAllStandardError());
    if (!error.isEmpty()) qWarning("%s", qPrintable(error));
    return QString::fromUtf8(peer.readAllStandardOutput());
}

QString answer() { return QStringLiteral("RES:%1;").arg(QCoreApplication::applicationPid()); }

// The settings a start reads from its command line, all empty.
void clearRequests() {
    cSetSendPaths(QStringList());
    cSetStartUrl(QString());
    cSetStartFromUrl(false);
    cSetToPhoneNumber(QString());
    cSetToGroupName(QString());
    cSetShareFromOutside(false);
    cSetToShareContent(QString());
}

// A running first instance: the window with faked parts (the main content, or the sign-in
// steps), the history registry's fake, and the instance listening on the data folder's name.
struct FirstInstance {
    std::unique_ptr<TempWorkingDir> dir;
    ContentWorld world;
    CallLog &log = world.log;
    FakeHistoryRegistry histories{&log};
    ScopedHistoryRegistry useHistories{&histories};
    SingleInstance instance;
    QSignalSpy started{&instance, &SingleInstance::firstInstance};
    QSignalSpy left{&instance, &SingleInstance::leave};

    // `ownDir` false when the test made the working directory already.
    explicit FirstInstance(bool main = true, bool ownDir = true)
        : dir(ownDir ? std::make_unique<TempWorkingDir>() : nullptr), world(main) {
        clearRequests();
    }
    ~FirstInstance() {
        instance.closeApplication();
        clearRequests();
    }
    TWindow *window() const { return world.window.get(); }
    bool start() {
        instance.start();
        return started.count() == 1 || started.wait(kWaitMs);
    }
    // The Python client's steps against this instance; its output lines.
    QStringList client(const QStringList &steps) {
        return runPeer(QStringList{QStringLiteral("client"), instance.name()} + steps)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

QString lowerHexMd5(const QString &text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QJsonObject jsonObject(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    TestServers::TestCertificates _certs;

private slots:
    void initTestCase() {
        qRegisterMetaType<QProcess::ExitStatus>();
        _env = std::make_unique<WidgetTestEnv>();
        if (systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
    }
    void cleanupTestCase() { _env.reset(); }

    // "/tmp/" + MD5 of the lower-cased absolute folder + "-" + the GUID: folders that differ
    // only in letter case share a name.
    void serverName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("hashed");
        QTest::newRow("data folder") << "/home/Ann/.local/share/Tessaly/"
                                     << "/home/ann/.local/share/tessaly";
        QTest::newRow("same folder, other case") << "/HOME/ann/.local/share/TESSALY"
                                                 << "/home/ann/.local/share/tessaly";
        QTest::newRow("non-ASCII, UTF-8") << QString::fromUtf8("/tmp/D\xc3\x84T\xc3\x84/")
                                          << QString::fromUtf8("/tmp/d\xc3\xa4t\xc3\xa4");
        QTest::newRow("cleaned") << "/tmp/x/../Y//z/"
                                 << "/tmp/y/z";
    }
    void serverName() {
        QFETCH(QString, folder);
        QFETCH(QString, hashed);
        QCOMPARE(SingleInstance::serverName(folder),
                 QStringLiteral("/tmp/") + lowerHexMd5(hashed) + QLatin1Char('-') + cGUIDStr());
    }

    // Payloads travel as ASCII: units below 0x20, above 0x7F, "%" and ";" as "%" and four
    // lower-case hex digits; 0x7F and the rest as they are. Every one decodes back.
    void escaping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");
        QTest::newRow("e acute") << QString::fromUtf8("\xc3\xa9") << "%00e9";
        QTest::newRow("percent") << "%"
                                 << "%0025";
        QTest::newRow("semicolon") << ";"
                                   << "%003b";
        QTest::newRow("controls") << QStringLiteral("\x01\n\x1f") << "%0001%000a%001f";
        QTest::newRow("DEL and printable kept")
            << QStringLiteral("\x7f ~!") << QStringLiteral("\x7f ~!");
        QTest::newRow("CJK") << QString::fromUtf8("\xe4\xb8\xad") << "%4e2d";
        QTest::newRow("emoji, two units") << QString::fromUtf8("\xf0\x9f\x98\x80") << "%d83d%de00";
        QTest::newRow("path") << QString::fromUtf8("/home/u/r\xc3\xa9sum\xc3\xa9 100%;v2.pdf")
                              << "/home/u/r%00e9sum%00e9 100%0025%003bv2.pdf";
        QTest::newRow("link") << "ov://chat?u=1&t=a:b"
                              << "ov://chat?u=1&t=a:b";
    }
    void escaping() {
        QFETCH(QString, text);
        QFETCH(QString, wire);
        QCOMPARE(SingleInstance::escape(text), wire);
        QCOMPARE(SingleInstance::unescape(wire), text);
    }

    // A "%" without four hexadecimal digits after it is copied.
    void unescapeShortEscapes_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("text");
        QTest::newRow("at the end") << "abc%"
                                    << "abc%";
        QTest::newRow("three after") << "%004"
                                     << "%004";
        QTest::newRow("four after") << "%0041"
                                    << "A";
        QTest::newRow("then text") << "%0041%"
                                   << "A%";
        // Four characters that are not all hexadecimal digits are no escape.
        QTest::newRow("not digits") << "%zzzz;%00g1x"
                                    << "%zzzz;%00g1x";
        QTest::newRow("upper-case digits") << "%00E9" << QString::fromUtf8("\xc3\xa9");
    }
    void unescapeShortEscapes() {
        QFETCH(QString, wire);
        QFETCH(QString, text);
        QCOMPARE(SingleInstance::unescape(wire), text);
    }

    // What a second start writes: a bare start exactly "CMD:show;"; otherwise the requests in
    // their order, escaped, "CMD:show;" last, the link's contact and group only when started
    // from a link (which the commands then clear).
    void commandsFromSettings_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("fromLink");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QByteArray>("commands");
        QTest::newRow("bare") << QStringList() << QString() << false << QString() << QString()
                              << QString() << QByteArray("CMD:show;");
        QTest::newRow("everything")
            << QStringList{QString::fromUtf8("/tmp/\xc3\xa9.txt"), "/tmp/a;b%"} << "ov://x?k=1;2"
            << true << "138" << QString::fromUtf8("g\xc3\xa9") << "{\"a\":1}"
            << QByteArray("SEND:/tmp/%00e9.txt;SEND:/tmp/a%003bb%0025;OPEN:ov://x?k=1%003b2;"
                          "ToPhone:138;ToGroup:g%00e9;ToShare:{\"a\":1};CMD:show;");
        QTest::newRow("contact without a link start")
            << QStringList() << QString() << false << "138"
            << "g" << QString() << QByteArray("CMD:show;");
    }
    void commandsFromSettings() {
        QFETCH(QStringList, paths);
        QFETCH(QString, link);
        QFETCH(bool, fromLink);
        QFETCH(QString, phone);
        QFETCH(QString, group);
        QFETCH(QString, share);
        QFETCH(QByteArray, commands);
        clearRequests();
        cSetSendPaths(paths);
        cSetStartUrl(link);
        cSetStartFromUrl(fromLink);
        cSetToPhoneNumber(phone);
        cSetToGroupName(group);
        cSetShareFromOutside(!share.isEmpty());
        cSetToShareContent(share);
        QCOMPARE(SingleInstance::commandsFromSettings(), commands);
        QVERIFY(!cStartFromUrl());
        clearRequests();
    }

    // Two instances of one data folder in this process: the first listens, user-only; the
    // second writes its commands, gets the answer with this process's id and leaves; the
    // first's window is activated, and the application starts only once.
    void secondInstanceLeaves() {
        FirstInstance first;
        LogCapture capture;
        QVERIFY(first.start());
        QVERIFY(first.instance.isListening());
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(first.instance.name()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(int(info.st_mode & 0777), 0700);

        first.window()->showMinimized();
        SingleInstance second;
        QSignalSpy secondStarted(&second, &SingleInstance::firstInstance);
        QSignalSpy secondLeft(&second, &SingleInstance::leave);
        second.start();
        QVERIFY(secondLeft.wait(kWaitMs));
        QCOMPARE(secondLeft.first().first().toInt(), 0);
        QCOMPARE(secondStarted.count(), 0);
        QCOMPARE(first.started.count(), 1);
        QVERIFY(!(first.window()->windowState() & Qt::WindowMinimized));
        QVERIFY(first.window()->isVisible());
        QVERIFY2(capture.contains(QStringLiteral("writing commands: CMD:show;")),
                 qPrintable(capture.text()));
        QVERIFY(capture.contains(
            QStringLiteral("show command response received, pid = %1, activating and quiting..")
                .arg(QCoreApplication::applicationPid())));
        QVERIFY(!capture.contains(QStringLiteral("socket disconnected before command response")));
    }

    // Everything a second start hands over arrives as it was: the paths go to the window's send
    // road, the link is opened by the main content, the share is kept in the eight keys. No
    // payload reaches the log.
    void handOver() {
        FirstInstance first;
        QVERIFY(first.start());
        const QStringList paths{QString::fromUtf8("/tmp/r\xc3\xa9sum\xc3\xa9 100%.pdf"),
                                QStringLiteral("/tmp/a;b")};
        const QString link = QStringLiteral("ov://open?token=SECRET-TOKEN-1;x=%41");
        cSetSendPaths(paths);
        cSetStartUrl(link);
        cSetShareFromOutside(true);
        cSetToShareContent(QString::fromUtf8("{\"ov_share_web_title\":\" T\xc3\xa9 \"}"));
        const QString commands = QString::fromLatin1(SingleInstance::commandsFromSettings());
        clearRequests();

        LogCapture capture;
        QCOMPARE(first.client({"connect:a", "send:a:" + commands, "answer:a"}),
                 QStringList{"a " + answer()});
        QCOMPARE(cSendPaths(), paths);
        QVERIFY2(first.log.calls().contains(QStringLiteral("main.activate")),
                 qPrintable(first.log.calls().join(QLatin1Char('\n'))));
        QCOMPARE(first.log.calls(QStringLiteral("main.openLocalUrl")),
                 QStringList{QStringLiteral("main.openLocalUrl ") + link});
        QVERIFY(cStartUrl().isEmpty());
        QVERIFY(cShareFromOutside());
        QCOMPARE(jsonObject(cToShareContent()).value("ov_share_web_title").toString(),
                 QString::fromUtf8("T\xc3\xa9"));
        QVERIFY(capture.contains(QStringLiteral("paths to send handed over: 2")));
        QVERIFY(
            capture.contains(QStringLiteral("opening a link of %1 characters").arg(link.size())));
        QVERIFY(!capture.contains(QStringLiteral("SECRET")));
    }

    // Two clients at once are both answered; a command split across writes runs whole once
    // its ";" arrives, and the complete ones before it run at once.
    void twoClientsAndSplitCommands() {
        FirstInstance first;
        QVERIFY(first.start());
        // Unescaped UTF-8 before the split: commands are cut at the byte ";", not at a
        // character position of the decoded text.
        const QString one = QString::fromUtf8("ov://\xc3\xa9\xe4\xb8\xad");
        const QStringList said = first.client(
            {"connect:a", "connect:b", "send:a:OPEN:" + one + ";CMD:show;OPEN:ov://tw",
             "send:b:CMD:show;", "answer:b", "answer:a", "send:a:o;CMD:show;", "answer:a"});
        QCOMPARE(said, (QStringList{"b " + answer(), "a " + answer(), "a " + answer()}));
        QCOMPARE(first.log.calls(QStringLiteral("main.openLocalUrl")),
                 (QStringList{"main.openLocalUrl " + one, "main.openLocalUrl ov://two"}));
    }

    // A client that writes on and on without a command end is dropped; others are served.
    void endlessCommandDropped() {
        FirstInstance first;
        QVERIFY(first.start());
        const QString flood = QString::number(SingleInstance::kMaxPendingBytes + 1);
        QCOMPARE(first.client({"connect:a", "send:a:OPEN:", "flood:a:" + flood, "eof:a",
                               "connect:b", "send:b:CMD:show;", "answer:b"}),
                 (QStringList{"a eof b''", "b " + answer()}));
        QVERIFY(cStartUrl().isEmpty());
    }

    // Without a main content (the sign-in steps show) paths and a link wait; while they wait a
    // later start's paths and link are dropped. A share is kept without a repaint.
    void waitingRequestsBlock() {
        FirstInstance first(false);
        QVERIFY(first.start());
        QCOMPARE(first.client({"connect:a", "send:a:SEND:/a;OPEN:ov://1;CMD:show;", "answer:a",
                               "connect:b", "send:b:SEND:/b;OPEN:ov://2;CMD:show;", "answer:b"}),
                 (QStringList{"a " + answer(), "b " + answer()}));
        QCOMPARE(cSendPaths(), QStringList{"/a"});
        QCOMPARE(cStartUrl(), QStringLiteral("ov://1"));
        QVERIFY(first.log.calls(QStringLiteral("main.")).isEmpty());
    }

    // "ToShare:" keeps the eight share keys: trimmed texts of the six it takes, empty for
    // anything missing or not text, the application's name and icon always empty.
    void share_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("values"); // the six taken keys, in order
        QTest::newRow("invalid JSON") << "{not json" << QStringList{"", "", "", "", "", ""};
        QTest::newRow("an array") << "[1,2]" << QStringList{"", "", "", "", "", ""};
        QTest::newRow("request") << "{\"ov_share_content_type\":\" web \",\"ov_share_web_title\":"
                                    "\"T\",\"ov_share_web_url\":\"https://x/;y\",\"ov_share_web_des"
                                    "\":5,\"ov_share_app_id\":\"a1\",\"ov_share_app_name\":\"N\"}"
                                 << QStringList{"web", "T", "https://x/;y", "", "", "a1"};
    }
    void share() {
        QFETCH(QString, json);
        QFETCH(QStringList, values);
        FirstInstance first;
        QVERIFY(first.start());
        QCOMPARE(first.client({"connect:a",
                               "send:a:ToShare:" + SingleInstance::escape(json) + ";CMD:show;",
                               "answer:a"}),
                 QStringList{"a " + answer()});
        QVERIFY(cShareFromOutside());
        const QJsonObject stored = jsonObject(cToShareContent());
        const QStringList keys{"ov_share_content_type", "ov_share_web_title", "ov_share_web_url",
                               "ov_share_web_des",      "ov_share_web_thumb", "ov_share_app_id",
                               "ov_share_app_name",     "ov_share_app_icon"};
        QCOMPARE(stored.keys().size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QVERIFY2(stored.value(keys[i]).isString(), qPrintable(keys[i]));
            QCOMPARE(stored.value(keys[i]).toString(), i < 6 ? values[i] : QString());
        }
    }

    // A contact or joined group (a non-ASCII name as well) is dated and opened; an unknown
    // number or group is kept and the content asks the user about it.
    void contactsAndGroups() {
        if (_certs.ca.certificate().isNull())
            _certs = TestServers::TestCertificates::generate(QStringLiteral("localhost"));
        RegistryTest::ScriptedSession session;
        QVERIFY(session.connect(_certs));
        QCOMPARE(Xmpp::manager(), session.manager.get());
        const QString accented = QString::fromUtf8("u1_\xc3\xa9");
        Xmpp::peerData()->setJoinedGroups({QStringLiteral("u1_1"), accented}, false);

        FirstInstance first(true, false);
        QVERIFY(first.start());
        const QString commands = QStringLiteral("ToPhone:2;ToGroup:u1_1;ToGroup:") +
                                 SingleInstance::escape(accented) +
                                 QStringLiteral(";ToPhone:3;ToGroup:u1_9;CMD:show;");
        QCOMPARE(first.client({"connect:a", "send:a:" + commands, "answer:a"}),
                 QStringList{"a " + answer()});
        QCOMPARE(first.log.calls(QStringLiteral("histories.touch")),
                 (QStringList{"histories.touch u2", "histories.touch u1_1",
                              "histories.touch " + accented}));
        QCOMPARE(first.log.calls(QStringLiteral("main.showPeerHistory")),
                 (QStringList{"main.showPeerHistory u2  0", "main.showPeerHistory u1_1  0",
                              "main.showPeerHistory " + accented + "  0"}));
        QCOMPARE(cToPhoneNumber(), QStringLiteral("3"));
        QCOMPARE(cToGroupName(), QStringLiteral("u1_9"));
        // A stranger and a group the account is not in are only asked about: nothing goes to
        // the server before the user agrees.
        QCOMPARE(first.log.calls(QStringLiteral("main.askChatFromOutside")),
                 (QStringList{"main.askChatFromOutside u3 ", "main.askChatFromOutside  u1_9"}));
        QTest::qWait(300);
        QCOMPARE(session.server.countSeen("addfriend"), 0);
        QCOMPARE(session.server.countSeen("mucroom#sub"), 0);
    }

    // A phone number that is not a number is dropped with a line that does not carry it.
    void phoneNotANumberDropped() {
        FirstInstance first;
        QVERIFY(first.start());
        LogCapture capture;
        QCOMPARE(first.client({"connect:a", "send:a:ToPhone:12a;CMD:show;", "answer:a"}).size(), 1);
        QTRY_VERIFY2(capture.contains("the phone number asked for is not a number"),
                     qPrintable(capture.text()));
        QVERIFY(cToPhoneNumber().isEmpty());
        QVERIFY(first.log.calls(QStringLiteral("main.askChatFromOutside")).isEmpty());
    }

    // A socket file left by a process that is gone is replaced; the start goes on.
    void staleSocketReplaced() {
        FirstInstance first;
        LogCapture capture;
        runPeer({QStringLiteral("stale"), SingleInstance::serverName(cWorkingDir())});
        QVERIFY(QFileInfo(SingleInstance::serverName(cWorkingDir())).exists());
        QVERIFY(first.start());
        QVERIFY(first.instance.isListening());
        QVERIFY(capture.contains(QStringLiteral("socket connect error")));
        QCOMPARE(first.client({"connect:a", "send:a:CMD:show;", "answer:a"}),
                 QStringList{"a " + answer()});
    }

    // Something at the name that is not this user's socket is neither connected to nor
    // removed: the start ends (code 1) with one log line.
    void foreignFileLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("regular file") << "file";
        QTest::newRow("link to a socket") << "link";
        QTest::newRow("socket of another user") << "foreign";
    }
    void foreignFileLeftAlone() {
        QFETCH(QString, kind);
        TempWorkingDir dir;
        const QString name = SingleInstance::serverName(cWorkingDir());
        const QString target = dir.path() + QStringLiteral("target");
        if (kind == QLatin1String("file")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("link")) {
            runPeer({QStringLiteral("stale"), target});
            QVERIFY(QFile::link(target, name));
        } else {
            if (::geteuid() != 0) QSKIP("a socket of another user needs root");
            runPeer({QStringLiteral("stale"), name, QStringLiteral("--as-nobody")});
        }
        FirstInstance first(true, false);
        LogCapture capture;
        first.instance.start();
        QVERIFY(first.left.wait(kWaitMs));
        QCOMPARE(first.left.first().first().toInt(), 1);
        QCOMPARE(first.started.count(), 0);
        QVERIFY(!first.instance.isListening());
        QCOMPARE(capture.text().count(QStringLiteral("Application ")), 1);
        QVERIFY(capture.contains(QStringLiteral("is not a socket of this user, not starting")));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &info), 0);
        if (kind == QLatin1String("foreign")) QCOMPARE(int(info.st_uid), 65534);
        QVERIFY(QFile::remove(name));
        if (kind == QLatin1String("link")) QVERIFY(QFile::remove(target));
    }

    // A connection from another user is refused even when the socket file lets it in.
    void otherUserRefused() {
        if (::geteuid() != 0) QSKIP("connecting as another user needs root");
        FirstInstance first;
        QVERIFY(first.start());
        QCOMPARE(::chmod(QFile::encodeName(first.instance.name()).constData(), 0777), 0);
        QCOMPARE(
            runPeer({QStringLiteral("--as-nobody"), QStringLiteral("client"), first.instance.name(),
                     "connect:a", "send:a:OPEN:ov://x;CMD:show;", "eof:a"}),
            QStringLiteral("a eof b''\n"));
        QVERIFY(cStartUrl().isEmpty());
        QVERIFY(first.log.calls(QStringLiteral("main.openLocalUrl")).isEmpty());
    }
};

int main(int argc, char **argv) {
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
