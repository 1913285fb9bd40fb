// The helper program itself, run as a process from a bundle-like temporary tree under an X
// server of the test's own: its command line, its end when nothing listens, the test mode on
// a local page, and the whole road with the main program's real server and controller: the
// page under the configured title bar, a title-bar click arriving as feedback, a box pushed
// by the main program, a page download landing in the history and shown by the download
// list, and the helper's end with the connection. Run as root, the helper starts its web
// engine without the sandbox by itself (the test's environment does not switch it off). The pages
// come from python3's http.server on 127.0.0.1; ImageMagick's import takes the pictures, xdotool
// clicks, xwininfo finds the helper's window and xprop tells when the window manager runs.

#include "app/PlatformWindow.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "platform/platform.h"
#include "storage/localstorage.h"
#include "ui/style/style_core.h"
#include "webhelper/ChannelWebBroswer.h"
#include "webhelper/ChannelWebBroswerProcess.h"
#include "webhelper/WebFileCloudTransfers.h"
#include "webhelper/WebFileManager.h"
#include "webhelper/lanternix/LanternixEntry.h"

#include "WebEngineRun.h"
#include "servers/OwnedProcess.h"
#include "support/PythonScript.h"
#include "support/TestSupport.h"
#include "support/WidgetShots.h"
#include "support/XvfbDisplay.h"
#include "support/fakes/FakeWebBroswerHost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace TestSupport;
using TestSupport::CallLog;

namespace {

constexpr int Wait = 60000;

QString tool(const char *name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

QByteArray runTool(const char *name, const QStringList &args) {
    QProcess process;
    // What a tool says about its failure shows in the test's output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool(name), args);
    if (!process.waitForFinished(Wait)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

// The client area of the helper's window on the screen, found by its title, in screen
// coordinates (a window manager's frame around it is not included); empty when none.
QRect helperWindow(const QString &title) {
    const QByteArray tree = runTool("xwininfo", {"-root", "-tree"});
    static const QRegularExpression geometry(
        QStringLiteral("(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    for (const QByteArray &line : tree.split('\n')) {
        if (!line.contains("\"" + title.toUtf8() + "\": (\"Lanternix\"")) continue;
        // ... 520x850+0+20  +10+30: the size and place in the parent, the place on the screen
        const QRegularExpressionMatch m = geometry.match(QString::fromLatin1(line));
        if (m.hasMatch()) {
            return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                         m.captured(2).toInt());
        }
    }
    return QRect();
}

// Tries `done` until it holds or `ms` have passed on the clock, and tells which. QTRY's time
// limit counts only its sleeps between tries, which an outside tool's run in every try
// stretches past the test's own limit.
template <typename Done>
bool waitUntil(Done done, int ms = Wait) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(50);
    }
    return true;
}

// Whether a window manager has taken the screen: it names its check window on the root.
bool windowManagerRunning() {
    return runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id #");
}

QImage screenShot(const QString &name) {
    const QString path = testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // An earlier run's picture is never taken for this one's.
    QFile::remove(path);
    runTool("import", {"-window", "root", path});
    const QImage shot(path);
    if (shot.isNull()) qWarning("import left no readable picture at %s", qPrintable(path));
    return shot.convertToFormat(QImage::Format_RGB32);
}

void click(const QPoint &at, int button = 1) {
    runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                        QString::number(button)});
}

bool near(const QColor &colour, int r, int g, int b, int slack = 2) {
    return qAbs(colour.red() - r) <= slack && qAbs(colour.green() - g) <= slack &&
           qAbs(colour.blue() - b) <= slack;
}

// Whether a white text pixel lies in the rectangle of the picture.
bool hasWhite(const QImage &image, const QRect &area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), 255, 255, 255, 40)) return true;
        }
    }
    return false;
}

} // namespace

class HelperProgramTest : public QObject {
    Q_OBJECT

    InitOpenSSL _openssl;
    QTemporaryDir _root;
    QString _bundle, _helper, _downloads;
    TestServers::OwnedProcess _pages;
    int _pagePort = 0;
    QStringList _requests;

