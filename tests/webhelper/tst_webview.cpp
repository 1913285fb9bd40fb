// The helper's web view on the real web engine, under an X server of the test's own: pages
// served by python3 on 127.0.0.1 (TLS with a certificate of a test authority that the
// engine's certificate store of this run trusts, a second TLS port, plain HTTP, and a
// self-signed TLS server), whose log of every request's headers shows where the access token
// went. The pages' own scripts call "jsbridge" and write its answers into the page.

#include "RecordingSender.h"
#include "WebEngineRun.h"
#include "servers/OwnedProcess.h"
#include "servers/TestCertificates.h"
#include "support/TestSupport.h"
#include "support/WidgetShots.h"
#include "support/XvfbDisplay.h"
#include "webhelper/lanternix/OrvoJsBridge.h"
#include "webhelper/lanternix/OrvoWebEnginePage.h"
#include "webhelper/lanternix/OrvoWebEngineUrlRequestInterceptor.h"
#include "webhelper/lanternix/TessalyWebView.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Waits are bounded so that a broken program fails instead of hanging; nothing is asserted
// about how long anything takes.
constexpr int WebWaitMs = 20000;

const QString WebToken = QStringLiteral("t0ken-5ecret");

// The user object as the main program sends it in "info": compact JSON, Base64, hexadecimal.
const QString WebUserName = QString::fromUtf8("Zo\u00eb Tester");
QString webUserInfo() {
    const QJsonObject user{{QStringLiteral("phonenumber"), QStringLiteral("13800000000")},
                           {QStringLiteral("name"), WebUserName},
                           {QStringLiteral("idcard"), QString()},
                           {QStringLiteral("sex"), QStringLiteral("female")},
                           {QStringLiteral("group"), QStringLiteral("QA")},
                           {QStringLiteral("photo_thumb_url"), QString()}};
    return QString::fromLatin1(
        QJsonDocument(user).toJson(QJsonDocument::Compact).toBase64().toHex());
}

// One request as the page server logged it.
struct WebRequest {
    int port = 0;
    QString host; // the Host header
    QString path;
    QString token; // "-" when the request had no "X-Access-Token"
};

// Records which new windows the engine asked the view for.
class RecordingWebView : public TessalyWebView {
public:
    using TessalyWebView::TessalyWebView;
    QList<QWebEnginePage::WebWindowType> asked;

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override {
        asked.append(type);
        return TessalyWebView::createWindow(type);
    }
};

} // namespace

