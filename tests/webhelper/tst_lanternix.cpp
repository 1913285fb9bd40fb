// The helper's window, its content and its socket client in one process, on the real web
// engine under an X server of the test's own (no window manager, so a window's frame is its
// client area): the title bar's layout, zones and drags, the boxes and the dim layer, the
// download list's requests, the window's reuse, placement reports, closing and download
// hand-offs, and the client against a local server of the test that writes crafted frames.

#include "RecordingSender.h"
#include "WebEngineRun.h"
#include "support/WidgetShots.h"
#include "support/XvfbDisplay.h"
#include "webhelper/lanternix/Button.h"
#include "webhelper/lanternix/DownloadFileTree.h"
#include "webhelper/lanternix/InformBox.h"
#include "webhelper/lanternix/Lanternix.h"
#include "webhelper/lanternix/LanternixClock.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/Lanternix_impl.h"
#include "webhelper/lanternix/TessalyWebView.h"
#include "webhelper/lanternix/transport.h"

#include <QApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using LC = LanternixConfigure;
using lanternix::Button;
using lanternix::InformBox;

namespace {

constexpr int Wait = 20000;

qint64 fakeNow = 1700000000000;
qint64 readFakeClock() { return fakeNow; }

QByteArray frame(const char *category, const char *name, const QByteArray &payload) {
    return QByteArray(category) + ':' + name + ':' + payload.toBase64() + ';';
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press at `from` in the content, a move by `by` with the left button held, a release.
void drag(QWidget *content, const QPoint &from, const QPoint &by) {
    const QPoint globalFrom = content->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(content, &press);
    QMouseEvent move(QEvent::MouseMove, from + by, globalFrom + by, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, globalFrom + by, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(content, &release);
}

// The messages the toolkit's message handler gets while one object lives.
class MessageCapture {
public:
    MessageCapture() : _previous(qInstallMessageHandler(&MessageCapture::take)) { lines().clear(); }
    ~MessageCapture() { qInstallMessageHandler(_previous); }
    static QStringList &lines() {
        static QStringList all;
        return all;
    }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &text) {
        lines() << text;
    }
    QtMessageHandler _previous;
};

} // namespace

class LanternixTest : public QObject {
    Q_OBJECT

    RecordingSender _sender;

    // A fresh window on a blank page, placed at 100, 80 in 600 × 400.
    Lanternix *openWindow() {
        Lanternix::destory();
        LC::SetGeometry(QRect(100, 80, 600, 400));
        LC::SetMaxsized(false);
        Lanternix::newLanternix(QStringLiteral("about:blank"), nullptr);
        Lanternix *window = Lanternix::instance();
        if (window && !QTest::qWaitForWindowExposed(window)) return nullptr;
        return window;
    }

    QList<SentFrame> sentNamed(const QString &name) const {
        QList<SentFrame> out;
        for (const SentFrame &f : _sender.frames) {
            if (f.name == name) out << f;
        }
        return out;
    }

private slots:
    void initTestCase() {
        LC::initFor(96, 1);
        LC::SetTitleHeight(39);
        LC::SetTitleLeft(10);
        LC::SetTitleSkip(5);
        LC::SetInfoOK(QStringLiteral("OK"));
        LC::SetInfoBoxSize(QSize(300, 100));
        LC::SetInfoBoxMargins(QMargins(20, 20, 22, 16));
        LC::SetMiniWidth(100);
        Lanternix::setSender(&_sender);
        setLanternixClock(&readFakeClock);
    }
    void cleanupTestCase() {
        Lanternix::destory();
        Lanternix::setSender(nullptr);
        setLanternixClock(nullptr);
    }
    void init() {
        _sender.frames.clear();
        LC::SetTitleStoreToOrvoShow(true);
        LC::SetTitleShareToFriendShow(true);
        LC::SetTitleCheckChannelShow(false);
        LC::SetTitleOpenOutsideShow(false);
    }

