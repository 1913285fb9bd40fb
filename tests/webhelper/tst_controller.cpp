// The browser helper's controller against python3 playing the helper on the real socket:
// the configuration push and the pages (with the helper program started by the server),
// the token's way, the feedback, the downloads through the object store into the history,
// and the current user's information.

#include "app/PlatformWindow.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "platform/platform.h"
#include "protocol/wire/botChannel.pb.h"
#include "servers/AppServerStandIn.h"
#include "servers/ObjectStoreServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/peer/Channel.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/style/style_core.h"
#include "webhelper/ChannelWebBroswer.h"
#include "webhelper/ChannelWebBroswerProcess.h"
#include "webhelper/WebFileCloudTransfers.h"
#include "webhelper/WebFileManager.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxConfiguration.h"

#include "HelperPeer.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/fakes/FakeCloudSessionServices.h"
#include "support/fakes/FakeWebBroswerHost.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using HelperPeer::Peer;
using HelperPeer::Wait;
using TestSupport::CallLog;
using TestSupport::FakeWebBroswerHost;

namespace {

// giveToken puts it into the session's parameters. From there it should reach the helper in the
// "config accessToken" frame, the server in a request header, and the debug log not at all.
const QString Token = QStringLiteral("5f0c1d2e3a4b5c6d7e8f90a1b2c3d4e5");
// The hex of the Base64 of "u100", the own name of the session fixture.
const QString SelfHex = QStringLiteral("645445774d413d3d");

// The reader is installed as a plain function and can carry no state of its own, so the area it
// reports sits in this global. The init slot sets it back to 1920×1080 before each test.
QRect screenArea;
QRect readScreenArea(QWidget *) { return screenArea; }

// The 29 configuration values at 100 % with the built-in texts; the rectangle is given.
QStringList configPush(const QString &rect) {
    // The order is part of what is checked, because whole lists are compared and windowRect picks
    // the rectangle by its index, 21. A value added or moved here also means changing PushSize or
    // that index.
    return {
        "config titleBackgroundColor 119,119,119,255",
        "config title Tessaly",
        "config titleHeight 39",
        "config titleLeft 10",
        "config titleRight 6",
        "config refreshText Refresh",
        "config collectText Favor",
        "config shareText Share",
        "config channelText Channel",
        "config openoutsideText Open Outside",
        "config webFileText Download Record",
        "config webFileEmptyText Download Empty",
        "config webFileSuccessText Succeeded",
        "config webFileFailedText Failed!",
        "config webFileOpenInFolderText Show in Folder",
        "config webFileBackText Back",
        "config webFileRedownloadText Download again",
        "config webFileMissedText File has been moved or deleted",
        "config webFileRemoveAllText Clean",
        "config webFileRemoveTipsText Delete this download record?",
        "config webFileRemoveAllTipsText Clean all download records?",
        "config windowsRect " + rect,
        "config miniWidth 540",
        "config infoBoxOk OK",
        "config infoBoxCancel Cancel",
        "config infoBoxDelete Delete",
        "config infoBoxClean Clean",
        "config infoBoxSize 300,100",
        "config infoBoxMargin 20,20,22,16",
    };
}

// Of the 36 frames of a show to a connected helper, index 0 is "active", 1 to 29 are the push, 30
// (PushSize + 1) is the token, 31 to 34 are the flags and 35 (ShowSize - 1) is the page. The tests
// below address frames by these positions.
constexpr int PushSize = 29;
// "active", the push, the token, four flags and the page.
constexpr int ShowSize = 1 + PushSize + 6;

// Base64 contains neither ':' nor ';', so a payload cannot be mistaken for a separator. The
// payload "c8" of gotoChannel gives "feedback:gotoChannel:Yzg=;". An empty payload leaves nothing
// between the last ':' and the ';', the form some tests write out by hand.
QByteArray frame(const char *category, const char *name, const QByteArray &payload) {
    return QByteArray(category) + ':' + name + ':' + payload.toBase64() + ';';
}

// QJsonObject keeps its keys sorted, so the compact text is the same whatever the order in which a
// test lists them.
QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Splits "category:name:base64;..." with python and prints [[category, name, text], ...].
const char FrameDecoder[] = R"(
import base64, json, sys
data = open(sys.argv[1], 'rb').read()
out = []
for f in data.split(b';')[:-1]:
    c, name, payload = f.decode('ascii').split(':')
    out.append(' '.join([c, name, base64.b64decode(payload, validate=True).decode('utf-8')]))
print(json.dumps(out))
)";

// Fetches the page as the helper would, sending the token, and prints the status.
const char PageFetch[] = R"(
import ssl, sys, urllib.request
context = ssl.create_default_context(cafile=sys.argv[1])
request = urllib.request.Request(sys.argv[2], headers={'X-Access-Token': sys.argv[3]})
print(urllib.request.urlopen(request, context=context, timeout=20).status)
)";

// Takes the addresses the system's handler would open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Holds QUrl::toString's readable form, in which an escaped space appears as a space again.
    // The expected values are written that way.
    QStringList opened;

public slots:
    // Found by its name as a string when openOutside registers the handler, so renaming it breaks
    // that test at run time and not at compile time.
    void open(const QUrl &url) { opened << url.toString(); }
};

} // namespace

