// The wallpaper box against the HTTPS application-server stand-in: the list a reply gives,
// once per run, the access token only for the application server's own address, nothing in
// clear text, a failure that leaves "Loading..."; the grid's cells, the click that chooses, the
// check mark on the wallpaper in use, and what a choice hands on.

#include "BoxLayerWorld.h"
#include "boxes/BackgroundBox.h"
#include "core/settings.h"
#include "servers/AppServerStandIn.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "support/LogCapture.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"

#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;
using TestServers::AppServerStandIn;

namespace {

QByteArray entry(const QByteArray &id,
                 const QByteArray &thumb = "{\"url\":\"https://cdn.example/t.jpg\"}",
                 const QByteArray &full = "{\"url\":\"https://cdn.example/f.jpg\"}") {
    return "{\"id\":" + id + ",\"thumb\":" + thumb + ",\"full\":" + full + "}";
}

QByteArray listOf(const QList<QByteArray> &entries) {
    QByteArray body = "{\"mobile\":[],\"desktop\":[";
    for (int i = 0; i < entries.size(); ++i) body += (i ? "," : "") + entries.at(i);
    return body + "]}";
}

// The list address, the token and the recorded choices.
class RecordingHost : public BackgroundBoxHost {
public:
    QUrl listAddress() const override { return address; }
    QString accessToken() const override { return token; }
    void setChatBackground(const App::WallPaper &paper) override { chosen << paper.id; }
    void needBackgroundUpdate(bool tile) override { updates << tile; }

    QUrl address;
    QString token = QStringLiteral("tok-secret-1");
    QList<int> chosen;
    QList<bool> updates;
};

QList<int> ids() {
    QList<int> result;
    for (const App::WallPaper &paper : App::cServerBackgrounds()) result << paper.id;
    return result;
}

// The server's wallpapers own their cloud images for the run; a test frees those it made.
void dropList() {
    for (const App::WallPaper &paper : App::cServerBackgrounds()) {
        if (paper.id == App::kDefaultBackground) continue;
        delete paper.thumb.get();
        delete paper.full.get();
    }
    App::cSetServerBackgrounds({});
}

void click(QWidget *widget, const QPoint &press, const QPoint &release) {
    QTest::mouseMove(widget, press);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(widget, release);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, release);
}

} // namespace

class TestBackgroundBox : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;
    AppServerStandIn _app;
    RecordingHost _host;
    BackgroundBoxHost *_hostBefore = nullptr;
    FakeCloudImageLoaders _loaders;
    std::unique_ptr<ScopedCloudImageLoaders> _useLoaders;

    QUrl standInAddress(const QString &path = QStringLiteral("/wallpaper.json")) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(_app.port()).arg(path));
    }

    // A box of a run whose list is fetched, with `body` served; waits for the reply.
    BackgroundBox *fetched(const QByteArray &body) {
        _app.setRow("/wallpaper.json", 200, body);
        const int before = _app.requestsTo("/wallpaper.json").size();
        BackgroundBox *box = _world.show(new BackgroundBox());
        if (!QTest::qWaitFor([&] { return !App::cServerBackgrounds().isEmpty(); }, 5000))
            return nullptr;
        if (_app.requestsTo("/wallpaper.json").size() != before + 1) return nullptr;
        return box;
    }