    // The zones of the content's points; the corners reach 12 pixels in from the left and
    // top, 11 from the right and bottom.
    void hitTest_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("zone");
        const int w = 598, h = 398; // the content of a 600 × 400 window
        QTest::newRow("11,11") << QPoint(11, 11) << 6;
        QTest::newRow("12,11") << QPoint(12, 11) << 1;
        QTest::newRow("5,20") << QPoint(5, 20) << 3;
        QTest::newRow("6,20") << QPoint(6, 20) << 1;
        QTest::newRow("W-5,20") << QPoint(w - 5, 20) << 5;
        QTest::newRow("W-6,20") << QPoint(w - 6, 20) << 1;
        QTest::newRow("bottom-left") << QPoint(11, h - 11) << 8;
        QTest::newRow("top-right") << QPoint(w - 11, 11) << 7;
        QTest::newRow("bottom-right") << QPoint(w - 11, h - 11) << 9;
        QTest::newRow("top") << QPoint(300, 5) << 2;
        QTest::newRow("bottom") << QPoint(300, h - 5) << 4;
        QTest::newRow("title bar") << QPoint(300, 20) << 1;
    }
    void hitTest() {
        QFETCH(QPoint, point);
        QFETCH(int, zone);
        Lanternix *window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->content()->size(), QSize(598, 398));
        QCOMPARE(window->content()->hitTest(point.x(), point.y()), zone);
    }

    // Drags on the content: an edge moves only its own side, the other stays to the pixel;
    // a drag in the title bar moves the window and leaves the maximised state.
    void drags_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("left edge out")
            << QPoint(2, 200) << QPoint(-50, 7) << QRect(50, 80, 650, 400);
        QTest::newRow("left edge in")
            << QPoint(2, 200) << QPoint(30, 0) << QRect(130, 80, 570, 400);
        QTest::newRow("right edge")
            << QPoint(596, 200) << QPoint(40, 9) << QRect(100, 80, 640, 400);
        QTest::newRow("top-left corner")
            << QPoint(3, 3) << QPoint(-20, -10) << QRect(80, 70, 620, 410);
        QTest::newRow("bottom edge")
            << QPoint(300, 396) << QPoint(5, 25) << QRect(100, 80, 600, 425);
        QTest::newRow("move") << QPoint(400, 20) << QPoint(40, 30) << QRect(140, 110, 600, 400);
    }
    void drags() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, by);
        QFETCH(QRect, frame);
        Lanternix *window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->frameGeometry(), QRect(100, 80, 600, 400));
        QSignalSpy cleared(window->content(), &Lanternix_impl::clearWindowState);
        drag(window->content(), from, by);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry(), frame, Wait);
        QCOMPARE(cleared.size(), from == QPoint(400, 20) ? 1 : 0);
        QCOMPARE(window->content()->size(), frame.size() - QSize(2, 2));
    }

    // The title bar from the left: logo, refresh, store, share, download list; hiding the
    // store button moves the later ones left by its width and the gap; the channel and
    // open-outside buttons share one place.
    void titleLayout() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        Lanternix_impl *content = window->content();
        QCOMPARE(content->logoButton()->x(), 10);
        QCOMPARE(content->refreshButton()->x(), 10 + content->logoButton()->width() + 5);
        const int shareX = content->shareButton()->x();
        const int webFileX = content->webFileButton()->x();
        const int storeWidth = content->storeButton()->width();
        QCOMPARE(content->storeButton()->x() + storeWidth + 5, shareX);
        for (QWidget *button : {static_cast<QWidget *>(content->refreshButton()),
                                static_cast<QWidget *>(content->logoButton())}) {
            QCOMPARE(button->y(), (39 - button->height()) / 2);
        }
        QVERIFY(content->closeButton()->isHidden());
        QVERIFY(content->backButton()->isHidden());

        LC::SetTitleStoreToOrvoShow(false);
        Lanternix::updateStoreToOrvo();
        QVERIFY(content->storeButton()->isHidden());
        QCOMPARE(content->shareButton()->x(), shareX - storeWidth - 5);
        QCOMPARE(content->webFileButton()->x(), webFileX - storeWidth - 5);

        LC::SetTitleCheckChannelShow(true);
        LC::SetTitleOpenOutsideShow(true);
        Lanternix::updateCheckChannel();
        Lanternix::updateOpenOutside();
        QVERIFY(content->channelButton()->isVisible());
        QVERIFY(content->openOutsideButton()->isVisible());
        QCOMPARE(content->channelButton()->pos(), content->openOutsideButton()->pos());
        QCOMPARE(content->webView()->geometry(), QRect(1, 39, 596, 398 - 39 - 1));
    }

    // A title-bar press goes out as feedback; the logo's clicks lead nowhere.
    void titleButtonsSend() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        Lanternix_impl *content = window->content();
        const auto click = [](Button *button) {
            sendMouse(button, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton,
                      Qt::LeftButton);
            sendMouse(button, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton,
                      Qt::NoButton);
        };
        click(content->logoButton());
        click(content->refreshButton());
        click(content->storeButton());
        click(content->shareButton());
        QCOMPARE(_sender.frames, (QList<SentFrame>{{"feedback", "refresh", ""},
                                                   {"feedback", "storeToOrvo", ""},
                                                   {"feedback", "share", ""}}));
        content->onGetWebMessage(R"({"action":"go_to_channel_info","data":"ch9"})");
        content->onGetWebMessage(R"({"action":"go_to_channel_info","data":""})");
        content->onGetWebMessage(R"({"action":"GO_TO_CHANNEL_INFO","data":"x"})");
        content->onGetWebMessage(QStringLiteral("not json"));
        QCOMPARE(_sender.frames.mid(3), (QList<SentFrame>{{"feedback", "gotoChannel", "ch9"}}));
    }

    // Opening the download list asks for the list, but not again within a second.
    void downloadListRequests() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        Lanternix_impl *content = window->content();
        content->onWebFile();
        QVERIFY(content->downloadPane());
        QVERIFY(content->downloadPane()->isVisible());
        QVERIFY(content->webView()->isHidden());
        QVERIFY(content->backButton()->isVisible());
        content->onWebFile(); // already showing: nothing
        content->onWebFileBack();
        QVERIFY(content->webView()->isVisible());
        QVERIFY(content->backButton()->isHidden());
        fakeNow += 1000;
        content->onWebFile();
        QCOMPARE(sentNamed("getFileList").size(), 1);
        content->setUrl(QStringLiteral("about:blank")); // leaves the list
        QVERIFY(content->webView()->isVisible());
        fakeNow += 1;
        content->onWebFile();
        QCOMPARE(sentNamed("getFileList").size(), 2);
    }

    // An information box: centred, 300 × 100, white with "OK", the content dimmed around it;
    // a question that replaces it keeps the dim layer; closing the last box removes it.
    void boxes() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        Lanternix_impl *content = window->content();
        content->showInfo(QStringLiteral("Hello"));
        InformBox *box = content->currentBox();
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect((598 - 300) / 2, (398 - 100) / 2, 300, 100));
        QCOMPARE(box->okButton()->text(), QStringLiteral("OK"));
        QVERIFY(box->cancelButton()->isHidden());
        QVERIFY(content->dimLayer()->isVisible());
        const QImage shot = TestSupport::saveShot(window->grab(), QStringLiteral("lanternix_box"));
        const QPoint inBox = box->mapTo(window, QPoint(5, 5));
        QCOMPARE(shot.pixelColor(inBox), QColor(Qt::white));
        // White page under black at alpha 40.
        const QColor dimmed = shot.pixelColor(window->width() / 2, window->height() - 20);
        QVERIFY2(qAbs(dimmed.red() - 215) <= 1, qPrintable(dimmed.name()));

        bool accepted = false;
        content->confirm(QStringLiteral("Delete?"), QStringLiteral("Delete"),
                         QStringLiteral("Cancel"), [&] { accepted = true; });
        QPointer<InformBox> first(box);
        InformBox *question = content->currentBox();
        QVERIFY(question && question != box);
        QVERIFY(content->dimLayer()->isVisible());
        QTRY_VERIFY(!first);
        question->onCancel();
        QVERIFY(!accepted);
        QVERIFY(content->dimLayer()->isHidden());
        QVERIFY(!content->currentBox());

        content->confirm(QStringLiteral("Clean?"), QStringLiteral("Clean"),
                         QStringLiteral("Cancel"), [&] { accepted = true; });
        content->currentBox()->onConfirm();
        QVERIFY(accepted);
        QVERIFY(content->dimLayer()->isHidden());
    }

    // One window for every address; a shown address restores a minimised window, and
    // raises and activates it over another.
    void oneWindow() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        QWidget cover;
        cover.setGeometry(window->geometry());
        cover.show();
        cover.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &cover);
        Lanternix::newLanternix(QStringLiteral("about:blank#one"), nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        window->showMinimized();
        QTRY_VERIFY(window->windowState() & Qt::WindowMinimized);
        Lanternix::newLanternix(QStringLiteral("about:blank#two"), nullptr);
        QCOMPARE(Lanternix::instance(), window);
        int windows = 0;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<Lanternix *>(top) && !top->isHidden()) ++windows;
        }
        QCOMPARE(windows, 1);
        QVERIFY(!(window->windowState() & Qt::WindowMinimized));
        QTRY_COMPARE_WITH_TIMEOUT(window->content()->webView()->url(),
                                  QUrl(QStringLiteral("about:blank#two")), Wait);
    }

    // Placement reports: only when the frame changed, with the maximised flag last.
    void positionReports() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        window->onSavePos();
        QCOMPARE(sentNamed("savePosition").size(), 0);
        window->move(120, 80);
        window->resize(1024, 700);
        QTRY_COMPARE(window->frameGeometry(), QRect(120, 80, 1024, 700));
        window->onSavePos();
        window->onSavePos();
        QCOMPARE(sentNamed("savePosition"),
                 (QList<SentFrame>{{"feedback", "savePosition", "120,80,1024,700,0"}}));
        QCOMPARE(LC::Geometry(), window->geometry());
        // The timer's own report: at most once a second, so within 1.5 s one more.
        window->move(130, 90);
        QTRY_COMPARE_WITH_TIMEOUT(sentNamed("savePosition").size(), 2, Wait);
        QCOMPARE(sentNamed("savePosition").last().payload, QStringLiteral("130,90,1024,700,0"));
    }

    // The close button's road: the final report at once, the window gone 100 ms later.
    void closeReportsFirst() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        window->move(150, 90);
        QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(150, 90));
        QPointer<Lanternix> alive(window);
        window->onClosed();
        QCOMPARE(sentNamed("savePosition").size(), 1);
        QVERIFY(alive);
        QTRY_VERIFY(!alive);
        QVERIFY(!Lanternix::instance());
        // The connection ending within the 100 ms takes the window first; the deferred
        // close then finds nothing to close.
        window = openWindow();
        QVERIFY(window);
        window->onClosed();
        Lanternix::destory();
        QVERIFY(!Lanternix::instance());
        QTest::qWait(3 * Lanternix::CloseDelayMs);
        // Static operations without a window do nothing.
        Lanternix::showInfo(QStringLiteral("x"));
        Lanternix::webfileListResponse("{}");
        Lanternix::activeWnd();
    }

    // Download hand-offs: a repeat within 300 ms is dropped, one 301 ms later goes out with a
    // key of its own; only the answer with the newest key counts.
    void downloads() {
        Lanternix *window = openWindow();
        QVERIFY(window);
        const QUrl url(QStringLiteral("http://127.0.0.1:9/f.bin"));
        window->requestDownload(url, QStringLiteral("f.bin"));
        fakeNow += 300;
        window->requestDownload(url, QStringLiteral("f.bin"));
        QCOMPARE(sentNamed("startDownload").size(), 1);
        fakeNow += 1;
        window->requestDownload(url, QStringLiteral("f.bin"));
        const QList<SentFrame> sent = sentNamed("startDownload");
        QCOMPARE(sent.size(), 2);
        const QJsonObject first = QJsonDocument::fromJson(sent[0].payload.toUtf8()).object();
        const QJsonObject second = QJsonDocument::fromJson(sent[1].payload.toUtf8()).object();
        QCOMPARE(first.keys(), (QStringList{"key", "name", "url"}));
        QCOMPARE(first.value("url").toString(), url.toString());
        QCOMPARE(first.value("key").toString().size(), 32);
        QVERIFY(first.value("key") != second.value("key"));
        QCOMPARE(window->downloadKey(), second.value("key").toString());
        QVERIFY(sent[0].payload.startsWith(QStringLiteral("{\"key\":")));

        const auto answer = [](const QJsonValue &key, const QString &info) {
            return QJsonDocument(QJsonObject{{"key", key}, {"info", info}}).toJson();
        };
        Lanternix::startDownloadResponse(answer(first.value("key"), QStringLiteral("old")));
        QVERIFY(!window->content()->currentBox());
        QCOMPARE(window->downloadKey(), second.value("key").toString());
        Lanternix::startDownloadResponse(answer(second.value("key"), QStringLiteral("Saved")));
        QVERIFY(window->downloadKey().isEmpty());
        QVERIFY(window->content()->currentBox());
        QCOMPARE(window->content()->currentBox()->label()->text(), QStringLiteral("Saved"));
    }

    // The client against a server of this test.
    void client_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("titleHeight");
        const QByteArray title = frame("config", "title", "Article");
        const QByteArray height = frame("config", "titleHeight", "33");
        QTest::newRow("two frames in one read")
            << QList<QByteArray>{title + height} << "Article" << 33;
        QTest::newRow("a frame split across reads")
            << QList<QByteArray>{title + height.left(9), height.mid(9)} << "Article" << 33;
        QTest::newRow("no ';' in the first read")
            << QList<QByteArray>{title.left(5), title.mid(5)} << "Article" << 39;
        QTest::newRow("white space around frames")
            << QList<QByteArray>{" \r\n" + title + "\n  " + height + "\n"} << "Article" << 33;
        QTest::newRow("a config frame without payload")
            << QList<QByteArray>{"config:title;" + height} << "Before" << 33;
        QTest::newRow("feedback to the helper, unknown names")
            << QList<QByteArray>{"feedback:refresh:;event:nothing:;x:y:z;" + height} << "Before"
            << 33;
    }
    void client() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QString, title);
        QFETCH(int, titleHeight);
        LC::SetTitle(QStringLiteral("Before"));
        LC::SetTitleHeight(39);
        // The socket's steps are no output of the helper's: its standard error is the main
        // program's.
        MessageCapture messages;
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("lanternix-test-%1").arg(getpid())));
        transport client;
        client.init();
        int ended = 0;
        client.setEndAction([&] { ++ended; });
        client.connectToOrvo(server.fullServerName());
        QVERIFY(server.waitForNewConnection(Wait));
        QLocalSocket *peer = server.nextPendingConnection();
        QTRY_COMPARE(client.socket()->state(), QLocalSocket::ConnectedState);
        for (const QByteArray &bytes : reads) {
            const int before = client.buffered();
            peer->write(bytes);
            peer->flush();
            // Each piece is one read of the client's.
            QTRY_VERIFY(client.buffered() != before || !client.socket()->bytesAvailable());
            QTest::qWait(50);
        }
        QTRY_COMPARE(LC::TitleHeight(), titleHeight);
        QCOMPARE(LC::Title(), title);
        LC::SetTitleHeight(39);
        peer->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, Wait);
        for (const QString &line : MessageCapture::lines())
            QVERIFY2(!line.startsWith(QStringLiteral("socket")), qPrintable(line));
    }

    // The flags of the update events: only "true" (trimmed, any case) shows.
    void flags_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("shown");
        QTest::newRow("TRUE with spaces") << QByteArray(" TRUE ") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void flags() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, shown);
        Lanternix *window = openWindow();
        QVERIFY(window);
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("lanternix-flags-%1").arg(getpid())));
        transport client;
        client.init();
        bool ended = false;
        client.setEndAction([&] { ended = true; });
        client.connectToOrvo(server.fullServerName());
        QVERIFY(server.waitForNewConnection(Wait));
        QLocalSocket *peer = server.nextPendingConnection();
        LC::SetTitleOpenOutsideShow(!shown);
        LC::SetTitleShareToFriendShow(!shown);
        peer->write(frame("event", "updateOpenOutside", payload) +
                    frame("event", "updateShareToFriend", payload) +
                    frame("event", "showBoxMessage", payload));
        peer->flush();
        QTRY_COMPARE(LC::TitleShareToFriendShow(), shown);
        QCOMPARE(LC::TitleOpenOutsideShow(), shown);
        QCOMPARE(window->content()->openOutsideButton()->isVisible(), shown);
        QCOMPARE(window->content()->shareButton()->isVisible(), shown);
        // A box for every text but the empty one.
        QCOMPARE(bool(window->content()->currentBox()), !payload.isEmpty());

        // The main program quits: the window goes at once, the end follows 500 ms later.
        peer->disconnectFromServer();
        QTRY_VERIFY(!Lanternix::instance());
        QVERIFY(!ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended, Wait);
        // An answer after the end reaches nothing.
        Lanternix::webfileListResponse(R"({"key":"k","data":[]})");
    }

    // "active" and "showUrl" in one read: the window is made and shows the address; a
    // second "showUrl" reuses it.
    void clientShowsPages() {
        Lanternix::destory();
        LC::SetGeometry(QRect(100, 80, 600, 400));
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("lanternix-show-%1").arg(getpid())));
        transport client;
        client.init();
        client.setEndAction([] {});
        client.connectToOrvo(server.fullServerName());
        QVERIFY(server.waitForNewConnection(Wait));
        QLocalSocket *peer = server.nextPendingConnection();
        peer->write("event:active;" + frame("event", "showUrl", "about:blank#one"));
        peer->flush();
        QTRY_VERIFY(Lanternix::instance());
        Lanternix *window = Lanternix::instance();
        QTRY_COMPARE_WITH_TIMEOUT(window->content()->webView()->url(),
                                  QUrl(QStringLiteral("about:blank#one")), Wait);
        peer->write(frame("event", "showUrl", "about:blank#two"));
        peer->flush();
        QTRY_COMPARE_WITH_TIMEOUT(window->content()->webView()->url(),
                                  QUrl(QStringLiteral("about:blank#two")), Wait);
        QCOMPARE(Lanternix::instance(), window);
        // What the window sends goes over the socket of the process's client, not this one.
        peer->disconnectFromServer();
        QTRY_VERIFY(!Lanternix::instance());
    }

    // A server whose socket belongs to another user is not trusted: nothing it sends is
    // handled and the helper leaves.
    void foreignServerRefused() {
        LC::SetTitle(QStringLiteral("Before"));
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("lanternix-foreign-%1").arg(getpid())));
        transport client;
        client.init();
        bool ended = false;
        client.setEndAction([&] { ended = true; });
        client.setAllowedServerUid(getuid() + 1);
        client.connectToOrvo(server.fullServerName());
        QVERIFY(server.waitForNewConnection(Wait));
        QLocalSocket *peer = server.nextPendingConnection();
        peer->write(frame("config", "title", "Taken"));
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(ended, Wait);
        QCOMPARE(LC::Title(), QStringLiteral("Before"));
        client.writeFeedback(QStringLiteral("refresh"), QString());
        QVERIFY(!peer->waitForReadyRead(200));
    }

    // An unfinished frame beyond the buffer's cap is dropped up to its ";"; the next frame
    // is handled.
    void oversizedFrameDropped() {
        LC::SetTitle(QStringLiteral("Before"));
        QLocalServer server;
        QVERIFY(server.listen(QStringLiteral("lanternix-cap-%1").arg(getpid())));
        transport client;
        client.init();
        client.setEndAction([] {});
        client.connectToOrvo(server.fullServerName());
        QVERIFY(server.waitForNewConnection(Wait));
        QLocalSocket *peer = server.nextPendingConnection();
        QByteArray huge("config:title:");
        huge.append(QByteArray(WebFrameReader::DefaultCap + 1024, 'A'));
        peer->write(huge);
        peer->write(";" + frame("config", "title", "After"));
        QTRY_COMPARE_WITH_TIMEOUT(LC::Title(), QStringLiteral("After"), Wait);
        QVERIFY(client.buffered() < 1024);
    }
};

int main(int argc, char **argv) {
    TestSupport::SessionBus bus;
    TestSupport::XvfbDisplay display;
    QTemporaryDir home;
    if (!WebEngineRun::prepare(home, bus)) return 1;
    QApplication app(argc, argv);
    if (!display.running()) {
        qWarning("Xvfb is missing: the helper's window needs a real X server");
        return 0;
    }
    LanternixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lanternix.moc"