// The session, the application server, the download history and the temporary folder live for the
// whole run, while the socket server and its controller are made anew for each test. What a test
// leaves in the history, the user and channel registries or the settings is therefore seen by the
// ones after it. The download tests empty the history before they end, because they find their own
// records by position.
class ControllerTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    // Holds the helper bundle, the helper's record, the downloads and the certificate file, and
    // removes them all when the test object is destroyed.
    QTemporaryDir _root;
    QString _bundle, _record, _downloads;
    std::unique_ptr<TestSupport::SessionFixture> _session;
    std::unique_ptr<TestServers::AppServerStandIn> _app;
    // The recording host writes its calls here. It is declared before the host that points to it,
    // so it is also destroyed after it.
    CallLog _log;
    FakeWebBroswerHost _host{&_log};
    std::unique_ptr<TestSupport::ScopedWebBroswerHost> _useHost;
    WebFileCloudTransfers _transfers;
    std::unique_ptr<WebFileManager> _files;
    // Per test: the server and its controller.
    std::unique_ptr<ChannelWebBroswerProcess> _server;
    // Declared after the server because it holds a plain pointer to it: members are destroyed in
    // reverse order, so the controller goes first even when cleanup has not run.
    std::unique_ptr<ChannelWebBroswer> _controller;

    void startServer() {
        // The old controller must go before the assignment below deletes the server it points to.
        _controller.reset();
        _server = std::make_unique<ChannelWebBroswerProcess>();
        _server->init();
        _controller = std::make_unique<ChannelWebBroswer>(_server.get(), _files.get());
        _controller->init();
    }

    // A peer connected to the fresh server, past the configuration push of its connection.
    bool connectPeer(Peer &peer) {
        // Returns a bool because QVERIFY can leave only a function without a result; callers wrap
        // the call in QVERIFY. Reading the 29 frames of the push here leaves the stream empty, so
        // the next frames a test reads are the answer to its own request. A push of any other
        // length makes the connection count as failed.
        if (peer.connectTo(_server->socketName()) != "connected") return false;
        if (!QTest::qWaitFor([&] { return _server->hasClient(); }, Wait)) return false;
        return peer.frames(PushSize).size() == PushSize;
    }
    // The frames after a show request to a connected helper: "active", the push, the page.
    QStringList shown(Peer &peer) { return peer.frames(ShowSize); }

    static void giveToken(TestSupport::SessionFixture &session) {
        // The parameters are read into a map, extended and set back as a whole, which keeps the
        // entries already there. Token and user are both in place before the connected handler
        // runs.
        JxConfiguration &config = session.manager->client()->configuration();
        QMap<QString, QString> params = config.extendParams();
        params.insert(QStringLiteral("access_token"), Token);
        config.setExtendParams(params);
        config.setUser(QStringLiteral("u100"));
        session.manager->onXmppConnected();
    }

    void useAppServer(quint16 port) {
        // A port of 0 stands for a configuration without a port of its own, where page addresses
        // carry none. The init slot calls this with the real server's port before each test, which
        // undoes the ports that tokenAndAddress sets.
        Xmpp::server().parseServerConfig(TestServers::AppServerStandIn::serverConfig(
            QStringLiteral("127.0.0.1"), 5222, QStringLiteral("im.test"),
            QStringLiteral("127.0.0.1"), port));
    }

    QString articleUrl(const QString &port) const {
        // The port comes with its colon, or as an empty string for the default port. The article
        // id "a 5&x=1" is expected escaped, because a bare '&' or '=' in it would split the query
        // into more parameters.
        return QStringLiteral("https://127.0.0.1") + port +
               QStringLiteral("/app/show_article?article_id=a%205%26x%3D1&username=") + SelfHex;
    }