private slots:
    void initTestCase() {
        _world.start();
        QVERIFY(_app.start());
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
        _hostBefore = setBackgroundBoxHost(&_host);
        _useLoaders = std::make_unique<ScopedCloudImageLoaders>(&_loaders);
    }
    void cleanupTestCase() {
        _useLoaders.reset();
        setBackgroundBoxHost(_hostBefore);
        OrvoNetWork::setExtraCaCertificates({});
        clearAllImages();
    }
    void init() {
        _world.enter();
        dropList();
        _host.address = standInAddress();
        _host.chosen.clear();
        _host.updates.clear();
        Xmpp::server().appSrvHost = QStringLiteral("127.0.0.1");
        Xmpp::server().appSrvPort = _app.port();
        cSetChatBackgroundId(App::kDefaultBackground);
    }
    void cleanup() {
        _world.leave();
        dropList();
    }

    // What a reply makes of the list: the built-in wallpaper first, then the usable entries.
    void list_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("id 5 and id 0") << listOf({entry("5"), entry("0")}) << QList<int>{21, 5};
        QTest::newRow("id as a string")
            << listOf({entry("\"7\""), entry("8")}) << QList<int>{21, 8};
        QTest::newRow("empty thumb") << listOf({entry("9", "{}"), entry("3")}) << QList<int>{21, 3};
        QTest::newRow("empty full")
            << listOf({entry("9", "{\"url\":\"https://c/t\"}", "{}")}) << QList<int>{21};
        QTest::newRow("negative id") << listOf({entry("-4")}) << QList<int>{21};
        QTest::newRow("clear-text thumbnail")
            << listOf({entry("4", "{\"url\":\"http://cdn.example/t.jpg\"}"), entry("6")})
            << QList<int>{21, 6};
        QTest::newRow("clear-text full picture")
            << listOf({entry("4", "{\"url\":\"https://cdn.example/t.jpg\"}",
                             "{\"url\":\"http://cdn.example/f.jpg\"}")})
            << QList<int>{21};
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << QList<int>{21};
        QTest::newRow("no desktop") << QByteArray("{\"mobile\":[{\"id\":5}]}") << QList<int>{21};
    }
    void list() {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, expected);
        QVERIFY(fetched(body));
        QCOMPARE(ids(), expected);
    }

    // The images of an entry: keyed by the id, located at the entry's addresses; the built-in
    // one is the chat background picture. Thumbnails of the first nine start loading.
    void imagesAndFirstLoads() {
        _loaders.loaders.clear();
        QList<QByteArray> entries;
        for (int id = 1; id <= 11; ++id)
            entries << entry(QByteArray::number(id),
                             "{\"url\":\"https://cdn.example/t" + QByteArray::number(id) + "\"}",
                             "{\"url\":\"https://cdn.example/f" + QByteArray::number(id) + "\"}");
        BackgroundBox *box = fetched(listOf(entries));
        QVERIFY(box);
        QCOMPARE(App::cServerBackgrounds().size(), 12);
        QStringList started;
        for (const auto &loader : _loaders.loaders)
            if (loader->starts) started << loader->first + " " + loader->second;
        // 8 server thumbnails beside the built-in picture, which is a file.
        QVERIFY(started.contains("wp_5_thumb https://cdn.example/t5"));
        QVERIFY(started.contains("wp_8_thumb https://cdn.example/t8"));
        QVERIFY(!started.join(' ').contains("_full"));
        QCOMPARE(box->inner()->rows(), 4);
    }

    // The list request: to the configured address, the token only when that is the
    // application server's own address over HTTPS; a clear-text address is never asked.
    void tokenOnlyForApplicationServer_data() {
        QTest::addColumn<QString>("appHost");
        QTest::addColumn<int>("appPortShift");
        QTest::addColumn<bool>("withToken");
        QTest::newRow("application server") << "127.0.0.1" << 0 << true;
        QTest::newRow("another host") << "cdn.example" << 0 << false;
        QTest::newRow("another port") << "127.0.0.1" << 1 << false;
        QTest::newRow("no application server yet") << "" << 0 << false;
    }
    void tokenOnlyForApplicationServer() {
        QFETCH(QString, appHost);
        QFETCH(int, appPortShift);
        QFETCH(bool, withToken);
        Xmpp::server().appSrvHost = appHost;
        Xmpp::server().appSrvPort = _app.port() + appPortShift;
        QVERIFY(fetched(listOf({entry("5")})));
        const auto sent = _app.requestsTo("/wallpaper.json").last();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, QByteArray("/wallpaper.json"));
        QCOMPARE(sent.hasHeader("x-access-token"), withToken);
        if (withToken) QCOMPARE(sent.header("x-access-token"), QByteArray("tok-secret-1"));
    }

    // Once a list is known, later boxes of the run show it at once and ask for nothing.
    void secondBoxSendsNothing() {
        QVERIFY(fetched(listOf({entry("5"), entry("6")})));
        const int sent = _app.requests().size();
        BackgroundBox *second = _world.show(new BackgroundBox());
        QCOMPARE(second->inner()->count(), 3);
        QTest::qWait(200);
        QCOMPARE(_app.requests().size(), sent);
    }

    // A failed request logs its error, leaves "Loading..." and the list empty, so that the
    // next box asks again. A clear-text address is refused without a request; a server whose
    // certificate is not trusted fails as any other error.
    void failure_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reachesServer");
        QTest::newRow("not found") << "/missing/wallpaper.json" << true;
        QTest::newRow("clear text") << "http://127.0.0.1:%1/wallpaper.json" << false;
        QTest::newRow("untrusted") << "untrusted" << false;
        QTest::newRow("redirect to clear text") << "/moved/wallpaper.json" << true;
    }
    void failure() {
        QFETCH(QString, address);
        QFETCH(bool, reachesServer);
        _app.setRow(
            "/moved/wallpaper.json", 302, QByteArray(),
            {{"Location",
              QStringLiteral("http://127.0.0.1:%1/wallpaper.json").arg(_app.port()).toLatin1()}});
        if (address.startsWith('/')) {
            _host.address = standInAddress(address);
        } else if (address == "untrusted") {
            OrvoNetWork::setExtraCaCertificates({});
            _host.address = standInAddress();
        } else {
            _host.address = QUrl(address.arg(_app.port()));
        }
        const int before = _app.requests().size();
        LogCapture log;
        BackgroundBox *box = _world.show(new BackgroundBox());
        QVERIFY(QTest::qWaitFor([&] { return log.contains("wallpaper get api failed: "); }, 5000));
        OrvoNetWork::setExtraCaCertificates({_app.caCertificate()});
        QVERIFY(!log.contains("tok-secret-1"));
        QCOMPARE(_app.requests().size() - before, reachesServer ? 1 : 0);
        QVERIFY(App::cServerBackgrounds().isEmpty());
        QCOMPARE(box->inner()->rows(), 0);
        const int twoRows =
            2 * (st::backgroundSize.height() + st::backgroundPadding) + st::backgroundPadding;
        QCOMPARE(box->inner()->height(), twoRows);

        _host.address = standInAddress();
        QVERIFY(fetched(listOf({entry("5")})));
    }

    // A reply that finishes after the box went finds no one: nothing is stored, and the
    // next box asks again.
    void closedBeforeReply() {
        _app.setRawRow("/slow/wallpaper.json", QByteArray()); // never answers
        _host.address = standInAddress(QStringLiteral("/slow/wallpaper.json"));
        _world.show(new BackgroundBox());
        QVERIFY(QTest::qWaitFor([&] { return !_app.requestsTo("/slow/wallpaper.json").isEmpty(); },
                                5000));
        _world.layer->hideLayer(true);
        QTest::qWait(100);
        QVERIFY(App::cServerBackgrounds().isEmpty());
        _host.address = standInAddress();
        QVERIFY(fetched(listOf({entry("5")})));
    }

    // Four wallpapers make two rows; the last two cells of the second row, the gaps and the
    // padding are no cell and choose nothing.
    void cells_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("cell");
        const int p = st::backgroundPadding;
        const int w = st::backgroundSize.width(), h = st::backgroundSize.height();
        QTest::newRow("first") << QPoint(p + 1, p + 1) << 0;
        QTest::newRow("first, far corner") << QPoint(p + w - 1, p + h - 1) << 0;
        QTest::newRow("third") << QPoint(p + 2 * (w + p) + 5, p + 5) << 2;
        QTest::newRow("fourth") << QPoint(p + 5, p + (h + p) + 5) << 3;
        QTest::newRow("fifth, empty") << QPoint(p + (w + p) + 5, p + (h + p) + 5) << -1;
        QTest::newRow("sixth, empty") << QPoint(p + 2 * (w + p) + 5, p + (h + p) + 5) << -1;
        QTest::newRow("top padding") << QPoint(p + 5, p / 2) << -1;
        QTest::newRow("left padding") << QPoint(p / 2, p + 5) << -1;
        QTest::newRow("column gap") << QPoint(p + w + p / 2 + 1, p + 5) << -1;
        QTest::newRow("row gap") << QPoint(p + 5, p + h + p / 2 + 1) << -1;
    }
    void cells() {
        QFETCH(QPoint, point);
        QFETCH(int, cell);
        BackgroundBox *box = fetched(listOf({entry("5"), entry("6"), entry("7")}));
        QVERIFY(box);
        BackgroundInner *inner = box->inner();
        QCOMPARE(inner->rows(), 2);
        QCOMPARE(inner->cellAt(point), cell);
        QSignalSpy chosen(inner, &BackgroundInner::backgroundChosen);
        click(inner, point, point);
        QCOMPARE(chosen.size(), cell >= 0 ? 1 : 0);
        if (cell >= 0) QCOMPARE(chosen.first().first().toInt(), cell);
    }

    // The three columns of thumbnails span the box from side to side, each thumbnail taller
    // than wide as a window's picture is: the wallpapers fill the box rather than a corner
    // of it.
    void gridFillsTheBox() {
        BackgroundBox *box = fetched(listOf({entry("5"), entry("6"), entry("7")}));
        QVERIFY(box);
        BackgroundInner *inner = box->inner();
        QCOMPARE(inner->width(), box->width());
        const QRect last = inner->cellRect(2);
        QCOMPARE(inner->width() - last.right() - 1, int(st::backgroundPadding));
        QVERIFY(last.height() > last.width());
    }

    // A press on one thumbnail and a release on another chooses nothing; a choice hands the
    // wallpaper on, tells the settings page (tile only for the id 0) and closes the box.
    void choosing() {
        BackgroundBox *box = fetched(listOf({entry("5"), entry("6"), entry("0")}));
        QVERIFY(box);
        BackgroundInner *inner = box->inner();
        QSignalSpy closed(box, &LayeredWidget::closed);
        click(inner, inner->cellRect(0).center(), inner->cellRect(1).center());
        QVERIFY(_host.chosen.isEmpty());
        QCOMPARE(closed.size(), 0);

        click(inner, inner->cellRect(2).center(), inner->cellRect(2).center());
        QCOMPARE(_host.chosen, QList<int>{6});
        QCOMPARE(_host.updates, QList<bool>{false});
        QCOMPARE(closed.size(), 1);
    }

    void choiceOutsideListOnlyCloses() {
        BackgroundBox *box = fetched(listOf({entry("5")}));
        QVERIFY(box);
        QSignalSpy closed(box, &LayeredWidget::closed);
        box->onBackgroundChosen(7);
        QVERIFY(_host.chosen.isEmpty());
        QVERIFY(_host.updates.isEmpty());
        QCOMPARE(closed.size(), 1);
    }

    // The check mark (the media's checked grey icon) sits in the bottom-right corner of the
    // wallpaper in use, and only there.
    void checkMark_data() {
        QTest::addColumn<int>("inUse");
        QTest::addColumn<int>("cell");
        QTest::newRow("built-in") << int(App::kDefaultBackground) << 0;
        QTest::newRow("server's") << 6 << 2;
        QTest::newRow("none of them") << 99 << -1;
    }
    void checkMark() {
        QFETCH(int, inUse);
        QFETCH(int, cell);
        BackgroundBox *box = fetched(listOf({entry("5"), entry("6")}));
        QVERIFY(box);
        cSetChatBackgroundId(inUse);
        const QImage shot = box->inner()->grab().toImage();
        const QColor mark = FakeMediaServices::checkedGrayColor();
        for (int i = 0; i < box->inner()->count(); ++i) {
            const QRect r = box->inner()->cellRect(i);
            const QPoint corner = r.bottomRight() - QPoint(2, 2);
            QCOMPARE(shot.pixelColor(corner) == mark, i == cell);
            QVERIFY(shot.pixelColor(r.topLeft() + QPoint(2, 2)) != mark);
        }
    }
};

QTEST_MAIN(TestBackgroundBox)
#include "tst_backgroundbox.moc"