    bool writeFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // The helper as a process of the test, with its debug output kept.
    struct Run {
        QProcess process;
        QByteArray output;
    };
    std::unique_ptr<Run> startHelper(const QString &program, const QStringList &args) {
        auto run = std::make_unique<Run>();
        run->process.setProcessChannelMode(QProcess::MergedChannels);
        run->process.start(program, args);
        return run;
    }
    static bool finished(Run &run, int ms) {
        const bool done = run.process.waitForFinished(ms);
        run.output += run.process.readAll();
        return done;
    }

private slots:
    void initTestCase() {
        if (tool("xwininfo").isEmpty() || tool("xdotool").isEmpty() || tool("import").isEmpty() ||
            tool("xprop").isEmpty()) {
            QSKIP("xwininfo, xprop, xdotool or ImageMagick is missing");
        }
        QVERIFY(_root.isValid());
        // The helper in a bundle-like tree: a copy, so that its own folder is the bundle's.
        _bundle = _root.filePath(QStringLiteral("Tessaly.app"));
        const QString folder =
            _bundle + QStringLiteral("/Contents/WebBroswer/Lanternix.app/Contents/MacOS");
        QVERIFY(QDir().mkpath(folder));
        _helper = folder + QStringLiteral("/Lanternix");
        QVERIFY(QFile::copy(QStringLiteral(LANTERNIX_PROGRAM), _helper));

        // The pages: an article with a download link, and the file to download.
        const QString pages = _root.filePath(QStringLiteral("pages"));
        QVERIFY(QDir().mkpath(pages));
        QVERIFY(writeFile(pages + QStringLiteral("/article.html"),
                          "<html><head><title>Article</title></head>"
                          "<body style='margin:0;background:#fff'>"
                          "<h1 style='margin:10px'>Local article</h1>"
                          "<a id='dl' href='report.bin' download='report.bin' "
                          "style='display:block;font-size:40px;height:80px;background:#0a0'>"
                          "Download report</a></body></html>"));
        QVERIFY(writeFile(pages + QStringLiteral("/report.bin"),
                          QByteArray("report body ").repeated(300)));
        // Dated long ago: were a later helper allowed to take the page from the web engine's
        // cache (a tenth of a page's age counts as fresh), it would do so in every run.
        for (const QString &name :
             {QStringLiteral("/article.html"), QStringLiteral("/report.bin")}) {
            QFile file(pages + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-30),
                                     QFileDevice::FileModificationTime));
        }
        connect(&_pages, &QProcess::readyReadStandardOutput, this, [this] {
            while (_pages.canReadLine()) {
                const QStringList f = QString::fromUtf8(_pages.readLine()).trimmed().split(' ');
                if (f.value(0) == QLatin1String("ready")) _pagePort = f.value(1).toInt();
                if (f.value(0) == QLatin1String("request")) _requests << f.value(3);
            }
        });
        _pages.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _pages.start(
            QStringLiteral("/usr/bin/python3"),
            {fixturePath(QStringLiteral("webhelper/webpages.py")), pages, QStringLiteral("plain")});
        QVERIFY(_pages.waitForStarted(Wait));
        QTRY_VERIFY_WITH_TIMEOUT(_pagePort > 0, Wait);
    }
    void cleanupTestCase() {
        _pages.closeWriteChannel();
        if (!_pages.waitForFinished(Wait)) _pages.kill();
    }

    // The command line: "test" exactly, alone or with one address, is the test mode.
    void startMode_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("test");
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << QStringList() << false << "";
        QTest::newRow("test") << QStringList{"test"} << true << lanternix::TestPage;
        QTest::newRow("test and an address")
            << QStringList{"test", "http://127.0.0.1/a"} << true << "http://127.0.0.1/a";
        QTest::newRow("Test") << QStringList{"Test"} << false << "";
        QTest::newRow("three arguments") << QStringList{"test", "a", "b"} << false << "";
        QTest::newRow("something else") << QStringList{"-x"} << false << "";
    }
    void startMode() {
        QFETCH(QStringList, args);
        QFETCH(bool, test);
        QFETCH(QString, url);
        const lanternix::StartMode mode = lanternix::startMode(args);
        QCOMPARE(mode.test, test);
        QCOMPARE(mode.url, url);
    }

    // Both programs name the socket alike: python3's MD5 of the folder gives the same name,
    // the GUID is the main program's, and the server listens there.
    void socketName() {
        const QString folder = QFileInfo(_helper).absolutePath();
        const PythonResult r =
            runPython(QStringLiteral("import hashlib,sys\nprint(hashlib.md5(sys.argv[1].encode())"
                                     ".hexdigest())"),
                      {folder});
        QCOMPARE(lanternix::cGUIDStr(), cGUIDStr());
        QCOMPARE(lanternix::socketName(folder),
                 QStringLiteral("/tmp/") + QString::fromLatin1(r.output.trimmed()) +
                     QStringLiteral("-ChannelWebBroswerProcess-") + cGUIDStr());
        psSetMainBundlePath(_bundle);
        ChannelWebBroswerProcess server;
        server.init();
        QCOMPARE(server.socketName(), lanternix::socketName(folder));
        QVERIFY(lanternix::insideBundle(folder));
        QVERIFY(!lanternix::insideBundle(_root.path()));
    }

    // Normal mode with nothing listening: the helper says so and ends with 0, no window.
    void nothingListening_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("Test") << QStringList{"Test"};
        QTest::newRow("three arguments") << QStringList{"test", "a", "b"};
    }
    void nothingListening() {
        QFETCH(QStringList, args);
        auto run = startHelper(_helper, args);
        QVERIFY(finished(*run, Wait));
        QCOMPARE(run->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->process.exitCode(), 0);
        QVERIFY2(run->output.contains("cannot reach the main program's server"),
                 run->output.constData());
        QVERIFY(!run->output.contains("socketConnected"));
    }

    // Moved out of the bundle, the helper tells why it cannot find its server.
    void outsideTheBundle() {
        const QString moved = _root.filePath(QStringLiteral("Lanternix"));
        QVERIFY(QFile::copy(_helper, moved) || QFile::exists(moved));
        auto run = startHelper(moved, {});
        QVERIFY(finished(*run, Wait));
        QCOMPARE(run->process.exitCode(), 0);
        QVERIFY2(run->output.contains("is not inside the main program's bundle"),
                 run->output.constData());
    }

    // "test" and an address: the window shows the page without a main program.
    void testMode() {
        const QString page = QStringLiteral("http://127.0.0.1:%1/article.html").arg(_pagePort);
        _requests.clear();
        auto run = startHelper(_helper, {QStringLiteral("test"), page});
        QVERIFY(waitUntil([&] { return helperWindow(QStringLiteral("Lanternix")).isValid(); }));
        QTRY_VERIFY_WITH_TIMEOUT(_requests.contains(QStringLiteral("/article.html")), Wait);
        QTest::qWait(2000);
        // As root the page shows only with the engine's sandbox off, which the helper says.
        run->output += run->process.readAll();
        QCOMPARE(run->output.contains("the web engine's sandbox is switched off"),
                 ::geteuid() == 0);
        const QRect window = helperWindow(QStringLiteral("Lanternix"));
        const QImage shot = screenShot(QStringLiteral("lanternix_testmode"));
        // The built-in light grey title bar, then the page's green link below.
        QVERIFY(near(shot.pixelColor(window.left() + window.width() - 20, window.top() + 20), 192,
                     192, 192));
        run->process.terminate();
        QVERIFY(finished(*run, Wait));
    }

    // The whole road with the main program's real server and controller.
    void endToEnd_data() {
        QTest::addColumn<bool>("windowManager");
        QTest::newRow("no window manager") << false;
        QTest::newRow("openbox") << true;
    }
    void endToEnd() {
        QFETCH(bool, windowManager);
        const QString suffix = windowManager ? QStringLiteral("_openbox") : QString();
        TestServers::OwnedProcess manager;
        if (windowManager) {
            if (tool("openbox").isEmpty()) QSKIP("openbox is missing");
            manager.start(tool("openbox"), {QStringLiteral("--sm-disable")});
            QVERIFY(manager.waitForStarted(Wait));
            // The helper's window must come after the manager took the screen, or it would
            // stay without a frame.
            QVERIFY(waitUntil(windowManagerRunning));
        }
        style::startManager();
        Local::readSettings();
        // Each run starts from the default placement, whatever an earlier run stored.
        cSetWebbroswerWindowPos(TFlexWindowPos());
        fileManager()->init();
        CallLog log;
        FakeWebBroswerHost host(&log);
        _downloads = _root.filePath(QStringLiteral("downloads-%1/").arg(windowManager));
        QVERIFY(QDir().mkpath(_downloads));
        host.saveFolder = _downloads;
        ScopedWebBroswerHost useHost(&host);
        WebFileCloudTransfers transfers;
        WebFileManager files(&transfers);
        files.init();
        psSetMainBundlePath(_bundle);
        ChannelWebBroswerProcess server;
        server.init();
        ChannelWebBroswer controller(&server, &files);
        controller.init();
        QSignalSpy connected(&server, &ChannelWebBroswerProcess::clientConnected);
        QSignalSpy disconnected(&server, &ChannelWebBroswerProcess::clientDisconnected);
        QSignalSpy refreshed(&server, &ChannelWebBroswerProcess::refresh);
        QSignalSpy listAsked(&server, &ChannelWebBroswerProcess::getFileList);
        QSignalSpy downloadAsked(&server, &ChannelWebBroswerProcess::startDownload);

        const QString page = QStringLiteral("http://127.0.0.1:%1/article.html").arg(_pagePort);
        _requests.clear();
        controller.showByUrl(page, false);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, Wait);
        const QString title = QStringLiteral("Tessaly");
        QVERIFY(waitUntil([&] { return helperWindow(title).isValid(); }));
        QTRY_VERIFY_WITH_TIMEOUT(_requests.contains(QStringLiteral("/article.html")), Wait);
        QTest::qWait(2500);
        const QRect window = helperWindow(title);
        QImage shot = screenShot(QStringLiteral("lanternix_article") + suffix);
        // The content lies one pixel in; its title bar is 39 pixels of #777777.
        const QPoint content = window.topLeft() + QPoint(1, 1);
        const int right = window.width() - 30;
        QVERIFY(near(shot.pixelColor(content + QPoint(right, 0)), 0x77, 0x77, 0x77));
        QVERIFY(near(shot.pixelColor(content + QPoint(right, 38)), 0x77, 0x77, 0x77));
        QVERIFY(!near(shot.pixelColor(content + QPoint(right, 39)), 0x77, 0x77, 0x77));
        // The logo (18 x 20) from x 10 in the middle of the bar: some of its pixels differ from
        // the bar, and nothing is drawn in the column left of it.
        bool logoSeen = false;
        for (int y = 9; y < 29 && !logoSeen; ++y)
            for (int x = 10; x < 28 && !logoSeen; ++x)
                logoSeen = !near(shot.pixelColor(content + QPoint(x, y)), 0x77, 0x77, 0x77);
        QVERIFY(logoSeen);
        for (int y = 0; y < 39; ++y)
            QVERIFY(near(shot.pixelColor(content + QPoint(9, y)), 0x77, 0x77, 0x77));
        // White texts in the title bar: "Refresh", "Favor", "Share", "Download Record".
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"));
        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        int x = 10 + 20 + 5;
        QList<QRect> buttons;
        for (const QString &text : {QStringLiteral("Refresh"), QStringLiteral("Favor"),
                                    QStringLiteral("Share"), QStringLiteral("Download Record")}) {
            const int w = metrics.horizontalAdvance(text) + 10;
            buttons << QRect(content.x() + x, content.y() + 5, w, 29);
            QVERIFY2(hasWhite(shot, buttons.last().adjusted(5, 5, -5, -5)), qPrintable(text));
            x += w + 5;
        }
        // The page below the title bar: its green link.
        QVERIFY(
            near(shot.pixelColor(content + QPoint(window.width() / 2, 39 + 90)), 0, 0xaa, 0, 4));

        // A title-bar click reaches the controller as feedback.
        click(buttons[0].center());
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 1, Wait);

        // A box pushed by the main program shows over the dimmed page.
        server.sendEvent(QStringLiteral("showBoxMessage"), QStringLiteral("Hello from Tessaly"));
        QTest::qWait(1500);
        shot = screenShot(QStringLiteral("lanternix_box_message") + suffix);
        const QPoint middle = content + QPoint((window.width() - 2) / 2, (window.height() - 2) / 2);
        QVERIFY(near(shot.pixelColor(middle + QPoint(-140, -45)), 255, 255, 255));
        QVERIFY(near(shot.pixelColor(content + QPoint(right, 20)), 0x66, 0x66, 0x66, 4));
        // Its OK button closes it.
        click(middle + QPoint(150 - 22 - 15, 50 - 16 - 14));
        QTest::qWait(1000);

        // The page's download goes to the main program, which downloads it into the history.
        click(content + QPoint(100, 39 + 90));
        QTRY_COMPARE_WITH_TIMEOUT(downloadAsked.size(), 1, Wait);
        const QString target = _downloads + QStringLiteral("report.bin");
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), qint64(12 * 300), Wait);
        const auto record = [&] {
            return QJsonDocument::fromJson(files.fileStatusJson(0, 10)).array().at(0).toObject();
        };
        QTRY_COMPARE_WITH_TIMEOUT(record().value(QStringLiteral("status")).toInt(), 2, Wait);
        QCOMPARE(record().value(QStringLiteral("name")).toString(), QStringLiteral("report.bin"));
        QTest::qWait(1000);
        // The hand-off's answer shows its box; OK closes it, then the download list.
        click(middle + QPoint(150 - 22 - 15, 50 - 16 - 14));
        QTest::qWait(800);
        click(buttons[3].center());
        QTRY_COMPARE_WITH_TIMEOUT(listAsked.size(), 1, Wait);
        QTest::qWait(1500);
        shot = screenShot(QStringLiteral("lanternix_download_list") + suffix);
        // The page is gone from under the title bar: no green link there.
        QVERIFY(
            !near(shot.pixelColor(content + QPoint(window.width() / 2, 39 + 90)), 0, 0xaa, 0, 4));

        // A drag on the title bar moves the window; the helper reports the place, which the
        // controller stores for the next helper.
        QSignalSpy saved(&server, &ChannelWebBroswerProcess::savePosition);
        const QPoint grip = content + QPoint(window.width() - 40, 20);
        const QPoint moved = window.topLeft() + QPoint(-120, 60);
        runTool("xdotool",
                {"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown",
                 "1", "mousemove", QString::number(grip.x() - 60), QString::number(grip.y() + 30),
                 "mousemove", QString::number(grip.x() - 120), QString::number(grip.y() + 60),
                 "mouseup", "1"});
        waitUntil([&] { return helperWindow(title).topLeft() == moved; });
        QCOMPARE(helperWindow(title).topLeft(), moved);
        // The report is the frame's: the client area itself without a window manager.
        const auto reported = [&] {
            const QStringList f =
                saved.isEmpty() ? QStringList() : saved.last().at(0).toString().split(',');
            return f.size() == 5 ? QRect(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt())
                                 : QRect();
        };
        QTRY_VERIFY_WITH_TIMEOUT(reported().contains(QRect(moved, window.size())), Wait);
        if (!windowManager) QCOMPARE(reported(), QRect(moved, window.size()));
        QVERIFY(saved.last().at(0).toString().endsWith(QLatin1String(",0")));

        // Logging out ends the connection; the helper's window goes with it.
        controller.close();
        QVERIFY(waitUntil([&] { return !helperWindow(title).isValid(); }));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, Wait);

        // The next helper opens where the last one was left.
        controller.showByUrl(page, false);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, Wait);
        QVERIFY(waitUntil([&] { return helperWindow(title).isValid(); }));
        // With a window manager the stored rectangle is the frame's, which the controller
        // keeps on the screen, and which the next helper takes as its client size. The
        // window is listed as soon as it exists, at the toolkit's 640x480 at 0,0, before the
        // helper has placed it: its place is read once it has one.
        if (!windowManager) {
            waitUntil([&] { return helperWindow(title) == QRect(moved, window.size()); });
            QCOMPARE(helperWindow(title), QRect(moved, window.size()));
        }
        QVERIFY(QRect(0, 0, 1280, 1024).contains(helperWindow(title)));
        controller.close();
        QVERIFY(waitUntil([&] { return !helperWindow(title).isValid(); }));
        if (windowManager) {
            manager.terminate();
            if (!manager.waitForFinished(Wait)) manager.kill();
        }
        fileManager()->deinit();
        Local::stop();
        style::stopManager();
    }
};

int main(int argc, char **argv) {
    SessionBus bus;
    XvfbDisplay display("1280x1024x24");
    QTemporaryDir home;
    if (!WebEngineRun::prepare(home, bus)) return 1;
    // The helper runs as the program starts it: as root it must switch its engine's sandbox
    // off itself.
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QApplication app(argc, argv);
    if (!display.running()) {
        qWarning("Xvfb is missing: the helper program needs a real X server");
        return 0;
    }
    HelperProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helperprogram.moc"