private slots:
    void initTestCase() {
        // The helper program, the frame decoder and the page request all run in python, so without
        // it nothing here can work.
        QVERIFY(!TestSupport::systemPython().isEmpty());
        style::startManager();
        _session = std::make_unique<TestSupport::SessionFixture>(
            true, TestSupport::SessionFixture::Storage::AccountDatabases);
        QVERIFY(_session->databasesOpen);
        giveToken(*_session);
        _session->clientState = 2;
        Local::readSettings();
        fileManager()->init();

        // A bundle whose helper writes every byte it receives to the record file.
        _bundle = _root.filePath(QStringLiteral("Tessaly.app"));
        _record = _root.filePath(QStringLiteral("record.bin"));
        // The script appends without buffering, so a byte received is at once visible to the test
        // reading the file. It ends when recv returns nothing, that is, when the server closes the
        // connection.
        QVERIFY(HelperPeer::writeHelper(
            _bundle, "import os\n"
                     "out = open(os.environ['TESSALY_TEST_HELPER_RECORD'], 'ab', buffering=0)\n"
                     "while True:\n"
                     "    d = s.recv(65536)\n"
                     "    if not d: break\n"
                     "    out.write(d)\n"));
        // The helper is started as a child process and inherits this environment; the script looks
        // the path up there.
        qputenv("TESSALY_TEST_HELPER_RECORD", QFile::encodeName(_record));
        // Holds only until the init slot points the path at a bundle that does not exist. The one
        // test that wants the helper program sets it again.
        psSetMainBundlePath(_bundle);

        _app = std::make_unique<TestServers::AppServerStandIn>();
        QVERIFY(_app->start());
        _app->setRow("/app/show_article", 200, "<html>article</html>");
        // The trailing slash matters: tests build a file's path by putting its name straight after
        // this string.
        _downloads = _root.filePath(QStringLiteral("downloads/"));
        QVERIFY(QDir().mkpath(_downloads));
        // The recording host is put in place before the history is created and initialised, and
        // cleanupTestCase takes the two down the other way round.
        _useHost = std::make_unique<TestSupport::ScopedWebBroswerHost>(&_host);
        _files = std::make_unique<WebFileManager>(&_transfers);
        _files->init();
        psSetScreenAreaReader(&readScreenArea);
    }
    void cleanupTestCase() {
        psSetScreenAreaReader(nullptr);
        // The savePosition test takes its screen source back itself, but a failed check returns
        // from it early, so this makes sure that none remains.
        ChannelWebBroswer::setScreenAreasSource(nullptr);
        fileManager()->deinit();
        // The history goes before the host and the session. The controllers that point to it are
        // already gone, since cleanup runs after each test.
        _files.reset();
        _useHost.reset();
        Local::stop();
        _session.reset();
        style::stopManager();
    }
    void init() {
        // Everything a test may have changed is put back first: screen, saved window placement,
        // server port and the host's answers. The placement is a fresh one, so the push carries
        // the default rectangle unless a test stores its own.
        screenArea = QRect(0, 0, 1920, 1080);
        psSetScreenAreaReader(&readScreenArea);
        cSetWebbroswerWindowPos(TFlexWindowPos());
        useAppServer(_app->port());
        _host.mainContent = true;
        _host.sentId.clear();
        _host.forwardedIds.clear();
        _host.saveFolder = _downloads;
        _host.scale = 1.;
        _log.clear();
        // Show requests without a helper start none, except where a test says so.
        psSetMainBundlePath(_root.filePath(QStringLiteral("NoHelper.app")));
        // Comes last, so that server and controller are created with all the values above in
        // place.
        startServer();
    }
    void cleanup() {
        _controller.reset();
        _server.reset();
    }

    // No helper: the show request starts the helper program, which connects and gets the
    // push, the token and the article page, which the application server serves with the
    // token. A second show to the connected helper activates it and pushes everything again.
    void articleStartsTheHelper() {
        // The helper appends to its record, so bytes left from an earlier start would be counted
        // as frames of this one.
        QFile::remove(_record);
        psSetMainBundlePath(_bundle);
        // The init slot has already built a server while the path led nowhere. Building both again
        // after the path is set gives the test a pair that starts out with the real bundle.
        startServer();
        QSignalSpy connected(_server.get(), &ChannelWebBroswerProcess::clientConnected);
        _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                        QStringLiteral("a 5&x=1"), QStringLiteral("[{}]"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
        const QString address = articleUrl(QLatin1Char(':') + QString::number(_app->port()));
        // The rectangle is the default 540×850 centred on 1920×1080: (1920 - 540) / 2 = 690 and
        // (1080 - 850) / 2 = 115. There is no "active" frame, since the helper has only just been
        // started, which makes 29 + 6 = 35 frames.
        const QStringList first =
            configPush(QStringLiteral("690,115,540,850,0")) +
            QStringList{"config accessToken " + Token,    "event updateOpenOutside false",
                        "event updateCheckChannel true",  "event updateStoreToOrvo true",
                        "event updateShareToFriend true", "event showUrl " + address};
        const auto recorded = [&] {
            // Decodes the whole record anew at each call. The piece after the last ';' is dropped,
            // so a frame still being written is not counted. While the file does not exist yet,
            // python fails, its output is empty and the list has no entries, so the wait below
            // simply tries again.
            const TestSupport::PythonResult r =
                TestSupport::runPython(QString::fromLatin1(FrameDecoder), {_record});
            QStringList out;
            for (const QJsonValue &v : QJsonDocument::fromJson(r.output).array())
                out << v.toString();
            return out;
        };
        // Waits for the number of frames first and compares the texts afterwards, so a difference
        // is reported on the complete list and not on a half-written one.
        QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), first.size(), Wait);
        QCOMPARE(recorded(), first);

        // The page as the helper loads it: verified https to the application server.
        const QString ca = _root.filePath(QStringLiteral("ca.pem"));
        QFile caFile(ca);
        QVERIFY(caFile.open(QIODevice::WriteOnly));
        caFile.write(_app->caCertificate().toPem());
        // Closing writes the buffered certificate out; python opens the same file next and trusts
        // nothing else for this connection.
        caFile.close();
        QProcess fetch;
        fetch.start(TestSupport::systemPython(),
                    {QStringLiteral("-c"), QString::fromLatin1(PageFetch), ca, address, Token});
        // Waiting this way keeps the event loop of this process running while python loads the
        // page. A python that could not start also counts as not running, but then the output is
        // empty and the next check fails.
        QTRY_VERIFY_WITH_TIMEOUT(fetch.state() == QProcess::NotRunning, Wait);
        QCOMPARE(fetch.readAllStandardOutput().trimmed(), QByteArray("200"));
        const auto requests = _app->requestsTo("/app/show_article");
        QCOMPARE(requests.size(), 1);
        const QUrlQuery query(QString::fromLatin1(requests.first().query()));
        // Two parameters show that the escaping held. Had the '&' in the article id been sent
        // bare, the server would have seen a third one, x=1.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("article_id"), QUrl::FullyDecoded),
                 QStringLiteral("a 5&x=1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("username")), SelfHex);
        QCOMPARE(requests.first().header("x-access-token"), Token.toLatin1());

        const QString page =
            QStringLiteral("https://127.0.0.1:%1/app/workspace?x=1").arg(_app->port());
        _controller->showByUrl(page, true);
        // The signal is counted a second time, before showByUrl returns, although the helper has
        // stayed connected. It therefore also marks a show to a running helper, not just a new
        // connection.
        QCOMPARE(connected.size(), 2);
        // For a page, the channel button is switched off before opening outside is switched on;
        // for an article it is the other way round. In both cases the frame that switches
        // something off comes first.
        const QStringList second =
            QStringList{"event active "} + configPush(QStringLiteral("690,115,540,850,0")) +
            QStringList{"config accessToken " + Token,    "event updateCheckChannel false",
                        "event updateOpenOutside true",   "event updateStoreToOrvo true",
                        "event updateShareToFriend true", "event showUrl " + page};
        // Both shows land in one file, 35 + 36 = 71 frames, and mid() below leaves the first 35
        // out.
        QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), first.size() + second.size(), Wait);
        QCOMPARE(recorded().mid(first.size()), second);
        // Logging out ends the helper's connection; the helper ends with it.
        _controller->close();
        QTRY_VERIFY_WITH_TIMEOUT(!_server->hasClient(), Wait);
        // After the close no article is remembered: the mode is that of a plain address again.
        QCOMPARE(_controller->mode(), ChannelWebBroswer::ShowMode::Url);
    }

    // The first article element's "allow_forwarding" decides the two forwarding flags; a
    // value that is not a boolean counts as false, JSON that cannot be read leaves them on.
    void forwardingFlags_data() {
        QTest::addColumn<QString>("articles");
        QTest::addColumn<QString>("flag");
        QTest::newRow("not said") << R"([{"id":"1"}])"
                                  << "true";
        QTest::newRow("allowed") << R"([{"allow_forwarding":true},{}])"
                                 << "true";
        QTest::newRow("refused") << R"([{"allow_forwarding":false}])"
                                 << "false";
        QTest::newRow("a text") << R"([{"allow_forwarding":"true"}])"
                                << "false";
        // The first element says nothing, which counts as allowed, and the refusal in the second
        // is not looked at.
        QTest::newRow("only the first counts") << R"([{},{"allow_forwarding":false}])"
                                               << "true";
        QTest::newRow("not JSON") << "[{"
                                  << "true";
        QTest::newRow("empty array") << "[]"
                                     << "true";
    }
    void forwardingFlags() {
        QFETCH(QString, articles);
        QFETCH(QString, flag);
        Peer peer;
        QVERIFY(connectPeer(peer));
        _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                        QStringLiteral("7"), articles);
        const QStringList frames = shown(peer);
        QCOMPARE(frames.size(), ShowSize);
        // Positions 33 and 34 are the two forwarding flags, directly before the page at 35.
        QCOMPARE(frames.mid(ShowSize - 3, 2), (QStringList{"event updateStoreToOrvo " + flag,
                                                           "event updateShareToFriend " + flag}));
        // The article text is kept exactly as given, even where it is no valid JSON, as in the
        // "not JSON" row.
        QCOMPARE(_controller->currentArticleContent(), articles);
    }

    // The token goes only over verified https to the application server's own host and
    // port, and only to a page that is to receive it.
    void tokenAndAddress_data() {
        QTest::addColumn<bool>("article");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("httpsPort");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("token");
        // The columns url and withToken count for the page rows only; article rows build their
        // address from the configured server.
        const QString own = QStringLiteral("https://127.0.0.1:4443/app/x");
        QTest::newRow("article, own port")
            << true << "" << false << 4443 << articleUrl(":4443") << true;
        // The port 0 is a server on the default https port, so the address has no port at all. In
        // the last row the page spells that port out as 443, which is the same server and gets the
        // token, while the address itself is passed on unchanged.
        QTest::newRow("article, default port")
            << true << "" << false << 0 << articleUrl(QString()) << true;
        QTest::newRow("page with the token") << false << own << true << 4443 << own << true;
        QTest::newRow("page without the token") << false << own << false << 4443 << own << false;
        // This row and the two after it ask for the token and still must not get it: one differs
        // in the port, one in the host and one in the scheme.
        QTest::newRow("another port") << false << "https://127.0.0.1:4444/app/x" << true << 4443
                                      << "https://127.0.0.1:4444/app/x" << false;
        QTest::newRow("another host") << false << "https://127.0.0.2:4443/app/x" << true << 4443
                                      << "https://127.0.0.2:4443/app/x" << false;
        QTest::newRow("plain http") << false << "http://127.0.0.1:4443/app/x" << true << 4443
                                    << "http://127.0.0.1:4443/app/x" << false;
        QTest::newRow("default port spelled")
            << false << "https://127.0.0.1:443/a" << true << 0 << "https://127.0.0.1:443/a" << true;
    }
    void tokenAndAddress() {
        QFETCH(bool, article);
        QFETCH(QString, url);
        QFETCH(bool, withToken);
        QFETCH(int, httpsPort);
        QFETCH(QString, page);
        QFETCH(bool, token);
        // The controller already exists at this point, built while another port was configured.
        // The rows with their own port therefore need it to look the server up when the page is
        // shown.
        useAppServer(quint16(httpsPort));
        Peer peer;
        QVERIFY(connectPeer(peer));
        if (article) {
            _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                            QStringLiteral("a 5&x=1"), QStringLiteral("[]"));
        } else {
            _controller->showByUrl(url, withToken);
        }
        const QStringList frames = shown(peer);
        // The token frame is sent even when there is no token to give. Its empty value clears the
        // one that the helper holds from an earlier page; leaving the frame out would keep the old
        // token in use.
        QCOMPARE(frames.value(PushSize + 1),
                 QStringLiteral("config accessToken ") + (token ? Token : QString()));
        QCOMPARE(frames.value(ShowSize - 1), QStringLiteral("event showUrl ") + page);
    }

    // The rectangle of the push: the saved one, else the default centred on the main
    // window's screen, shortened on a small screen to keep 20 pixels (at the interface
    // scale) above and below.
    void windowRect_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QString>("rect");
        QTest::newRow("default") << QRect(0, 0, 1920, 1080) << 1. << false << false
                                 << "690,115,540,850,0";
        QTest::newRow("area away from the origin")
            << QRect(1920, 30, 1280, 1024) << 1. << false << false << "370,87,540,850,0";
        // 850 does not fit on 800: 20 pixels above and below leave 800 - 2 * 20 = 760, starting at
        // 20. At 125 % in the next row the gap is 25, which leaves 750.
        QTest::newRow("small screen")
            << QRect(0, 0, 1280, 800) << 1. << false << false << "370,20,540,760,0";
        QTest::newRow("small screen at 125 %")
            << QRect(0, 0, 1280, 800) << 1.25 << false << false << "370,25,540,750,0";
        // Centring would give (400 - 540) / 2 = -70, and the left edge is held at 0 instead; the
        // width is not reduced. The maximised flag is sent here although no rectangle was saved.
        QTest::newRow("narrow screen")
            << QRect(0, 0, 400, 1080) << 1. << false << true << "0,115,540,850,1";
        QTest::newRow("saved") << QRect(0, 0, 1920, 1080) << 1. << true << false
                               << "120,80,1024,700,0";
        QTest::newRow("saved maximised")
            << QRect(0, 0, 1920, 1080) << 1. << true << true << "120,80,1024,700,1";
    }
    void windowRect() {
        QFETCH(QRect, area);
        QFETCH(double, scale);
        QFETCH(bool, saved);
        QFETCH(bool, maximised);
        QFETCH(QString, rect);
        screenArea = area;
        // The reader is installed again after the area has changed and before the peer connects,
        // as the rectangle is part of the push that the connection triggers.
        psSetScreenAreaReader(&readScreenArea);
        _host.scale = scale;
        TFlexWindowPos position;
        position.init = saved;
        position.max = maximised;
        // The numbers are filled in for every row, so the rows without a saved placement also show
        // that they are ignored as long as init is false.
        position.x = 120, position.y = 80, position.w = 1024, position.h = 700;
        cSetWebbroswerWindowPos(position);
        Peer peer;
        // Connects directly and not through connectPeer, which would read away the very push that
        // is examined here.
        QVERIFY(peer.connectTo(_server->socketName()) == "connected");
        QCOMPARE(peer.frames(PushSize).value(21), "config windowsRect " + rect);
    }

    // "savePosition": five numbers store the placement (a maximised window keeps its last
    // normal rectangle), fewer store nothing; the rectangle is kept on a present screen. The
    // settings file holds it.
    void savePosition_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("normal") << "120,80,1024,700,0" << true << false
                                << QRect(120, 80, 1024, 700);
        // The flag is stored, but the rectangle stays the 10,20,800,600 that was saved before.
        // Otherwise leaving the maximised state would bring back a window of the full screen's
        // size.
        QTest::newRow("maximised") << "1,2,3,4,1" << true << true << QRect(10, 20, 800, 600);
        QTest::newRow("four numbers")
            << "100,50,800,600" << false << false << QRect(10, 20, 800, 600);
        // A piece that is no number counts as 0, and the rest of the text is still used.
        QTest::newRow("not a number")
            << "x,50,800,600,0" << true << false << QRect(0, 50, 800, 600);
        // The size fits, so the window is only moved: x goes from -5000 to 0, and y to 1080 - 600
        // = 480, the lowest place on the first screen that shows all of it.
        QTest::newRow("off every screen")
            << "-5000,9000,800,600,0" << true << false << QRect(0, 480, 800, 600);
        QTest::newRow("larger than the screen")
            << "100,100,4000,3000,0" << true << false << QRect(0, 0, 1920, 1080);
        QTest::newRow("on the second screen")
            << "2000,100,800,600,0" << true << false << QRect(2000, 100, 800, 600);
        // The second screen reaches from 1920 to 3200 and down to 1024, so the window moves back
        // to 3200 - 800 = 2400 and 1024 - 600 = 424.
        QTest::newRow("hanging off the second screen")
            << "3000,900,800,600,0" << true << false << QRect(2400, 424, 800, 600);
        // A width or height below 1 becomes 1.
        QTest::newRow("no size") << "10,10,0,-4,0" << true << false << QRect(10, 10, 1, 1);
    }
    void savePosition() {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        QFETCH(bool, maximised);
        QFETCH(QRect, rect);
        ChannelWebBroswer::setScreenAreasSource([] {
            return QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        });
        TFlexWindowPos before;
        // A known placement with init left unset is written to the file first. Rows that must
        // store nothing then find these numbers again, and init tells whether the feedback was
        // stored.
        before.x = 10, before.y = 20, before.w = 800, before.h = 600;
        cSetWebbroswerWindowPos(before);
        Local::writeSettings();
        Peer peer;
        QVERIFY(connectPeer(peer));
        // Saving the position sends no answer. The file list request behind it does, and since
        // frames are handled in order, its answer shows that the position has been dealt with.
        QCOMPARE(peer.send(frame("feedback", "savePosition", text.toUtf8()) +
                           frame("webfile", "getFileList", "done")),
                 QByteArray("sent"));
        QVERIFY(peer.frames(1).value(0).startsWith("webfile getFileListRes"));
        ChannelWebBroswer::setScreenAreasSource(nullptr);

        // What the settings file holds.
        cSetWebbroswerWindowPos(TFlexWindowPos());
        // The copy in memory has just been cleared, so what is compared below can only have come
        // from the file.
        Local::readSettings();
        const TFlexWindowPos after = cWebbroswerWindowPos();
        QCOMPARE(after.init, stored);
        QCOMPARE(after.max, maximised);
        QCOMPARE(QRect(after.x, after.y, after.w, after.h), rect);
    }

    // "refresh" shows the current page again, after the whole push.
    void refreshReloads() {
        Peer peer;
        QVERIFY(connectPeer(peer));
        const QString page = QStringLiteral("https://example.org/a?b=1");
        _controller->showByUrl(page, false);
        // Reading the frames of the first show is also needed to clear the way: the next 36 then
        // belong to the refresh alone.
        QCOMPARE(shown(peer).value(ShowSize - 1), "event showUrl " + page);
        QCOMPARE(peer.send("feedback:refresh:;"), QByteArray("sent"));
        const QStringList again = shown(peer);
        QCOMPARE(again.value(0), QStringLiteral("event active "));
        QCOMPARE(again.value(PushSize + 1), QStringLiteral("config accessToken "));
        QCOMPARE(again.value(ShowSize - 1), "event showUrl " + page);
    }

    // "storeToOrvo": an address goes to the own account and is queued, articles are
    // forwarded to the user and every id queued; the box says success only when something
    // was queued.
    void storeToOrvo_data() {
        QTest::addColumn<bool>("url");
        QTest::addColumn<QString>("articles");
        QTest::addColumn<bool>("content");
        QTest::addColumn<QString>("sentId");
        QTest::addColumn<QStringList>("forwardedIds");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("box");
        const QString succeeded = QStringLiteral("Stored to Orvo Cloud successfully");
        const QString failed = QStringLiteral("Storing to Orvo Cloud failed");
        const QString articles = QStringLiteral(R"([{"id":"a1"}])");
        QTest::newRow("address") << true << "" << true << "m1" << QStringList()
                                 << QStringList{"send u100 https://example.org/p", "store m1 1"}
                                 << succeeded;
        // An empty id from the host means that nothing was sent, so there is no "store" call and
        // the box reports failure.
        QTest::newRow("address not sent")
            << true << "" << true << "" << QStringList()
            << QStringList{"send u100 https://example.org/p"} << failed;
        // Of the three ids the empty one is passed over and the other two are queued. One queued
        // id is enough for success.
        QTest::newRow("articles") << false << articles << true << "" << QStringList{"m2", "", "m3"}
                                  << QStringList{"forward u100 " + articles, "store m2 1",
                                                 "store m3 1"}
                                  << succeeded;
        QTest::newRow("articles not forwarded")
            << false << articles << true << "" << QStringList{""}
            << QStringList{"forward u100 " + articles} << failed;
        // The host would return m9, yet it is never asked: the refusal is checked before any call
        // is made.
        QTest::newRow("forwarding refused") << false << R"([{"allow_forwarding":false}])" << true
                                            << "" << QStringList{"m9"} << QStringList() << failed;
        QTest::newRow("no main content")
            << true << "" << false << "m1" << QStringList() << QStringList() << failed;
    }
    void storeToOrvo() {
        QFETCH(bool, url);
        QFETCH(QString, articles);
        QFETCH(bool, content);
        QFETCH(QString, sentId);
        QFETCH(QStringList, forwardedIds);
        QFETCH(QStringList, calls);
        QFETCH(QString, box);
        Peer peer;
        QVERIFY(connectPeer(peer));
        if (url) {
            _controller->showByUrl(QStringLiteral("https://example.org/p"), false);
        } else {
            _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                            QStringLiteral("7"), articles);
        }
        QCOMPARE(shown(peer).size(), ShowSize);
        // The host's answers are set after the page is shown and before the request is sent, so
        // they apply to this one action.
        _host.mainContent = content;
        _host.sentId = sentId;
        _host.forwardedIds = forwardedIds;
        QCOMPARE(peer.send("feedback:storeToOrvo:;"), QByteArray("sent"));
        QCOMPARE(peer.frames(1), QStringList{"event showBoxMessage " + box});
        // No wait is needed here, because the box's frame has arrived and it is sent once the
        // outcome of the calls is known.
        QCOMPARE(_log.calls(), calls);
    }

    // "share" opens the chooser for the address, or for articles that may be forwarded.
    void share_data() {
        QTest::addColumn<bool>("url");
        QTest::addColumn<QString>("articles");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("address") << true << "" << QStringList{"shareUrl https://example.org/p"};
        QTest::newRow("articles") << false << "[{}]" << QStringList{"forwardLayer [{}]"};
        QTest::newRow("refused") << false << R"([{"allow_forwarding":false}])" << QStringList();
    }
    void share() {
        QFETCH(bool, url);
        QFETCH(QString, articles);
        QFETCH(QStringList, calls);
        if (url) {
            _controller->showByUrl(QStringLiteral("https://example.org/p"), false);
        } else {
            _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                            QStringLiteral("7"), articles);
        }
        // Calls the controller's slot directly. No helper is connected and none can be started, so
        // this also shows that the page or article is remembered without one.
        _controller->onShareToFriend();
        QCOMPARE(_log.calls(), calls);
    }

    // The channel button and "gotoChannel": a known channel's profile opens at once; an
    // unknown one is searched by card, and only the answer to the latest search, for that
    // channel, opens it.
    void channels() {
        Xmpp::Channel c1(QStringLiteral("c1"));
        // Makes c1 known, so its profile opens without a search. The channel c8, used further
        // down, is not registered and has to be searched for.
        QVERIFY(Xmpp::peerData()->addChannel(&c1, false));
        Peer peer;
        QVERIFY(connectPeer(peer));
        _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                        QStringLiteral("7"), QStringLiteral("[]"));
        QCOMPARE(shown(peer).size(), ShowSize);
        // The list request serves as a marker: opening a profile sends nothing back, but once the
        // list's answer is here, the channel frame before it has been handled.
        QCOMPARE(peer.send("feedback:channel:;" + frame("webfile", "getFileList", "done")),
                 QByteArray("sent"));
        QCOMPARE(peer.frames(1).size(), 1);
        QCOMPARE(_log.calls(), QStringList{"profile c1"});

        _log.clear();
        // The session's list of sent requests grows over the whole run. Remembering its length
        // lets mid() pick out what this one frame caused.
        const int before = _session->iqs().size();
        QCOMPARE(peer.send(frame("feedback", "gotoChannel", "c8") +
                           frame("webfile", "getFileList", "done")),
                 QByteArray("sent"));
        QCOMPARE(peer.frames(1).size(), 1);
        const QList<TestSupport::SentStanza> sent = _session->iqs().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().element, QStringLiteral("querychannel"));
        const QString id = sent.first().id;
        Xmpp::XmppManager *manager = _session->manager.get();
        // Another search's result, and this search's id for another key, open nothing.
        emit manager->searchChannelResult(QStringLiteral("other"), QStringLiteral("c8"), {}, 0,
                                          QString());
        emit manager->searchChannelResult(id, QStringLiteral("c7"), {}, 0, QString());
        QVERIFY(_log.calls().isEmpty());
        wire::ChannelQueryResponse response;
        response.mutable_result()->set_return_code(0);
        response.mutable_result()->set_description("");
        wire::ChannelInfo *info = response.add_channels();
        info->set_versioncode(1);
        info->set_inner_id("c8");
        info->set_name("Eight");
        info->set_organization("Org");
        info->set_manager("m");
        info->set_create_time(1);
        info->set_update_time(1);
        // This answer goes in as the reply to the recorded request, so it passes through the
        // session's own parsing, unlike the signals above, which are emitted by hand.
        QVERIFY(_session->answerResult(sent.first(), response));
        QCOMPARE(_log.calls(), QStringList{"profile c8"});
        // The search has ended: its answer again opens nothing.
        _log.clear();
        emit manager->searchChannelResult(id, QStringLiteral("c8"), {}, 0, QString());
        QVERIFY(_log.calls().isEmpty());
    }

    // "openOutside" hands the shown address to the system's handler; nothing for articles.
    void openOutside() {
        UrlCatcher handler;
        // Takes over https addresses within this process, so the test opens no browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "open");
        _controller->showChannelArticle(QStringLiteral("u100"), QStringLiteral("c1"),
                                        QStringLiteral("7"), QStringLiteral("[]"));
        _controller->onOpenOutside();
        _controller->showByUrl(QStringLiteral("https://example.org/a b"), false);
        _controller->onOpenOutside();
        // The list holds exactly one entry, which also proves that the earlier call, made while an
        // article was shown, opened nothing.
        QTRY_COMPARE(handler.opened, QStringList{"https://example.org/a b"});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // A page's log line reaches the debug log on one line, cut, and without the token.
    void pageLogLines() {
        TestSupport::LogCapture capture;
        Peer peer;
        QVERIFY(connectPeer(peer));
        // Carriage return and line feed are removed without a replacement, so "first" and "second"
        // run together. The token in the middle must come out as "[token]", and of the 2000
        // letters z fewer than 1000 in a row may remain.
        const QByteArray line = "first\r\nsecond " + Token.toLatin1() + " " + QByteArray(2000, 'z');
        QCOMPARE(peer.send(frame("feedback", "receiveLog", line) +
                           frame("webfile", "getFileList", "done")),
                 QByteArray("sent"));
        QCOMPARE(peer.frames(1).size(), 1);
        const QString text = capture.text();
        QVERIFY2(text.contains("receive web log: firstsecond [token] zzz"), qPrintable(text));
        QVERIFY(!text.contains(Token));
        QVERIFY(!text.contains(QString(1000, QLatin1Char('z'))));
    }

    // A page's download: its name cleaned for the download folder, the file loaded from the
    // object store into the history, and the history's answers.
    void downloads() {
        TestServers::ObjectStoreServer store;
        QVERIFY(store.start());
        // 12 bytes repeated 500 times make a file of 6000 bytes, the size that the wait below
        // looks for.
        const QByteArray content = QByteArray("report body ").repeated(500);
        QVERIFY(store.putObject("/files/report.pdf", content));
        TestSupport::FakeCloudSessionServices services;
        // The store has a certificate of its own, which the transfer must be told to accept, and
        // this has to happen before the download starts.
        services.authorities = {store.caCertificate()};
        TestSupport::ScopedCloudSessionServices useServices(&services);
        QStringList revealed;
        // The callback writes into a local list by reference, so it is taken back at the end of
        // the test.
        WebFileManager::setRevealer([&](const QString &path) { revealed << path; });

        Peer peer;
        QVERIFY(connectPeer(peer));
        const QString url = store.baseUrl() + QStringLiteral("/files/report.pdf");
        QCOMPARE(peer.send(frame("webfile", "startDownload",
                                 json({{"key", "k1"}, {"url", url}, {"name", "re:port.pdf"}}))),
                 QByteArray("sent"));
        QCOMPARE(
            peer.frames(1),
            QStringList{R"(webfile startDownloadRes {"info":"Start download file","key":"k1"})"});
        // The colon in "re:port.pdf" is replaced for the file's name, while the history record,
        // checked further down, keeps the name as the page gave it.
        QCOMPARE(_log.calls(), QStringList{"save doc re_port.pdf"});
        const QString target = _downloads + QStringLiteral("re_port.pdf");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() == content.size(), Wait);

        const auto list = [&] {
            // The answer reads "webfile getFileListRes {...}". Taking everything from the third
            // word on keeps the JSON whole, even if it contains spaces.
            peer.send(frame("webfile", "getFileList", "k2"));
            const QString answer = peer.frames(1).value(0);
            return QJsonDocument::fromJson(answer.section(' ', 2).toUtf8()).object();
        };
        QJsonObject answer;
        // Each round of the wait asks for the list again and stores it in answer, so the checks
        // below see the last one. The file can be complete before its record says so; the status 2
        // is that of a finished download.
        QTRY_VERIFY_WITH_TIMEOUT((answer = list())[QStringLiteral("data")].toArray().at(
                                     0)[QStringLiteral("status")] == 2,
                                 Wait);
        QCOMPARE(answer[QStringLiteral("key")].toString(), QStringLiteral("k2"));
        const QJsonObject record = answer[QStringLiteral("data")].toArray().at(0).toObject();
        const QString fileKey = record[QStringLiteral("key")].toString();
        QCOMPARE(record[QStringLiteral("name")].toString(), QStringLiteral("re:port.pdf"));
        QCOMPARE(record[QStringLiteral("fileExists")].toBool(), true);

        peer.send(frame("webfile", "getDownloadOffset",
                        json({{"key", "k3"}, {"fileList", QJsonArray{"nokey", fileKey}}})));
        const QJsonObject offsets =
            QJsonDocument::fromJson(peer.frames(1).value(0).section(' ', 2).toUtf8()).object();
        QCOMPARE(offsets[QStringLiteral("key")].toString(), QStringLiteral("k3"));
        // Two keys were asked for and one entry comes back: a key the history does not know is
        // left out of the answer.
        QCOMPARE(offsets[QStringLiteral("data")].toArray().size(), 1);
        QCOMPARE(offsets[QStringLiteral("data")].toArray().at(0)[QStringLiteral("key")],
                 QJsonValue(fileKey));

        // Show in folder, then a restart of an unknown key (no answer), then the removals.
        peer.send(frame("webfile", "openFileFolder", fileKey.toUtf8()) +
                  frame("webfile", "restartDownload", json({{"key", "k4"}, {"fileKey", "none"}})) +
                  frame("webfile", "removeHistory", json({{"key", "k5"}, {"fileKey", ""}})) +
                  frame("webfile", "removeHistory", json({{"key", "k6"}, {"fileKey", fileKey}})) +
                  frame("webfile", "removeAllHistory", json({{"key", "k7"}})));
        // Five requests bring two answers. Showing the folder answers nothing, and neither do the
        // unknown key k4 and the empty file key of k5; the frames of k6 and k7 following directly
        // prove it.
        QCOMPARE(peer.frames(2), (QStringList{"webfile removeHistoryRes {\"fileKey\":\"" + fileKey +
                                                  "\",\"key\":\"k6\"}",
                                              R"(webfile removeAllHistoryRes {"key":"k7"})"}));
        QCOMPARE(revealed, QStringList{target});
        QCOMPARE(list()[QStringLiteral("data")].toArray().size(), 0);
        WebFileManager::setRevealer(nullptr);
    }

    // A download the store refuses fails; "download again" then loads afresh. Removing a
    // download that hangs cancels its transfer and answers at once.
    void downloadFailsAndRestarts() {
        TestServers::ObjectStoreServer store;
        QVERIFY(store.start());
        QVERIFY(store.putObject("/files/late.bin", "late content"));
        // The refusal holds for one request, so the first download fails and the restart finds the
        // file. The slow file's request is never completed.
        QVERIFY(store.setBehaviour("/files/late.bin", {{"status", 404}, {"times", 1}}));
        QVERIFY(store.setBehaviour("/files/slow.bin", {{"hang", true}}));
        TestSupport::FakeCloudSessionServices services;
        services.authorities = {store.caCertificate()};
        TestSupport::ScopedCloudSessionServices useServices(&services);
        Peer peer;
        QVERIFY(connectPeer(peer));
        // Every call sends one list request and reads its one answer, so it can be repeated in a
        // wait without leaving frames behind.
        const auto status = [&](int index) {
            peer.send(frame("webfile", "getFileList", "k"));
            const QJsonObject answer =
                QJsonDocument::fromJson(peer.frames(1).value(0).section(' ', 2).toUtf8()).object();
            return answer[QStringLiteral("data")].toArray().at(index).toObject();
        };
        peer.send(frame("webfile", "startDownload",
                        json({{"key", "k1"},
                              {"url", QString(store.baseUrl() + "/files/late.bin")},
                              {"name", "late.bin"}})));
        QCOMPARE(peer.frames(1).size(), 1);
        // Status 3 is a failed download, 2 a finished one and 1 one still under way, as the steps
        // of this test show.
        QTRY_COMPARE_WITH_TIMEOUT(status(0)[QStringLiteral("status")].toInt(), 3, Wait);
        const QString fileKey = status(0)[QStringLiteral("key")].toString();
        peer.send(frame("webfile", "restartDownload", json({{"key", "k2"}, {"fileKey", fileKey}})));
        QCOMPARE(peer.frames(1).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(status(0)[QStringLiteral("status")].toInt(), 2, Wait);
        QFile loaded(_downloads + QStringLiteral("late.bin"));
        QVERIFY(loaded.open(QIODevice::ReadOnly));
        QCOMPARE(loaded.readAll(), QByteArray("late content"));

        peer.send(frame("webfile", "startDownload",
                        json({{"key", "k3"},
                              {"url", QString(store.baseUrl() + "/files/slow.bin")},
                              {"name", "slow.bin"}})));
        QCOMPARE(peer.frames(1).size(), 1);
        // A new record goes to the front of the list, so index 0 is now the slow file, and
        // late.bin has moved to index 1.
        const QJsonObject slow = status(0);
        QCOMPARE(slow[QStringLiteral("status")].toInt(), 1);
        const QString slowKey = slow[QStringLiteral("key")].toString();
        peer.send(frame("webfile", "removeHistory", json({{"key", "k4"}, {"fileKey", slowKey}})));
        // The answer must come although the store still holds the request open, so the removal
        // cannot wait for the transfer to end.
        QCOMPARE(peer.frames(1), QStringList{"webfile removeHistoryRes {\"fileKey\":\"" + slowKey +
                                             "\",\"key\":\"k4\"}"});
        QCOMPARE(status(0)[QStringLiteral("key")].toString(), fileKey);
        _files->deleteAllHistory();
    }

    // The download name is cleaned before the no-dialog path is built; a cancelled choice
    // leaves the record failed, and "download again" of a record with a name asks again.
    void downloadNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        // Colon, slash, backslash, carriage return and line feed each become one underscore, which
        // is why two stand before the "e".
        QTest::newRow("separators") << "a:b/c\\d\r\ne.txt"
                                    << "a_b_c_d__e.txt";
        // "." and ".." name folders and not files, so nothing is proposed for them. Three dots are
        // an ordinary file name and stay.
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("two dots") << ".."
                                  << "";
        QTest::newRow("three dots") << "..."
                                    << "...";
        QTest::newRow("plain") << "report 1.pdf"
                               << "report 1.pdf";
    }
    void downloadNames() {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        // With no folder to save to, the host's answer is that of a cancelled choice, so the
        // record fails without anything being loaded.
        _host.saveFolder.clear();
        Peer peer;
        QVERIFY(connectPeer(peer));
        peer.send(frame("webfile", "startDownload",
                        json({{"key", "k1"}, {"url", "https://127.0.0.1:1/x"}, {"name", name}})));
        QCOMPARE(peer.frames(1).size(), 1);
        QCOMPARE(_log.calls(), QStringList{"save doc " + proposed});
        peer.send(frame("webfile", "getFileList", "k2"));
        const QJsonArray data =
            QJsonDocument::fromJson(peer.frames(1).value(0).section(' ', 2).toUtf8())
                .object()[QStringLiteral("data")]
                .toArray();
        QCOMPARE(data.at(0)[QStringLiteral("status")].toInt(), 3);
        const QString fileKey = data.at(0)[QStringLiteral("key")].toString();
        // Empties the log so that the check after the restart sees the second question alone and
        // not the first one again.
        _log.clear();
        peer.send(frame("webfile", "restartDownload", json({{"key", "k3"}, {"fileKey", fileKey}})));
        QCOMPARE(peer.frames(1), QStringList{"webfile restartDownloadRes {\"fileKey\":\"" +
                                             fileKey + "\",\"key\":\"k3\"}"});
        QCOMPARE(_log.calls(), QStringList{"save doc " + proposed});
        _files->deleteAllHistory();
    }

    // The current user's information, hex of the Base64 of the JSON object.
    void userInformation_data() {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("gender");
        QTest::addColumn<QString>("sex");
        // Has to stay the first row: the rows after it add the user to the registry, where the
        // user remains.
        QTest::newRow("unknown user") << false << 0 << "";
        QTest::newRow("male") << true << int(Xmpp::User::Male) << "male";
        QTest::newRow("female") << true << int(Xmpp::User::Female) << "female";
        QTest::newRow("gender not set") << true << int(Xmpp::User::Unknown) << "female";
    }
    void userInformation() {
        QFETCH(bool, known);
        QFETCH(int, gender);
        QFETCH(QString, sex);
        if (known) {
            Xmpp::User *self = Xmpp::peerData()->user(QStringLiteral("u100"));
            Xmpp::User passed(QStringLiteral("u100"));
            // The first row with a known user adds it and the later ones find it. The changes
            // below go to the pointer that the registry returns, not to the local object handed
            // in.
            if (!self) self = Xmpp::peerData()->addUser(&passed, false);
            QVERIFY(self);
            self->setNickname(QStringLiteral("Ada Lovelace"));
            self->setGender(Xmpp::User::Gender(gender));
            self->setDepartmentGroup(QStringLiteral("R&D"));
            self->setAvatarThumb(QStringLiteral("https://img.example/t.jpg"));
        }
        Peer peer;
        QVERIFY(connectPeer(peer));
        // The request's payload is the bare key, not a JSON object as in most of the download
        // requests.
        peer.send("iq:currentuserinfo:" + QByteArray("q1").toBase64() + ";");
        const QStringList frames = peer.frames(1);
        QVERIFY(frames.value(0).startsWith("iq currentuserinfoRes "));
        const QJsonObject answer =
            QJsonDocument::fromJson(frames.value(0).section(' ', 2).toUtf8()).object();
        QCOMPARE(answer.keys(), (QStringList{"info", "key"}));
        QCOMPARE(answer[QStringLiteral("key")].toString(), QStringLiteral("q1"));
        const QString info = answer[QStringLiteral("info")].toString();
        if (!known) {
            // The text is the hex of "e30=", which is the Base64 of "{}": an unknown user gets an
            // empty object and not an empty string.
            QCOMPARE(info, QStringLiteral("6533303d"));
            return;
        }
        const QJsonObject user =
            QJsonDocument::fromJson(QByteArray::fromBase64(QByteArray::fromHex(info.toLatin1())))
                .object();
        // Compares the whole object, so a field too many fails as well as a missing one. The
        // number "100" is the user name u100 without its leading letter.
        QCOMPARE(user, (QJsonObject{{"phonenumber", "100"},
                                    {"name", "Ada Lovelace"},
                                    {"idcard", ""},
                                    {"sex", sex},
                                    {"group", "R&D"},
                                    {"photo_thumb_url", "https://img.example/t.jpg"}}));
    }
};

QTEST_MAIN(ControllerTest)
#include "tst_controller.moc"