class WebViewTest : public QObject {
    Q_OBJECT

public:
    WebViewTest(bool onX, QString home) : _onX(onX), _home(std::move(home)) {}

private slots:
    void initTestCase() {
        if (systemPathOf("certutil").isEmpty()) QSKIP("certutil (libnss3-tools) is missing");
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3")));
        QVERIFY(_files.isValid());

        // The token host's certificate names both names of this machine, so that the page's
        // requests to "localhost" load too (and show that they get no token).
        const auto certificates = TestServers::TestCertificates::generate(
            QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")},
            QStringLiteral("Tessaly Web Test CA"));
        const auto selfSigned = TestServers::TestCertificates::selfSigned("127.0.0.1");
        QVERIFY(writeFile("ca.pem", certificates.ca.certificatePem));
        QVERIFY(writeFile("leaf.pem", certificates.leaf.certificatePem));
        QVERIFY(writeFile("leaf.key", certificates.leaf.keyPem));
        QVERIFY(writeFile("self.pem", selfSigned.certificatePem));
        QVERIFY(writeFile("self.key", selfSigned.keyPem));

        // The engine trusts the authority through the certificate store of this run's home.
        const QString store = QStringLiteral("sql:") + _home + QStringLiteral("/.pki/nssdb");
        QVERIFY(QDir().mkpath(_home + QStringLiteral("/.pki/nssdb")));
        QVERIFY(runTool("certutil", {"-N", "-d", store, "--empty-password"}));
        QVERIFY(runTool("certutil", {"-A", "-d", store, "-n", "Tessaly Web Test CA", "-t", "C,,",
                                     "-i", filePath("ca.pem")}));

        const QString tls =
            QStringLiteral("tls:") + filePath("leaf.pem") + QLatin1Char(':') + filePath("leaf.key");
        const QString selfTls =
            QStringLiteral("tls:") + filePath("self.pem") + QLatin1Char(':') + filePath("self.key");
        connect(&_pages, &QProcess::readyReadStandardOutput, this, &WebViewTest::readPages);
        _pages.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _pages.start(QStringLiteral("/usr/bin/python3"),
                     {fixturePath(QStringLiteral("webhelper/webpages.py")),
                      fixturePath(QStringLiteral("webhelper/fixtures/web")), tls, tls,
                      QStringLiteral("plain"), selfTls});
        QVERIFY(_pages.waitForStarted(WebWaitMs));
        QVERIFY(QTest::qWaitFor([this] { return _ports.size() == 4; }, WebWaitMs));

        // Laid out as the helper's window does: the interceptor on the default profile before
        // any page, the page on that profile, the bridge on a web channel as "jsbridge".
        _interceptor = std::make_unique<OrvoWebEngineUrlRequestInterceptor>();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(_interceptor.get());
        _view = std::make_unique<RecordingWebView>();
        _page = new OrvoWebEnginePage(QWebEngineProfile::defaultProfile(), _view.get());
        _channel = new QWebChannel(_view.get());
        _bridge = new OrvoJsBridge(_view.get());
        _bridge->setSender(&_sender);
        _bridge->setUserInfoGate([this] { return _interceptor->carriesToken(_page->url()); });
        _channel->registerObject(QStringLiteral("jsbridge"), _bridge);
        _page->setWebChannel(_channel);
        _view->setPage(_page);
        _view->setGeometry(0, 0, 800, 600);
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
    }

    void cleanupTestCase() {
        _view.reset();
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
        _interceptor.reset();
        if (_pages.state() != QProcess::NotRunning) {
            _pages.closeWriteChannel();
            if (!_pages.waitForFinished(5000)) {
                _pages.kill();
                _pages.waitForFinished();
            }
        }
    }

    // The page of the token host gets the user's information, the token on its own requests
    // only; without a token, or on a plain http page, no request carries one and the bridge
    // tells nothing and asks nothing. (The engine hands the bridge a page's next call only
    // once the waiting one has returned: the nested call is shown in tst_webbridge.)
    void tokenAndUserInfo_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("answered");
        QTest::newRow("the token host") << WebToken << "https" << true;
        QTest::newRow("no token") << QString() << "https" << false;
        QTest::newRow("a plain http page") << WebToken << "http" << false;
    }
    void tokenAndUserInfo() {
        QFETCH(QString, token);
        QFETCH(QString, scheme);
        QFETCH(bool, answered);
        const int port = scheme == QLatin1String("https") ? _ports[0] : _ports[2];
        const QUrl url(QStringLiteral("%1://127.0.0.1:%2/info.html?other=%3")
                           .arg(scheme)
                           .arg(port)
                           .arg(_ports[1]));
        _sender.frames.clear();
        // The main program's answer comes through the event loop, as the socket delivers it.
        _sender.onFrame = [this](const SentFrame &frame) {
            if (frame.category != QLatin1String("iq")) return;
            QTimer::singleShot(0, this, [this, key = frame.payload] {
                _bridge->onCurrentUserInfo(
                    QJsonDocument(QJsonObject{{QStringLiteral("key"), key},
                                              {QStringLiteral("info"), webUserInfo()}})
                        .toJson(QJsonDocument::Compact));
            });
        };
        const int mark = _requests.size();
        QVERIFY(show(token, url));
        QVERIFY(QTest::qWaitFor([this] { return _page->title() == QLatin1String("answered"); },
                                WebWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return requestsSince(mark).size() >= 4; }, WebWaitMs));
        _sender.onFrame = nullptr;

        // What the page's own script wrote.
        QCOMPARE(evaluate(QStringLiteral("document.getElementById('info').textContent")),
                 answered ? WebUserName : QStringLiteral("(no information)"));
        const QStringList logs = sentLogs();
        QVERIFY2(logs.contains(QStringLiteral("info page ready")), qPrintable(logs.join('\n')));
        int questions = 0;
        for (const SentFrame &frame : qAsConst(_sender.frames)) {
            if (frame.category == QLatin1String("iq")) {
                QCOMPARE(frame.name, QStringLiteral("currentuserinfo"));
                ++questions;
            }
        }
        QCOMPARE(questions, answered ? 1 : 0);

        // The token went exactly to the requests for the page's own host and port.
        const QString ownHost = QStringLiteral("127.0.0.1:%1").arg(port);
        QStringList seen;
        for (const WebRequest &request : requestsSince(mark)) {
            seen << QStringLiteral("%1 %2 %3").arg(request.host, request.path, request.token);
            const bool own = request.port == port && request.host == ownHost;
            QCOMPARE(request.token, own && answered ? WebToken : QStringLiteral("-"));
        }
        for (const char *path : {"/info.html", "/res/same.png", "/res/name.png", "/res/port.png"}) {
            QVERIFY2(seen.filter(QLatin1String(path)).size() == 1, qPrintable(seen.join('\n')));
        }
        QVERIFY2(!seen.filter(QStringLiteral("localhost:%1").arg(port)).isEmpty(),
                 qPrintable(seen.join('\n')));

        if (answered && _onX) screenshotShowsTheAnswer();
    }

    // A certificate that does not verify fails the load; nothing passes over it.
    void certificateErrorFailsTheLoad() {
        const int mark = _requests.size();
        QVERIFY(
            !show(WebToken, QUrl(QStringLiteral("https://127.0.0.1:%1/a.html").arg(_ports[3]))));
        // The engine's own error page is not "Page a"; the server never got a request.
        QVERIFY(evaluate(QStringLiteral("document.body ? document.body.textContent : ''"))
                    .toString()
                    .indexOf(QLatin1String("Page a")) < 0);
        for (const WebRequest &request : requestsSince(mark)) QVERIFY(request.port != _ports[3]);
    }

    // A link to a new tab loads in the same view; the history before it goes to the back list
    // (nothing when there was none), and the right-click "back" walks it once the engine's
    // own history cannot go back, from the mouse and from the keyboard's menu key.
    void newTabKeepsHistory() {
        QVERIFY(show(QString(), pageUrl("a.html")));
        _page->history()->clear(); // a alone: nothing to store
        _view->storeHistory();
        QVERIFY(_view->backList().isEmpty());

        QVERIFY(load(pageUrl("b.html"))); // the engine's history: a, b
        QVERIFY(clickNewTab());
        QCOMPARE(_view->backList(), (QList<QUrl>{pageUrl("b.html"), pageUrl("a.html")}));
        QVERIFY(!_page->history()->canGoBack());

        // The menu takes b from the list as it opens, chosen or not.
        QMenu *menu = openMenu(false);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("back"));
        QPointer<QMenu> closed(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return closed.isNull(); }, WebWaitMs));
        QCOMPARE(_view->backList(), QList<QUrl>{pageUrl("a.html")});
        QCOMPARE(_page->url(), pageUrl("c.html"));

        // Chosen, it loads a; the rest of the list (none) stays.
        QVERIFY(chooseBack(openMenu(true)));
        QCOMPARE(_page->url(), pageUrl("a.html"));
        QVERIFY(_view->backList().isEmpty());

        // Now the engine's history can go back (c, a): the menu's "back" uses it.
        QVERIFY(_page->history()->canGoBack());
        QVERIFY(chooseBack(openMenu(false)));
        QCOMPARE(_page->url(), pageUrl("c.html"));

        // Nothing to go back to: no menu.
        QVERIFY(!_page->history()->canGoBack());
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(400, 300),
                                _view->mapToGlobal(QPoint(400, 300)));
        QApplication::sendEvent(_view.get(), &click);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // 35 entries stored at once leave the 30 from index 29 down to 0.
    void backListHoldsThirty() {
        QVERIFY(show(QString(), pageUrl("push.html")));
        _page->history()->clear(); // push.html alone
        _page->runJavaScript(QStringLiteral("pushEntries()"));
        QVERIFY(QTest::qWaitFor([this] { return _page->title() == QLatin1String("pushed"); },
                                WebWaitMs));
        QCOMPARE(_page->history()->count(), 35);
        _view->storeHistory();
        QList<QUrl> expected;
        for (int n = 29; n > 0; --n) {
            expected << pageUrl("push.html?n=" + QByteArray::number(n));
        }
        expected << pageUrl("push.html");
        QCOMPARE(_view->backList(), expected);
        QVERIFY(load(pageUrl("a.html")));
        QVERIFY(_view->backList().isEmpty()); // every URL shown starts afresh
    }

    // A page's pop-up opens nothing, and the view stays on its page.
    void popupsOpenNothing() {
        QVERIFY(show(QString(), pageUrl("popup.html")));
        const int windows = QApplication::topLevelWidgets().size();
        const int mark = _requests.size();
        _view->asked.clear();
        QVERIFY(pageTakesInput());
        QTest::mouseClick(_view->focusProxy(), Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(QTest::qWaitFor([this] { return !_view->asked.isEmpty(); }, WebWaitMs));
        QCOMPARE(_view->asked, QList<QWebEnginePage::WebWindowType>{QWebEnginePage::WebDialog});
        QCOMPARE(evaluate(QStringLiteral("document.title")), QStringLiteral("opened"));
        QCOMPARE(_page->url(), pageUrl("popup.html"));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        for (const WebRequest &request : requestsSince(mark)) {
            QVERIFY(request.path != QLatin1String("/dialog.html"));
        }
    }

private:
    // As the helper's window shows a URL: the token and the page's address go to the
    // interceptor, then the view loads it. True when the load succeeded.
    bool show(const QString &token, const QUrl &url) {
        _interceptor->setAccessToken(token);
        _interceptor->setTokenHost(url);
        return load(url);
    }

    bool load(const QUrl &url) {
        QSignalSpy finished(_page, &QWebEnginePage::loadFinished);
        _view->setUrl(url);
        if (!finished.wait(WebWaitMs)) return false;
        return finished.last().value(0).toBool();
    }

    QUrl pageUrl(const QByteArray &name) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(_ports.value(0)) +
                    QString::fromLatin1(name));
    }

    // Clicks b.html's link, which covers the page, and waits for c.html in the view.
    bool clickNewTab() {
        if (!pageTakesInput()) return false;
        QSignalSpy finished(_page, &QWebEnginePage::loadFinished);
        QTest::mouseClick(_view->focusProxy(), Qt::LeftButton, {}, QPoint(400, 300));
        return QTest::qWaitFor([this] { return _page->url() == pageUrl("c.html"); }, WebWaitMs) &&
               (!finished.isEmpty() || finished.wait(WebWaitMs));
    }

    // The right-click menu, opened with the mouse or with the keyboard's menu key, once the
    // page's renderer takes input (the first after a load can be dropped).
    QMenu *openMenu(bool fromKey) {
        if (!pageTakesInput()) return nullptr;
        QWidget *input = _view->focusProxy();
        if (fromKey) {
            input->setFocus();
            QTest::keyClick(input, Qt::Key_Menu);
        } else {
            QTest::mouseClick(input, Qt::RightButton, {}, QPoint(400, 300));
        }
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                             WebWaitMs)) {
            return nullptr;
        }
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Moves the pointer over the page until the page's own handler has seen it.
    bool pageTakesInput() {
        evaluate(QStringLiteral("window.pointerSeen = false; document.onmousemove = function () "
                                "{ window.pointerSeen = true; }; 0"));
        QElapsedTimer waited;
        waited.start();
        for (int step = 0; waited.elapsed() < WebWaitMs; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPoint(400 + step % 2, 300), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(_view->focusProxy(), &move);
            if (evaluate(QStringLiteral("window.pointerSeen")).toBool()) return true;
        }
        return false;
    }

    // Chooses the menu's one entry with the keys and waits for the load it starts.
    bool chooseBack(QMenu *menu) {
        if (!menu) return false;
        QSignalSpy finished(_page, &QWebEnginePage::loadFinished);
        QPointer<QMenu> gone(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        return finished.wait(WebWaitMs) && QTest::qWaitFor([&] { return gone.isNull(); });
    }

    QVariant evaluate(const QString &script) {
        QVariant result;
        bool done = false;
        _page->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, WebWaitMs)) return QVariant();
        return result;
    }

    QStringList sentLogs() const {
        QStringList logs;
        for (const SentFrame &frame : _sender.frames) {
            if (frame.category == QLatin1String("feedback") &&
                frame.name == QLatin1String("receiveLog")) {
                logs << frame.payload;
            }
        }
        return logs;
    }

    // ImageMagick's picture of the whole screen shows the name the page wrote, in the colour
    // the page gives an answer (the screen follows the page a little later).
    void screenshotShowsTheAnswer() {
        if (systemPathOf("import").isEmpty()) return;
        const QString file = testOutputDir() + QStringLiteral("/webview_userinfo.png");
        int inked = 0;
        QElapsedTimer waited;
        waited.start();
        while (inked < 200 && waited.elapsed() < WebWaitMs) {
            // The view paints from the event loop, which the tool's run does not turn.
            QTest::qWait(50);
            QFile::remove(file);
            QVERIFY(runTool("import", {"-window", "root", file}));
            const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
            QVERIFY(!shot.isNull());
            inked = 0;
            for (int y = 0; y < qMin(shot.height(), 600); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
                for (int x = 0; x < qMin(shot.width(), 800); ++x) {
                    if (qAbs(qRed(line[x]) - 0xa0) + qAbs(qGreen(line[x]) - 0x30) +
                            qAbs(qBlue(line[x]) - 0x2a) <
                        24) {
                        ++inked;
                    }
                }
            }
        }
        QVERIFY2(inked >= 200, qPrintable(QString::number(inked)));
    }

    void readPages() {
        while (_pages.canReadLine()) {
            const QStringList fields =
                QString::fromUtf8(_pages.readLine()).trimmed().split(QLatin1Char(' '));
            if (fields.value(0) == QLatin1String("ready")) {
                for (int i = 1; i < fields.size(); ++i) _ports << fields[i].toInt();
            } else if (fields.value(0) == QLatin1String("request") && fields.size() == 5) {
                _requests.append({fields[1].toInt(), fields[2], fields[3], fields[4]});
            }
        }
    }

    QList<WebRequest> requestsSince(int mark) const { return _requests.mid(mark); }

    QString filePath(const char *name) const {
        return _files.path() + QLatin1Char('/') + QLatin1String(name);
    }
    bool writeFile(const char *name, const QByteArray &bytes) const {
        QFile file(filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QString systemPathOf(const char *tool) {
        return QStandardPaths::findExecutable(QLatin1String(tool));
    }
    static bool runTool(const char *tool, const QStringList &args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(systemPathOf(tool), args);
        return process.waitForFinished(WebWaitMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    const bool _onX;
    const QString _home;
    QTemporaryDir _files;
    TestServers::OwnedProcess _pages;
    QList<int> _ports;
    QList<WebRequest> _requests;
    RecordingSender _sender;
    std::unique_ptr<OrvoWebEngineUrlRequestInterceptor> _interceptor;
    std::unique_ptr<RecordingWebView> _view;
    OrvoWebEnginePage *_page = nullptr;
    QWebChannel *_channel = nullptr;
    OrvoJsBridge *_bridge = nullptr;
};

int main(int argc, char **argv) {
    SessionBus bus;
    XvfbDisplay display;
    QTemporaryDir home;
    if (!WebEngineRun::prepare(home, bus)) return 1;
    QApplication app(argc, argv);
    WebViewTest test(display.running(), home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webview.moc"
